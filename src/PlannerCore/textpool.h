#pragma once
// The short texts a file's reader makes (titles, steps, notes, tag values), side by
// side in shared blocks instead of one allocation each. A plan loaded whole holds
// hundreds of thousands of them, some twenty characters long, and an allocation of its
// own costs each about as much again: its header, the allocator's and its rounding.
//
// Each text is an ordinary QString: it shares its block as copies share a string, so a
// change to it copies it out first, and the block goes when the last text in it goes.
// It ends in a null character like any other. A thread fills one block at a time.

#include <QString>

#include <algorithm>
#include <concepts>

namespace pemby {

class TextPool {
public:
    TextPool() = delete;

    // A string of at most `most` characters, which `write(out)` writes from `out` on,
    // returning where it stopped.
    template <class Write>
        requires std::invocable<Write, QChar*>
    static QString make(qsizetype most, Write&& write)
    {
        QChar* const out = room(most);
        if (!out) {
            QString own(most, Qt::Uninitialized);
            own.truncate(write(own.data()) - own.constData());
            return own;
        }
        return take(out, write(out) - out);
    }
    static QString copy(QStringView text)
    {
        return make(text.size(), [&](QChar* out) { return std::copy(text.begin(), text.end(), out); });
    }
    // A text put together piece by piece, copied in when it is short enough to share a
    // block; else the text itself.
    static QString copy(QString&& text)
    {
        if (!room(text.size()))
            return std::move(text);
        return copy(QStringView(text));
    }

private:
    // Where to write a text of at most `most` characters in this thread's block; null
    // when it is empty or too long to share one.
    static QChar* room(qsizetype most);
    // The `size` characters written at `at` as a string, and the block filled up to them.
    static QString take(QChar* at, qsizetype size);
};

} // namespace pemby
