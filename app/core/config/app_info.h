#pragma once

#include <QString>

namespace morvet {

// The application's version and build number, generated from the project.
struct AppInfo {
    QString version;
    QString buildNumber;
};

const AppInfo &appInfo();

} // namespace morvet
