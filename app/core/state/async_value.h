#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace morvet {

// The state of an asynchronous value: loading, data or error. While a value
// reloads (or after a failed reload) the previous data stays readable, so a
// screen keeps showing what it had instead of flashing empty.
template <class T>
class AsyncValue {
public:
    enum class Status { Loading, Data, Error };

    AsyncValue() = default;

    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.m_status = Status::Loading;
        v.m_value = std::move(previous);
        return v;
    }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.m_status = Status::Data;
        v.m_value = std::move(value);
        return v;
    }
    static AsyncValue error(QString message, std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.m_status = Status::Error;
        v.m_error = std::move(message);
        v.m_value = std::move(previous);
        return v;
    }

    Status status() const { return m_status; }
    bool isLoading() const { return m_status == Status::Loading; }
    bool hasError() const { return m_status == Status::Error; }
    bool hasData() const { return m_status == Status::Data; }

    // True when a value can be read: fresh data, or the previous data kept
    // through a reload or a failure.
    bool hasValue() const { return m_value.has_value(); }
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }
    const std::optional<T> &optional() const { return m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    QString errorMessage() const { return m_error; }

    // The same state turned to loading, keeping whatever value it had.
    AsyncValue reloading() const { return loading(m_value); }

private:
    Status m_status = Status::Loading;
    std::optional<T> m_value;
    QString m_error;
};

} // namespace morvet
