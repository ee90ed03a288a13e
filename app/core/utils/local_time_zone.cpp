#include "core/utils/local_time_zone.h"

#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace morvet {

void pinLocalTimeZone() {
    const char *zone = std::getenv("TZ");
    if (zone || access("/etc/localtime", R_OK) != 0)
        return;
    if (setenv("TZ", ":/etc/localtime", 0) == 0)
        tzset();
}

} // namespace morvet
