#pragma once

// A disk that fails the settings writes, for as long as the guard lives: the
// calls that put the bytes on the disk (SettingsFile::DiskCalls) are
// replaced.
#include "core/prefs/settings_file.h"

#include <cerrno>

#include <unistd.h>

namespace morvet::test {

class FailingSettingsDisk {
public:
    enum class Fault {
        RefusedWrite, // the write fails at once: no space left
        LostBuffer,   // the write takes the bytes, none reach the disk (a full disk found out at the flush)
        RefusedSync,  // the bytes are written, the sync fails: no space left
        BrokenSync,   // the sync fails with an input/output error
    };

    explicit FailingSettingsDisk(Fault fault) {
        SettingsFile::DiskCalls calls = SettingsFile::systemDiskCalls();
        switch (fault) {
        case Fault::RefusedWrite:
            calls.write = [](int, const void *, size_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            };
            break;
        case Fault::LostBuffer:
            calls.write = [](int, const void *, size_t size) -> ssize_t { return ssize_t(size); };
            break;
        case Fault::RefusedSync:
            calls.sync = [](int) {
                errno = ENOSPC;
                return -1;
            };
            break;
        case Fault::BrokenSync:
            calls.sync = [](int) {
                errno = EIO;
                return -1;
            };
            break;
        }
        SettingsFile::setDiskCallsForTesting(calls);
    }
    ~FailingSettingsDisk() { SettingsFile::setDiskCallsForTesting(SettingsFile::systemDiskCalls()); }
    FailingSettingsDisk(const FailingSettingsDisk &) = delete;
    FailingSettingsDisk &operator=(const FailingSettingsDisk &) = delete;
};

} // namespace morvet::test
