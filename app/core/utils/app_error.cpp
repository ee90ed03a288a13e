/*
 * Redacts both copies, because what() can reach logs just as message() can.
 */
#include "core/utils/app_error.h"

#include "core/utils/redact.h"

namespace morvet {

AppError::AppError(const QString &message)
    : std::runtime_error(redact(message).toStdString()), m_message(redact(message)) {}

} // namespace morvet
