#pragma once

#include "core/utils/app_error.h"

#include <QString>

namespace morvet {

// Why something the user changed could not be saved, as a person
// understands it.
enum class SaveFailureReason {
    DiskFull, // no room left on the disk
    ReadOnly, // the folder (or its disk) cannot be written
    Other,
};

// A write that failed and knows why. A store that can tell the reason (from
// errno, from the file system) throws this one, so the screens say it in the
// user's words; its message is for the log.
class SaveError : public AppError {
public:
    SaveError(SaveFailureReason reason, const QString &message) : AppError(message), m_reason(reason) {}
    SaveFailureReason reason() const { return m_reason; }

private:
    SaveFailureReason m_reason;
};

// What the folder (or, when it is missing, the nearest folder above it that
// exists) says about a write that just failed in it: ReadOnly when it cannot
// be written (its permissions, a read-only file system), DiskFull when its
// file system has no room left (under kNearlyFullBytes free for us), else
// Other. Blocking, but only a stat: call it on a failure, not on every write.
SaveFailureReason probeSaveFolder(const QString &folder);

inline constexpr qint64 kNearlyFullBytes = 1024 * 1024;

} // namespace morvet
