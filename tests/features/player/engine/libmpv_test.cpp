#include "features/player/engine/libmpv.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

using namespace morvet;

// libmpv is opened at run time, so a missing or wrong library is an error
// with the loader's reason (start-up shows it and stops), never a crash.
TEST(LibMpv, AMissingOrForeignLibraryIsAClearError) {
    const struct {
        const char *file;
        QString message;
    } cases[] = {
        {"libmpv-missing.so.2", "cannot open libmpv-missing.so.2: "},
        {"libz.so.1", "libz.so.1 lacks mpv_error_string, mpv_create, "},
    };
    for (const auto &c : cases) {
        try {
            LibMpv::open(c.file);
            ADD_FAILURE() << c.file;
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().startsWith(c.message)) << e.message().toStdString();
        }
    }
}
