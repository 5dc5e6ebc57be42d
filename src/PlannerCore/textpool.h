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
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pemby {

// `text` written from `out` on, which it never overlaps; returns where it stopped. A
// file's reader copies every title, step and note this way, most of them some tens of
// characters: the C library's copy takes 512-bit moves for such lengths where the
// processor has them, and on some processors each of those slows the core for a while
// after it, and the reader with it.
inline QChar* copyChars(QStringView text, QChar* out)
{
    const char* const from = reinterpret_cast<const char*>(text.utf16());
    char* const to = reinterpret_cast<char*>(out);
    const size_t bytes = size_t(text.size()) * sizeof(char16_t);
    // The first and the last N bytes, overlapping in the middle below 2N.
    const auto ends = [&]<size_t N>() {
        std::memcpy(to, from, N);
        std::memcpy(to + bytes - N, from + bytes - N, N);
    };
    if (bytes > 16) {
#if defined(__SSE2__)
        const auto move16 = [&](size_t at) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
        };
        for (size_t at = 0; at + 16 < bytes; at += 16)
            move16(at);
        move16(bytes - 16);
#else
        std::memcpy(to, from, bytes);
#endif
    } else if (bytes >= 8) {
        ends.template operator()<8>();
    } else if (bytes >= 4) {
        ends.template operator()<4>();
    } else if (bytes == 2) {
        std::memcpy(to, from, 2);
    }
    return out + text.size();
}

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
        return make(text.size(), [&](QChar* out) { return copyChars(text, out); });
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
