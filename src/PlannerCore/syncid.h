#pragma once
// A thing's id in the family store, as its line and the store's row carry it. Nearly
// every one is a UUID's text, kept as the UUID's sixteen bytes and the case of its
// letters rather than as a string of its own: a plan loaded whole carries one per
// thing, and a string each was a sixth of its memory. Any other text (a hand edit,
// another app's id) is kept as it stands. Either way the id reads back exactly as it
// was given, and two ids are equal exactly when their texts are.

#include <QHashFunctions>
#include <QString>
#include <array>
#include <optional>
#include <variant>

class SyncID {
public:
    SyncID() = default;  // the empty text
    // Implicit: a sync id is its text, and most callers hold the text of a store row.
    SyncID(QStringView text);
    SyncID(const QString& text);  // other text shares the caller's string

    QString toString() const;
    qsizetype size() const;

    // Each text has one form (a UUID's text is always packed), so comparing the forms
    // compares the texts.
    bool operator==(const SyncID&) const = default;
    friend size_t qHash(const SyncID& id, size_t seed = 0) { return id.hash(seed); }

private:
    size_t hash(size_t seed) const;

    struct Packed {
        std::array<quint8, 16> bytes{};
        bool upper = false;  // its letters are capitals
        bool operator==(const Packed&) const = default;
    };
    static std::optional<Packed> packed(QStringView text);
    std::variant<QString, Packed> form_;
};
