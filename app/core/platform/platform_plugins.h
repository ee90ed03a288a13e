#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace morvet {

// The platform services the application reaches, registered once at start-up
// in a fixed order. Each entry names what the service is and what serves it
// on Linux; an entry without a Linux counterpart is listed and skipped.
struct PlatformPlugin {
    int number;
    QString kind;        // what the application needs
    QString linuxServer; // what serves it here, empty when nothing does
    std::function<void()> registerPlugin; // null: nothing to register
};

// All eleven entries, in registration order.
const std::vector<PlatformPlugin> &platformPlugins();

// Runs the registration of every entry in order; returns the numbers of the
// entries that were registered (the others are skipped).
std::vector<int> registerPlatformPlugins();

} // namespace morvet
