#include "exit_controller.h"

#include "core/network/body_file_writes.h"
#include "core/shutdown/shutdown_coordinator.h"
#include "core/utils/detached.h"
#include "features/player/capture/download_service.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <QCoroFuture>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace morvet {

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    // Only async-signal-safe work here: one byte to wake the event loop.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

QCoro::Task<> ExitController::runExitTasks() {
    auto running = ShutdownCoordinator::instance().runAll();
    co_await running;
    // The last writes of the guide downloads and of the player's downloads
    // (a cancelled one's partial file is removed by then) are on disk before
    // the process ends.
    const QFuture<void> bodies = bodyFileWritesDone();
    co_await bodies;
    const QFuture<void> downloads = DownloadService::fileWritesDone();
    co_await downloads;
}

ExitController::ExitController(RunShutdown runShutdown, Quit quit, QObject *parent)
    : QObject(parent), m_runShutdown(std::move(runShutdown)), m_quit(std::move(quit)) {
    if (!m_runShutdown)
        m_runShutdown = &runExitTasks;
    if (!m_quit)
        m_quit = [] { QCoreApplication::quit(); };
}

ExitController::~ExitController() = default;

QCoro::Task<bool> ExitController::didRequestAppExit() {
    try {
        co_await m_runShutdown();
    } catch (...) {
        // The tasks swallow their own failures; nothing may stop the exit.
        handleUncaughtError(currentExceptionText());
    }
    co_return true;
}

QCoro::Task<> ExitController::exitRoad() {
    const bool allow = co_await didRequestAppExit();
    if (!allow)
        co_return;
    m_allowed = true;
    Q_EMIT exitAllowedChanged();
    m_quit();
}

void ExitController::requestExit() {
    if (m_exiting)
        return;
    m_exiting = true;
    runDetached(exitRoad());
}

bool ExitController::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Close && !m_allowed) {
        event->ignore();
        requestExit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ExitController::installSignalHandlers() {
    if (m_notifier)
        return;
    if (g_signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
            return;
        ::fcntl(g_signalPipe[1], F_SETFL, ::fcntl(g_signalPipe[1], F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], buffer, sizeof buffer);
        requestExit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace morvet
