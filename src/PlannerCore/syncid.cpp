#include "syncid.h"

#include <algorithm>

namespace {

constexpr bool isHyphenAt(qsizetype i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// Each character's hex value and class, looked up rather than branched on: the digits
// and letters of a random UUID follow no pattern a branch predictor could learn.
enum : quint8 { Small = 0x10, Capital = 0x20, NotHex = 0x40 };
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

quint8 hexEntry(char16_t c) { return c < 128 ? hexTable[c] : quint8(NotHex); }

} // namespace

// One pass over the text, as every line of a plan read whole carries an id: the
// bytes of UUID text whose letters are all of one case, its form in them. Mixed case
// is kept as text, or it would not read back as it was, and so is a UUID of another
// variant, whose bits the form would take.
std::optional<SyncID::Bytes> SyncID::packed(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    const char16_t* c = text.utf16();
    if (c[8] != u'-' || c[13] != u'-' || c[18] != u'-' || c[23] != u'-')
        return std::nullopt;
    Bytes bytes;
    quint8 seen = 0;
    size_t n = 0;
    for (qsizetype i = 0; i < 36; i += 2) {
        if (isHyphenAt(i))
            ++i;
        const quint8 high = hexEntry(c[i]);
        const quint8 low = hexEntry(c[i + 1]);
        seen |= high | low;
        bytes[n++] = quint8((high & 0xF) << 4 | (low & 0xF));
    }
    if ((seen & NotHex) || ((seen & Small) && (seen & Capital)) || (bytes[formByte] >> 6) != 0b10)
        return std::nullopt;
    const Form form = (seen & Capital) ? Form::Capital : Form::Small;
    bytes[formByte] = quint8((bytes[formByte] & 0x3F) | quint8(form) << 6);
    return bytes;
}

void SyncID::setForm(Form form)
{
    std::fill(bytes_.begin() + formByte, bytes_.end(), quint8(0));
    bytes_[formByte] = quint8(quint8(form) << 6);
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

SyncID::SyncID(const SyncID& other)
{
    if (other.form() != Form::Text) {
        bytes_ = other.bytes_;
        return;
    }
    new (bytes_.data()) OptionalText(other.text());
    setForm(Form::Text);
}

SyncID& SyncID::operator=(const SyncID& other)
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
    return qHashBits(bytes_.data(), bytes_.size(), seed);
}
