#pragma once

#include <QString>

namespace morvet {

// Plain log lines on standard output, no levels, no log file. Every line goes
// through redact(). The general prefix is "[<appName>] "; components with a
// fixed tag ("[Player] ", "[TMDB] ", ...) pass it themselves.
namespace log {

// "[<appName>] " + text
void app(const QString &text);

// "[" + tag + "] " + text, e.g. log::tagged("Player", "opened")
void tagged(const QString &tag, const QString &text);

// A line exactly as given (still redacted).
void raw(const QString &line);

// The steps a developer follows a component by (the player's pause and
// resume decisions, libmpv's state reports): written like app() lines in a
// debug build, and in any other only while the logging category
// "morvet.trace" is enabled (QT_LOGGING_RULES="morvet.trace.debug=true").
bool tracing();
void trace(const QString &text);

// Tests capture lines instead of printing them. Returns the previous sink.
using Sink = void (*)(const QString &line);
Sink setSinkForTesting(Sink sink);

} // namespace log
} // namespace morvet
