#include "textpool.h"

namespace pemby {

namespace {

// Large enough that a block's header and its unused end are small beside it, small
// enough that a block a few texts keep alive costs little.
constexpr qsizetype blockSize = 2048;
// A longer text gets a string of its own.
constexpr qsizetype longest = 256;

// The most texts one block can take: each is at least one character and its null.
constexpr int mostTexts = int(blockSize / 2);

struct Block {
    // Holds the block for the texts still to come; only ever read through `base`.
    QString data;
    char16_t* base = nullptr;
    qsizetype used = blockSize;
    // References to the block taken ahead in one step, for its texts to come: a
    // reference each, one atomic step at a time, was a good part of reading a file.
    int spare = 0;

    void start()
    {
        retire();
        data = QString(blockSize, Qt::Uninitialized);
        base = data.data_ptr().data();
        used = 0;
        data.data_ptr().d_ptr()->ref_.fetchAndAddRelaxed(mostTexts);
        spare = mostTexts;
    }
    // Gives back the references no text took; the texts keep the block alive.
    void retire()
    {
        if (spare > 0)
            data.data_ptr().d_ptr()->ref_.fetchAndSubOrdered(spare);
        spare = 0;
    }
    ~Block() { retire(); }
};

thread_local Block current;

} // namespace

QChar* TextPool::room(qsizetype most)
{
    if (most <= 0 || most > longest)
        return nullptr;
    // Each text is followed by its null character.
    if (current.used + most + 1 > blockSize)
        current.start();
    return reinterpret_cast<QChar*>(current.base + current.used);
}

QString TextPool::take(QChar* at, qsizetype size)
{
    if (size == 0)
        return QString(0, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(at);
    begin[size] = u'\0';
    current.used += size + 1;
    // One of the references taken ahead: a text is at least one character and its null,
    // so the block never runs out of them.
    --current.spare;
    return QString(QStringPrivate(current.data.data_ptr().d_ptr(), begin, size));
}

} // namespace pemby
