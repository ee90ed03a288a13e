#pragma once

#include <QString>

namespace morvet {

// Removes credentials from a text before it is logged or shown: user info in
// addresses ("http://user:pass@host"), panel stream paths
// ("/live/<user>/<password>/..."), and the values of the query keys
// "username", "password" and "api_key". Everything else stays as it is.
QString redact(const QString &text);

} // namespace morvet
