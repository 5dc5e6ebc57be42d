#pragma once
// A thing's id in the family store, as its line and the store's row carry it. Nearly
// every one is a UUID's text, kept as the UUID's sixteen bytes and the case of its
// letters rather than as a string of its own: a plan loaded whole carries one per
// thing, and a string each was a sixth of its memory. Any other text (a hand edit,
// another app's id) is kept as it stands. Either way the id reads back exactly as it
// was given, and two ids are equal exactly when their texts are.

#include "compactoptional.h"

#include <QHashFunctions>
#include <QString>
#include <algorithm>
#include <array>
#include <new>
#include <optional>

class SyncID {
public:
    SyncID() { startText(); }  // the empty text
    // Implicit: a sync id is its text, and most callers hold the text of a store row.
    SyncID(QStringView text);
    SyncID(const QString& text);  // other text shares the caller's string
    SyncID(const SyncID& other) noexcept;
    SyncID& operator=(const SyncID& other) noexcept;
    // A moved id leaves the empty text behind. Moving never fails, so a list of things
    // moves its things when it grows or takes another's, instead of copying them.
    SyncID(SyncID&& other) noexcept;
    SyncID& operator=(SyncID&& other) noexcept;
    ~SyncID();

    QString toString() const;
    qsizetype size() const;

    // Each text has one form (a UUID's text is always packed, the empty text is no
    // text), so comparing the forms compares the texts.
    bool operator==(const SyncID& other) const;
    friend size_t qHash(const SyncID& id, size_t seed = 0) { return id.hash(seed); }

private:
    friend struct NoneValue<SyncID>;
    size_t hash(size_t seed) const;

    // The form is told by the two bits that a UUID's variant takes in its ninth byte,
    // which the UUIDs of RFC 4122 all set to 10: only those are packed, and their bits
    // say the case of their letters instead. Text: the first eight bytes are the text.
    // None: no id at all, which only an empty CompactOptional<SyncID> holds, so that an
    // optional id takes no more room than an id.
    enum class Form : quint8 { Text = 0, None = 1, Small = 2, Capital = 3 };
    using Bytes = std::array<quint8, 16>;
    static constexpr size_t formByte = 8;
    static std::optional<Bytes> packed(QStringView text);
    Form form() const { return Form(bytes_[formByte] >> 6); }
    // Clears every byte past the text's and marks the form. Inline: every empty id (a
    // table of counts makes thousands at once) is made through it.
    void setForm(Form form)
    {
        std::fill(bytes_.begin() + formByte, bytes_.end(), quint8(0));
        bytes_[formByte] = quint8(quint8(form) << 6);
    }
    // An empty text, in place of whatever the bytes held.
    void startText()
    {
        new (bytes_.data()) OptionalText();
        setForm(Form::Text);
    }
    OptionalText& text() { return *std::launder(reinterpret_cast<OptionalText*>(bytes_.data())); }
    const OptionalText& text() const { return *std::launder(reinterpret_cast<const OptionalText*>(bytes_.data())); }
    void setText(QString text);

    alignas(OptionalText) Bytes bytes_;
};

template <>
struct NoneValue<SyncID> {
    static SyncID none()
    {
        SyncID id;
        id.text().~OptionalText();
        id.bytes_.fill(0);
        id.setForm(SyncID::Form::None);
        return id;
    }
    static bool isNone(const SyncID& id) { return id.form() == SyncID::Form::None; }
};
