#include "textpool.h"

namespace pemby {

namespace {

// Large enough that a block's header and its unused end are small beside it, small
// enough that a block a few texts keep alive costs little.
constexpr qsizetype blockSize = 2048;
// A longer text gets a string of its own.
constexpr qsizetype longest = 256;

struct Block {
    // Holds the block for the texts still to come; only ever read through `base`.
    QString data;
    char16_t* base = nullptr;
    qsizetype used = blockSize;
};

thread_local Block current;

} // namespace

QChar* TextPool::room(qsizetype most)
{
    if (most <= 0 || most > longest)
        return nullptr;
    // Each text is followed by its null character.
    if (current.used + most + 1 > blockSize) {
        current.data = QString(blockSize, Qt::Uninitialized);
        current.base = current.data.data_ptr().data();
        current.used = 0;
    }
    return reinterpret_cast<QChar*>(current.base + current.used);
}

QString TextPool::take(QChar* at, qsizetype size)
{
    if (size == 0)
        return QString(0, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(at);
    begin[size] = u'\0';
    current.used += size + 1;
    QStringPrivate& block = current.data.data_ptr();
    block.d_ptr()->ref();
    return QString(QStringPrivate(block.d_ptr(), begin, size));
}

} // namespace pemby
