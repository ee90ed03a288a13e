#pragma once

#include <QFuture>

namespace morvet {

// Completes once every body-file write (HttpRequest::bodyFile) queued so far
// has ended. The exit road waits for it before the process ends, so that no
// write is cut off midway.
QFuture<void> bodyFileWritesDone();

} // namespace morvet
