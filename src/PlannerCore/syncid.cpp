#include "syncid.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr bool isHyphenAt(qsizetype i) { return i == 8 || i == 13 || i == 18 || i == 23; }

enum : quint8 { Small = 0x10, Capital = 0x20, NotHex = 0x40 };

#if !defined(__SSE2__)
// Each character's hex value and class, looked up rather than branched on: the digits
// and letters of a random UUID follow no pattern a branch predictor could learn.
constexpr std::array<quint8, 128> hexTable = [] {
    std::array<quint8, 128> table{};
    for (auto& entry : table)
        entry = NotHex;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = quint8(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = quint8(Small | (c - 'a' + 10));
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = quint8(Capital | (c - 'A' + 10));
    return table;
}();
#endif

} // namespace

#if defined(__SSE2__)

namespace {

// Whether each lane, less `low`, is at most `span`: one unsigned comparison, which
// takes the lanes below `low` round to large numbers.
__m128i inRange(__m128i lanes, short low, short span)
{
    return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(lanes, _mm_set1_epi16(low)), _mm_set1_epi16(span)),
                           _mm_setzero_si128());
}

} // namespace

#endif

// Every line of a plan read whole carries an id: the bytes of UUID text whose letters
// are all of one case, its form in them. Mixed case is kept as text, or it would not
// read back as it was, and so is a UUID of another variant, whose bits the form would
// take.
std::optional<SyncID::Bytes> SyncID::packed(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    const char16_t* c = text.utf16();
    if (c[8] != u'-' || c[13] != u'-' || c[18] != u'-' || c[23] != u'-')
        return std::nullopt;
    Bytes bytes;
    quint8 seen = 0;
#if defined(__SSE2__)
    // The 32 digits, eight at a time, past the hyphens.
    const auto four = [&](qsizetype at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + at)); };
    const __m128i eights[4] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)), _mm_unpacklo_epi64(four(9), four(14)),
                               _mm_unpacklo_epi64(four(19), four(24)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 28))};
    __m128i valid = _mm_set1_epi16(-1);
    __m128i small = _mm_setzero_si128();
    __m128i capital = _mm_setzero_si128();
    __m128i pairs[4];
    for (int i = 0; i < 4; ++i) {
        const __m128i chars = eights[i];
        const __m128i isDigit = inRange(chars, u'0', 9);
        const __m128i folded = _mm_or_si128(chars, _mm_set1_epi16(0x20));
        const __m128i isLetter = inRange(folded, u'a', 5);
        const __m128i isSmall = _mm_cmpeq_epi16(_mm_and_si128(chars, _mm_set1_epi16(0x20)), _mm_set1_epi16(0x20));
        valid = _mm_and_si128(valid, _mm_or_si128(isDigit, isLetter));
        small = _mm_or_si128(small, _mm_and_si128(isLetter, isSmall));
        capital = _mm_or_si128(capital, _mm_andnot_si128(isSmall, isLetter));
        // A digit's value, or a letter's; the other lanes are refused below.
        const __m128i values = _mm_or_si128(_mm_and_si128(isDigit, _mm_sub_epi16(chars, _mm_set1_epi16(u'0'))),
                                            _mm_and_si128(isLetter, _mm_sub_epi16(folded, _mm_set1_epi16(u'a' - 10))));
        // Two values to a byte, the first the high half.
        pairs[i] = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(values, 4), _mm_set1_epi32(0xF0)), _mm_srli_epi32(values, 16));
    }
    if (_mm_movemask_epi8(valid) != 0xFFFF)
        return std::nullopt;
    seen = quint8((_mm_movemask_epi8(small) ? Small : 0) | (_mm_movemask_epi8(capital) ? Capital : 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes.data()),
                     _mm_packus_epi16(_mm_packs_epi32(pairs[0], pairs[1]), _mm_packs_epi32(pairs[2], pairs[3])));
#else
    // Where each byte's two digits stand.
    static constexpr std::array<quint8, 16> at{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    char16_t wide = 0;
    for (qsizetype i = 0; i < 36; ++i)
        wide |= c[i];
    if (wide >= 128)
        return std::nullopt;
    for (size_t n = 0; n < 16; ++n) {
        const quint8 high = hexTable[c[at[n]]];
        const quint8 low = hexTable[c[at[n] + 1]];
        seen |= high | low;
        bytes[n] = quint8((high & 0xF) << 4 | (low & 0xF));
    }
    if (seen & NotHex)
        return std::nullopt;
#endif
    if (((seen & Small) && (seen & Capital)) || (bytes[formByte] >> 6) != 0b10)
        return std::nullopt;
    const Form form = (seen & Capital) ? Form::Capital : Form::Small;
    bytes[formByte] = quint8((bytes[formByte] & 0x3F) | quint8(form) << 6);
    return bytes;
}

SyncID::SyncID(QStringView text)
{
    if (const auto p = packed(text)) {
        bytes_ = *p;
    } else {
        startText();
        setText(text.toString());
    }
}

SyncID::SyncID(const QString& text)
{
    if (const auto p = packed(text)) {
        bytes_ = *p;
    } else {
        startText();
        setText(text);
    }
}

void SyncID::setText(QString text)
{
    // The empty text is the null one, or two empty ids would differ.
    if (!text.isEmpty())
        this->text() = std::move(text);
}

SyncID::SyncID(const SyncID& other) noexcept
{
    if (other.form() != Form::Text) {
        bytes_ = other.bytes_;
        return;
    }
    new (bytes_.data()) OptionalText(other.text());
    setForm(Form::Text);
}

SyncID& SyncID::operator=(const SyncID& other) noexcept
{
    if (this == &other)
        return *this;
    if (form() == Form::Text && other.form() == Form::Text) {
        text() = other.text();
        return *this;
    }
    if (form() == Form::Text)
        text().~OptionalText();
    if (other.form() == Form::Text) {
        new (bytes_.data()) OptionalText(other.text());
        setForm(Form::Text);
    } else {
        bytes_ = other.bytes_;
    }
    return *this;
}

SyncID::SyncID(SyncID&& other) noexcept
{
    if (other.form() != Form::Text) {
        bytes_ = other.bytes_;
        return;
    }
    new (bytes_.data()) OptionalText(std::move(other.text()));
    setForm(Form::Text);
}

SyncID& SyncID::operator=(SyncID&& other) noexcept
{
    if (this == &other)
        return *this;
    if (form() == Form::Text && other.form() == Form::Text) {
        text() = std::move(other.text());
        return *this;
    }
    if (form() == Form::Text)
        text().~OptionalText();
    if (other.form() == Form::Text) {
        new (bytes_.data()) OptionalText(std::move(other.text()));
        setForm(Form::Text);
    } else {
        bytes_ = other.bytes_;
    }
    return *this;
}

SyncID::~SyncID()
{
    if (form() == Form::Text)
        text().~OptionalText();
}

bool SyncID::operator==(const SyncID& other) const
{
    if (form() != other.form())
        return false;
    if (form() == Form::Text)
        return text() == other.text();
    return bytes_ == other.bytes_;
}

QString SyncID::toString() const
{
    if (form() == Form::Text)
        return text().value_or(QString());
    const char* digits = form() == Form::Capital ? "0123456789ABCDEF" : "0123456789abcdef";
    Bytes bytes = bytes_;
    bytes[formByte] = quint8((bytes[formByte] & 0x3F) | 0x80);
    QString out(36, Qt::Uninitialized);
    QChar* at = out.data();
    size_t n = 0;
    for (qsizetype i = 0; i < 36;) {
        if (isHyphenAt(i)) {
            at[i++] = u'-';
            continue;
        }
        at[i++] = QLatin1Char(digits[bytes[n] >> 4]);
        at[i++] = QLatin1Char(digits[bytes[n] & 0xF]);
        ++n;
    }
    return out;
}

qsizetype SyncID::size() const
{
    if (form() == Form::Text)
        return text() ? text()->size() : 0;
    return 36;
}

size_t SyncID::hash(size_t seed) const
{
    if (form() == Form::Text)
        return qHash(text() ? *text() : QString(), seed);
    // A packed id is sixteen bytes: each half is stirred so that every bit of it
    // reaches every bit of the hash, at a fraction of hashing them as any bytes. The
    // model counts every id of each file it reads.
    const auto stir = [](quint64 x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        return x ^ (x >> 33);
    };
    quint64 halves[2];
    std::memcpy(halves, bytes_.data(), sizeof halves);
    return size_t(stir(stir(halves[0] ^ quint64(seed)) ^ halves[1]));
}
