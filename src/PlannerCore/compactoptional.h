#pragma once
// Optional values in the room of the value alone. A plan loaded whole holds one of
// each per thing, and most of them are empty: a std::optional of a string takes 32
// bytes there whether it holds anything or not, and a flag beside a one-byte value
// doubles it. These read like std::optional (has_value, *, ->, value_or, reset,
// comparisons, and they convert to and from it), so the code that hands them on is the
// same code.

#include <QSharedData>
#include <QString>

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

// What every kind here shares with std::optional, given has_value() and operator*().
template <class Self, class T>
class OptionalReading {
public:
    explicit operator bool() const { return self().has_value(); }
    const T* operator->() const { return &*self(); }
    const T& value() const
    {
        if (!self().has_value())
            throw std::bad_optional_access();
        return *self();
    }
    template <class U>
    T value_or(U&& otherwise) const
    {
        return self().has_value() ? *self() : T(std::forward<U>(otherwise));
    }
    operator std::optional<T>() const { return self().has_value() ? std::optional<T>(*self()) : std::nullopt; }

    friend bool operator==(const Self& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const Self& a, const std::optional<T>& b) { return b ? a == *b : !a.has_value(); }
    // Against a value: whatever a T compares with, as std::optional compares.
    template <class U>
        requires(!std::is_base_of_v<OptionalReading, U>) && (!std::same_as<U, std::nullopt_t>)
                && (!std::same_as<U, std::optional<T>>)
                && requires(const T& t, const U& u) {
                       { t == u } -> std::convertible_to<bool>;
                   }
    friend bool operator==(const Self& a, const U& b)
    {
        return a.has_value() && *a == b;
    }

private:
    const Self& self() const { return static_cast<const Self&>(*this); }
};

// The one value of T that stands for none: a value T is never given. Each kind held in
// a CompactOptional says which: `none()` makes it, `isNone(value)` tells it.
template <class T>
struct NoneValue;

// An optional whose empty state is a value its type never holds, so it costs no flag.
template <class T>
class CompactOptional : public OptionalReading<CompactOptional<T>, T> {
public:
    CompactOptional() : value_(NoneValue<T>::none()) {}
    CompactOptional(std::nullopt_t) : CompactOptional() {}
    CompactOptional(const T& value) : value_(value) {}
    CompactOptional(const std::optional<T>& value) : value_(value ? *value : NoneValue<T>::none()) {}
    // What makes a T makes one of these, as it makes a std::optional<T>.
    template <class U>
        requires(!std::same_as<std::remove_cvref_t<U>, T> && !std::same_as<std::remove_cvref_t<U>, CompactOptional>
                 && !std::same_as<std::remove_cvref_t<U>, std::optional<T>>
                 && !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> && std::is_convertible_v<U &&, T>)
    CompactOptional(U&& value) : value_(T(std::forward<U>(value)))
    {
    }

    bool has_value() const { return !NoneValue<T>::isNone(value_); }
    const T& operator*() const { return value_; }
    void reset() { value_ = NoneValue<T>::none(); }

    // None is one value, so comparing the values compares the optionals.
    friend bool operator==(const CompactOptional& a, const CompactOptional& b) { return a.value_ == b.value_; }

private:
    T value_;
};

// An optional text held by one pointer, null when there is none. The text is shared by
// every copy and never changed in place: a new one is assigned whole.
class OptionalText : public OptionalReading<OptionalText, QString> {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    OptionalText(QString text) : d_(new Block(std::move(text))) {}
    OptionalText(const std::optional<QString>& text) : d_(text ? new Block(*text) : nullptr) {}
    OptionalText(std::optional<QString>&& text) : d_(text ? new Block(std::move(*text)) : nullptr) {}
    // What makes a QString makes one of these, as it makes a std::optional<QString>.
    template <class U>
        requires(!std::same_as<std::remove_cvref_t<U>, QString> && !std::same_as<std::remove_cvref_t<U>, OptionalText>
                 && !std::same_as<std::remove_cvref_t<U>, std::optional<QString>>
                 && !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> && std::is_convertible_v<U &&, QString>)
    OptionalText(U&& text) : OptionalText(QString(std::forward<U>(text)))
    {
    }

    bool has_value() const { return bool(d_); }
    const QString& operator*() const { return d_->text; }
    void reset() { d_.reset(); }

    friend bool operator==(const OptionalText& a, const OptionalText& b)
    {
        return a.d_ == b.d_ || (a.d_ && b.d_ && a.d_->text == b.d_->text);
    }

private:
    struct Block : QSharedData {
        explicit Block(QString text) : text(std::move(text)) {}
        const QString text;
    };
    QExplicitlySharedDataPointer<Block> d_;
};
