/*
 * Wraps the generated version constants in one AppInfo built on first call.
 */
#include "core/config/app_info.h"

#include "app_version.h"

namespace morvet {

const AppInfo &appInfo() {
    static const AppInfo info{QString::fromLatin1(buildinfo::version), QString::fromLatin1(buildinfo::buildNumber)};
    return info;
}

} // namespace morvet
