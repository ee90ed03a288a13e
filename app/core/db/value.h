#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace morvet {

// One field of a companion (the input of every insert and update): absent,
// present with a value, or present and null.
//
//   Value<QString> a;                         // absent: the column is left out
//   Value<QString> b = QStringLiteral("x");   // present
//   Value<QString> c = std::nullopt;          // present and null (NULL is written)
//   Value<QString> d = row.logoUrl;           // from an optional: present, null when empty
//
// An absent field leaves its column out of the statement: an insert gives the
// column its default (or NULL), an update leaves it unchanged.
template <class T>
class Value {
public:
    Value() = default;
    Value(T value) : m_state(State::Present), m_value(std::move(value)) {}
    Value(std::nullopt_t) : m_state(State::Null) {}
    Value(std::optional<T> value)
        : m_state(value ? State::Present : State::Null), m_value(value ? std::move(*value) : T{}) {}

    // Lets a field take anything its type is built from ("text", 5, ...).
    template <class U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Value> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>)
    Value(U &&value) : m_state(State::Present), m_value(std::forward<U>(value)) {}

    static Value absent() { return Value(); }

    bool present() const { return m_state != State::Absent; }
    bool isAbsent() const { return m_state == State::Absent; }
    // Present and null.
    bool isNull() const { return m_state == State::Null; }
    // Present with a value.
    bool hasValue() const { return m_state == State::Present; }

    // The value; only meaningful when hasValue().
    const T &value() const { return m_value; }
    std::optional<T> toOptional() const { return hasValue() ? std::optional<T>(m_value) : std::nullopt; }

    bool operator==(const Value &other) const {
        return m_state == other.m_state && (m_state != State::Present || m_value == other.m_value);
    }

private:
    enum class State : unsigned char { Absent, Present, Null };
    State m_state = State::Absent;
    T m_value{};
};

} // namespace morvet
