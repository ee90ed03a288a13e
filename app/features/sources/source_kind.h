#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace morvet {

// The kind of a configured source; its name is the stored type text.
enum class SourceKind { Xtream, M3u, Direct };

// "xtream", "m3u" or "direct".
QString sourceKindName(SourceKind kind);

// The kind of a stored type text (exact letter case); unset otherwise.
std::optional<SourceKind> sourceKindFromName(QStringView name);

} // namespace morvet
