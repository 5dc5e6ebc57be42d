#include "syncid.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr bool isHyphenAt(qsizetype i) { return i == 8 || i == 13 || i == 18 || i == 23; }

enum : quint8 { Small = 0x10, Capital = 0x20, NotHex = 0x40 };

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

} // namespace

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
