#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <utility>

namespace morvet {

// The state of an asynchronous value: loading, data or error. While a value
// reloads (or after a failed reload) the previous data stays readable, so a
// screen keeps showing what it had instead of flashing empty. An error keeps
// the failure itself beside its (redacted) text, so a screen can tell one
// kind from another (a panel's refusal from a network time-out).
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
    static AsyncValue error(QString message, std::optional<T> previous = std::nullopt,
                            std::exception_ptr exception = nullptr) {
        AsyncValue v;
        v.m_status = Status::Error;
        v.m_error = std::move(message);
        v.m_exception = std::move(exception);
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
    // The failure that made this error state; null when there is none (or
    // the state was made from a text alone).
    std::exception_ptr exception() const { return m_exception; }

    // True when the failure is an E or derives from it.
    template <class E>
    bool errorIs() const {
        if (!m_exception)
            return false;
        try {
            std::rethrow_exception(m_exception);
        } catch (const E &) {
            return true;
        } catch (...) {
        }
        return false;
    }
    // A copy of the failure as an E, or none when it is not one.
    template <class E>
    std::optional<E> errorAs() const {
        if (!m_exception)
            return std::nullopt;
        try {
            std::rethrow_exception(m_exception);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    // The same state turned to loading, keeping whatever value it had.
    AsyncValue reloading() const { return loading(m_value); }

private:
    Status m_status = Status::Loading;
    std::optional<T> m_value;
    QString m_error;
    std::exception_ptr m_exception;
};

} // namespace morvet
