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
#include <array>
#include <optional>

class SyncID {
public:
    SyncID() {}  // the empty text
    // Implicit: a sync id is its text, and most callers hold the text of a store row.
    SyncID(QStringView text);
    SyncID(const QString& text);  // other text shares the caller's string
    SyncID(const SyncID& other);
    SyncID& operator=(const SyncID& other);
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

    // Packed: a UUID's bytes, in small letters or in capitals. None: no id at all, which
    // only an empty CompactOptional<SyncID> holds, so an optional id costs no more room.
    enum class Form : quint8 { Text, Small, Capital, None };
    using Bytes = std::array<quint8, 16>;
    static std::optional<Bytes> packed(QStringView text, Form& form);
    void setText(QString text);

    union {
        OptionalText text_{};  // Text: null for the empty text
        Bytes bytes_;          // Small, Capital
    };
    Form form_ = Form::Text;
};

template <>
struct NoneValue<SyncID> {
    static SyncID none()
    {
        SyncID id;
        id.form_ = SyncID::Form::None;
        return id;
    }
    static bool isNone(const SyncID& id) { return id.form_ == SyncID::Form::None; }
};
