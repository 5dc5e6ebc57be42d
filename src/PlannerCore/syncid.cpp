#include "syncid.h"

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
// bytes of UUID text whose letters are all of one case. Mixed case is kept as text,
// or it would not read back as it was.
std::optional<SyncID::Bytes> SyncID::packed(QStringView text, Form& form)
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
    if ((seen & NotHex) || ((seen & Small) && (seen & Capital)))
        return std::nullopt;
    form = (seen & Capital) ? Form::Capital : Form::Small;
    return bytes;
}

SyncID::SyncID(QStringView text)
{
    if (const auto p = packed(text, form_))
        bytes_ = *p;
    else
        setText(text.toString());
}

SyncID::SyncID(const QString& text)
{
    if (const auto p = packed(text, form_))
        bytes_ = *p;
    else
        setText(text);
}

void SyncID::setText(QString text)
{
    // The empty text is the null one, or two empty ids would differ.
    if (!text.isEmpty())
        text_ = std::move(text);
}

SyncID::SyncID(const SyncID& other) : form_(other.form_)
{
    if (form_ == Form::Text)
        text_ = other.text_;
    else
        bytes_ = other.bytes_;
}

SyncID& SyncID::operator=(const SyncID& other)
{
    if (this == &other)
        return *this;
    if (form_ == Form::Text && other.form_ == Form::Text) {
        text_ = other.text_;
        return *this;
    }
    if (form_ == Form::Text)
        text_.~OptionalText();
    else if (other.form_ == Form::Text)
        new (&text_) OptionalText(other.text_);
    if (other.form_ != Form::Text)
        bytes_ = other.bytes_;
    form_ = other.form_;
    return *this;
}

SyncID::~SyncID()
{
    if (form_ == Form::Text)
        text_.~OptionalText();
}

bool SyncID::operator==(const SyncID& other) const
{
    if (form_ != other.form_)
        return false;
    if (form_ == Form::Text)
        return text_ == other.text_;
    return form_ == Form::None || bytes_ == other.bytes_;
}

QString SyncID::toString() const
{
    if (form_ == Form::Text)
        return text_.value_or(QString());
    const char* digits = form_ == Form::Capital ? "0123456789ABCDEF" : "0123456789abcdef";
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    size_t n = 0;
    for (qsizetype i = 0; i < 36;) {
        if (isHyphenAt(i)) {
            out[i++] = u'-';
            continue;
        }
        out[i++] = QLatin1Char(digits[bytes_[n] >> 4]);
        out[i++] = QLatin1Char(digits[bytes_[n] & 0xF]);
        ++n;
    }
    return text;
}

qsizetype SyncID::size() const
{
    if (form_ == Form::Text)
        return text_ ? text_->size() : 0;
    return 36;
}

size_t SyncID::hash(size_t seed) const
{
    if (form_ == Form::Text)
        return qHash(text_ ? *text_ : QString(), seed);
    return qHashMulti(seed, qHashBits(bytes_.data(), bytes_.size(), seed), form_ == Form::Capital);
}
