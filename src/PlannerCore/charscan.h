#pragma once
// Looking for a character in the text of a plan file, eight characters at a time where
// the processor can: every line of a file read whole passes through these, and a call
// into the general string search costs more than a short line's search itself.

#include <QtGlobal>

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pemby {

// The first line feed at or after `from` in chars[0, size), or `size` when there is none.
// Says in `carriageReturn` whether a CR stood before it.
inline qsizetype nextLineFeed(const char16_t* chars, qsizetype from, qsizetype size, bool& carriageReturn)
{
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi16(u'\n');
    const __m128i ret = _mm_set1_epi16(u'\r');
    for (; from + 8 <= size; from += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + from));
        const unsigned feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(eight, feed)));
        const unsigned rets = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(eight, ret)));
        if (feeds == 0) {
            carriageReturn = carriageReturn || rets != 0;
            continue;
        }
        const int at = std::countr_zero(feeds);
        // Only a CR before the line feed counts: the rest is the next line's.
        carriageReturn = carriageReturn || (rets & ((1u << at) - 1)) != 0;
        return from + at / 2;
    }
#endif
    for (; from < size; ++from) {
        if (chars[from] == u'\n')
            return from;
        carriageReturn = carriageReturn || chars[from] == u'\r';
    }
    return size;
}

// The last "{" or space in chars[0, end), or -1 when there is none.
inline qsizetype lastBraceOrSpace(const char16_t* chars, qsizetype end)
{
#if defined(__SSE2__)
    const __m128i brace = _mm_set1_epi16(u'{');
    const __m128i space = _mm_set1_epi16(u' ');
    for (; end >= 8; end -= 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + end - 8));
        const unsigned found = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(eight, brace), _mm_cmpeq_epi16(eight, space))));
        if (found != 0)
            return end - 8 + (31 - std::countl_zero(found)) / 2;
    }
#endif
    while (--end >= 0) {
        if (chars[end] == u'{' || chars[end] == u' ')
            return end;
    }
    return -1;
}

} // namespace pemby
