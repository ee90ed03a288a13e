/*
 * Delivers events as Qt does and, once catching is switched on, passes an exception that escapes a
 * handler to handleUncaughtError and reports the event as unhandled; until then exceptions travel
 * on to the caller.
 */
#include "morvet_application.h"

#include "core/utils/detached.h"

#include <atomic>

namespace morvet {

namespace {
std::atomic<bool> g_catchUncaught{false};
} // namespace

MorvetApplication::MorvetApplication(int &argc, char **argv) : QGuiApplication(argc, argv) {}

void MorvetApplication::setCatchUncaught(bool on) { g_catchUncaught = on; }

bool MorvetApplication::notify(QObject *receiver, QEvent *event) {
    if (!g_catchUncaught)
        return QGuiApplication::notify(receiver, event);
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        handleUncaughtError(currentExceptionText());
        return false;
    }
}

} // namespace morvet
