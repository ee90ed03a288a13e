#pragma once

#include <QString>

#include <stdexcept>

namespace morvet {

// The one error type of the project. Every failure that crosses a function
// boundary is an AppError (or derives from it); the edge of a user action or
// background activity catches it and turns it into a log line, a notice or an
// error view. The message is already safe to show (credentials redacted).
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace morvet
