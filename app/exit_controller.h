#pragma once

#include <QObject>

#include <QCoroTask>

#include <functional>

class QSocketNotifier;

namespace morvet {

// The application-exit hook. Closing the window, SIGTERM and SIGINT all end
// up here: the exit tasks run (ShutdownCoordinator::runAll) and only then does
// the process quit. An exit is never cancelled; asking again while the tasks
// run changes nothing.
class ExitController : public QObject {
    Q_OBJECT
public:
    using RunShutdown = std::function<QCoro::Task<>()>;
    using Quit = std::function<void()>;

    // Defaults: runExitTasks() and QCoreApplication::quit().
    explicit ExitController(RunShutdown runShutdown = {}, Quit quit = {}, QObject *parent = nullptr);
    ~ExitController() override;

    // The exit road's work: ShutdownCoordinator::instance().runAll(), then
    // the file writers are waited for (bodyFileWritesDone(),
    // DownloadService::fileWritesDone()).
    static QCoro::Task<> runExitTasks();

    // Runs the exit tasks, then answers that the application may exit.
    QCoro::Task<bool> didRequestAppExit();

    // Starts the exit road once: didRequestAppExit, then quit.
    void requestExit();

    bool exiting() const { return m_exiting; }
    bool exitAllowed() const { return m_allowed; }

    // Holds back a window's close until the exit tasks have run.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // SIGTERM and SIGINT start requestExit() from the event loop (the signal
    // handler only writes one byte to a pipe).
    void installSignalHandlers();

Q_SIGNALS:
    void exitAllowedChanged();

private:
    QCoro::Task<> exitRoad();

    RunShutdown m_runShutdown;
    Quit m_quit;
    bool m_exiting = false;
    bool m_allowed = false;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace morvet
