/*
 * Opens libmpv with dlopen, fills one table of function pointers shared by the process, and checks
 * that a core can start. LibMpv::get() does the opening under g_mutex; startLibmpv() builds on it
 * and makes the silent core kept in g_firstCore. LibmpvCheck runs startLibmpv() in a forked copy
 * that sends its error text down a pipe, and finish() turns that text, or an abnormal end, into an
 * AppError. A check passed in the copy loads nothing here, so this process still opens the library
 * itself later.
 */
#include "features/player/engine/libmpv.h"

#include "core/utils/app_error.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <mutex>
#include <optional>
#include <thread>

namespace morvet {

namespace {

// Collects absent names instead of throwing, so that open() can report them together in one error.
template <typename F>
void resolve(void *library, const char *name, F &slot, QStringList &missing) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    if (!slot)
        missing.append(QString::fromLatin1(name));
}

// Guards g_library while it is filled and g_firstCore. It is not recursive, so a function holding
// it must not call LibMpv::get().
std::mutex g_mutex;
std::optional<LibMpv> g_library;
// Points into g_library once that is filled, letting later get() calls skip the mutex.
std::atomic<const LibMpv *> g_opened{nullptr};
mpv_handle *g_firstCore = nullptr;

// The running copy and the read end of its pipe; -1 when there is none. No lock guards them, so
// start() must have returned before finish() is called.
pid_t g_checkPid = -1;
int g_checkPipe = -1;

// fork() copies just the calling thread, and a lock held by another thread would stay locked in
// the copy for good. An unreadable status file counts as "not single", which rules out the fork.
bool singleThreaded() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "Threads:" is 8 characters long; what follows it is a tab and the number, hence the
        // trimming.
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed() == "1";
    }
    return false;
}

// The copy's whole life: the check, its outcome down the pipe, the end.
[[noreturn]] void runCheckInCopy(int pipe) {
    // libmpv refuses to make a core under another numeric locale, and the copy inherits whatever
    // the parent had set.
    std::setlocale(LC_NUMERIC, "C");
    QByteArray outcome;
    try {
        startLibmpv();
    } catch (const AppError &e) {
        outcome = e.message().toUtf8();
    } catch (...) {
        outcome = "libmpv initialisation failed";
    }
    // write() may take just part of the text, so the loop goes on from what was sent. On success
    // the outcome is empty and nothing is written, which finish() reads as a pass.
    for (qsizetype done = 0; done < outcome.size();) {
        const ssize_t n = ::write(pipe, outcome.constData() + done, static_cast<size_t>(outcome.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::_exit(0); // no exit handlers, no flushing of the parent's buffers
}

} // namespace

const char *LibMpv::fileName() {
    // The major version sits above the low 16 bits: 0x20003 >> 16 is 2, giving "libmpv.so.2". The
    // array is static so that the returned pointer stays valid.
    static const QByteArray name = "libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16);
    return name.constData();
}

LibMpv LibMpv::open(const char *file) {
    // RTLD_NOW: a library that lacks a symbol fails here, at start-up, with
    // the loader's reason instead of ending the process at its first use.
    void *library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw AppError(QStringLiteral("cannot open ") + QString::fromLocal8Bit(file) + QStringLiteral(": ") +
                       QString::fromLocal8Bit(dlerror()));
    LibMpv f{};
    QStringList missing;
    resolve(library, "mpv_error_string", f.errorString, missing);
    resolve(library, "mpv_create", f.create, missing);
    resolve(library, "mpv_initialize", f.initialize, missing);
    resolve(library, "mpv_terminate_destroy", f.terminateDestroy, missing);
    resolve(library, "mpv_set_option_string", f.setOptionString, missing);
    resolve(library, "mpv_request_log_messages", f.requestLogMessages, missing);
    resolve(library, "mpv_observe_property", f.observeProperty, missing);
    resolve(library, "mpv_set_wakeup_callback", f.setWakeupCallback, missing);
    resolve(library, "mpv_wait_event", f.waitEvent, missing);
    resolve(library, "mpv_command_node_async", f.commandNodeAsync, missing);
    resolve(library, "mpv_set_property_async", f.setPropertyAsync, missing);
    resolve(library, "mpv_get_property_async", f.getPropertyAsync, missing);
    resolve(library, "mpv_render_context_create", f.renderContextCreate, missing);
    resolve(library, "mpv_render_context_set_update_callback", f.renderContextSetUpdateCallback, missing);
    resolve(library, "mpv_render_context_render", f.renderContextRender, missing);
    resolve(library, "mpv_render_context_update", f.renderContextUpdate, missing);
    resolve(library, "mpv_render_context_free", f.renderContextFree, missing);
    if (!missing.isEmpty()) {
        // Closing is possible here because the table is dropped with the throw; after a success it
        // would leave the pointers dangling.
        dlclose(library);
        throw AppError(QString::fromLocal8Bit(file) + QStringLiteral(" lacks ") + missing.join(QStringLiteral(", ")));
    }
    // The library stays loaded for the rest of the process.
    return f;
}

const LibMpv &LibMpv::get() {
    if (const LibMpv *opened = g_opened.load(std::memory_order_acquire))
        return *opened;
    std::lock_guard lock(g_mutex);
    if (!g_library) {
        g_library = open(fileName());
        // The release store pairs with the acquire load above, so a thread that sees the pointer
        // also sees the filled table. If open() throws, neither variable is set and the next call
        // tries again.
        g_opened.store(&*g_library, std::memory_order_release);
    }
    return *g_library;
}

void preloadLibmpv() {
    std::thread([] {
        try {
            // An exception leaving a thread's function would end the process, so an AppError is
            // caught inside it.
            LibMpv::get();
        } catch (const AppError &) {
            // The first player opens it again and reports why it failed.
        }
    }).detach();
}

// If the copy cannot be made, g_checkPid stays at -1 and finish() does the check in this process
// instead. A second call while a copy is pending does nothing.
void LibmpvCheck::start() {
    if (g_checkPid > 0 || !singleThreaded())
        return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        runCheckInCopy(ends[1]);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return;
    }
    g_checkPid = pid;
    g_checkPipe = ends[0];
}

void LibmpvCheck::finish() {
    if (g_checkPid <= 0) {
        startLibmpv();
        return;
    }
    QByteArray outcome;
    char buffer[512];
    // The pipe is drained before waitpid(): the copy could otherwise block on a full pipe while
    // this process waits for its exit. End of file comes when the copy ends, because start()
    // closed this process's own write end.
    for (;;) {
        const ssize_t n = ::read(g_checkPipe, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        outcome.append(buffer, n);
    }
    ::close(g_checkPipe);
    int status = 0;
    while (::waitpid(g_checkPid, &status, 0) < 0 && errno == EINTR) {
    }
    g_checkPid = -1;
    g_checkPipe = -1;
    if (!outcome.isEmpty())
        throw AppError(QString::fromUtf8(outcome));
    // The copy exits with 0 even after reporting an error, so another status, or a signal, means
    // something ended it before it could report.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const QString how = WIFSIGNALED(status) ? QStringLiteral("signal %1").arg(WTERMSIG(status))
                                                 : QStringLiteral("status %1").arg(WEXITSTATUS(status));
        throw AppError(QStringLiteral("libmpv initialisation failed: it ended the process (") + how +
                       QLatin1Char(')'));
    }
}

void startLibmpv() {
    const LibMpv *mpv = nullptr;
    try {
        // Called before the lock below, since get() takes the same mutex.
        mpv = &LibMpv::get();
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("libmpv initialisation failed: ") + e.message());
    }
    std::lock_guard lock(g_mutex);
    if (g_firstCore)
        return;
    mpv_handle *handle = mpv->create();
    if (!handle)
        throw AppError(QStringLiteral("libmpv initialisation failed: mpv_create gave no handle"));
    // Options such as "config" must be set before initialize() to count. The null outputs keep the
    // core silent and windowless, and "idle" keeps it running with nothing to play.
    static const char *const options[][2] = {
        {"config", "no"},   {"load-scripts", "no"},       {"ytdl", "no"},
        {"osc", "no"},      {"load-stats-overlay", "no"}, {"load-osd-console", "no"},
        {"load-auto-profiles", "no"}, {"input-default-bindings", "no"}, {"terminal", "no"},
        {"vo", "null"},     {"ao", "null"},               {"idle", "yes"},
    };
    for (const auto &option : options)
        mpv->setOptionString(handle, option[0], option[1]);
    const int status = mpv->initialize(handle);
    if (status < 0) {
        // g_firstCore is still null here, so a later call starts afresh. The error text is static
        // in libmpv and outlives the handle.
        mpv->terminateDestroy(handle);
        throw AppError(QStringLiteral("libmpv initialisation failed: ") + QString::fromUtf8(mpv->errorString(status)));
    }
    g_firstCore = handle;
}

} // namespace morvet
