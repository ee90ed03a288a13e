#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

namespace morvet {

// libmpv's functions, from the library opened at run time. libmpv brings
// about 170 media libraries of its own (FFmpeg, codecs, audio and video
// outputs); linked into the program they would all load, and be relocated,
// before main() on every start. Opened here they load on a thread of their
// own once the first frame is out (preloadLibmpv), or at the first player;
// start-up's check that libmpv starts runs apart (LibmpvCheck).
struct LibMpv {
    decltype(&::mpv_error_string) errorString;
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminateDestroy;
    decltype(&::mpv_set_option_string) setOptionString;
    decltype(&::mpv_request_log_messages) requestLogMessages;
    decltype(&::mpv_observe_property) observeProperty;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&::mpv_wait_event) waitEvent;
    decltype(&::mpv_command_node_async) commandNodeAsync;
    decltype(&::mpv_set_property_async) setPropertyAsync;
    decltype(&::mpv_get_property_async) getPropertyAsync;
    decltype(&::mpv_render_context_create) renderContextCreate;
    decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback;
    decltype(&::mpv_render_context_render) renderContextRender;
    decltype(&::mpv_render_context_update) renderContextUpdate;
    decltype(&::mpv_render_context_free) renderContextFree;

    // The library file of the client interface this program was built
    // against ("libmpv.so.2" for version 2).
    static const char *fileName();

    // The process's libmpv, opened on the first call from any thread (a
    // concurrent caller waits for it). Throws AppError when the library
    // cannot be opened or lacks a function; a later call tries again.
    static const LibMpv &get();

    // Opens the named library file and resolves every function; throws
    // AppError with the loader's reason. get() uses it with fileName().
    static LibMpv open(const char *file);
};

// Starts opening libmpv on a thread of its own and returns at once; get() and
// startLibmpv() wait for it. Start-up calls it once the first frame is on
// screen, so the first playback finds the library loaded.
void preloadLibmpv();

// The start-up's check that libmpv starts, run in a copy of the process:
// loading libmpv (with its own libraries) is the largest single piece of
// work of a start, and in a process of its own it neither waits for nor holds
// up the program's own loading (the dynamic loader serialises every library
// load of one process). The copy opens libmpv, makes a core as startLibmpv()
// does, reports and ends; this process opens the library for its own use
// later (preloadLibmpv(), or the first player).
class LibmpvCheck {
public:
    // Starts the check. Only while the process has one thread (at the start
    // of main, before the GUI application) may it be copied; otherwise the
    // check runs on a thread of this process when finish() is called.
    static void start();
    // Waits for the outcome; throws AppError("libmpv initialisation failed:
    // ...") when libmpv cannot start. Blocking: call it off the UI thread.
    static void finish();
};

// Makes sure that libmpv can start: opens it and makes the process's first
// libmpv core, a silent one that lives for the whole run (libavformat sends
// its own log to the first core of the process; were that a player's, its
// end would let libavformat print stream addresses, credentials included, on
// standard error). Thread-safe; once it has succeeded it returns at once.
// Throws AppError("libmpv initialisation failed: ...") otherwise. Needs
// LC_NUMERIC to be "C" (libmpv refuses any other).
void startLibmpv();

} // namespace morvet
