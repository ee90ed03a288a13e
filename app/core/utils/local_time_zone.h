#pragma once

namespace morvet {

// Makes local date-times cheap for the rest of the run.
//
// With TZ unset, the C library checks /etc/localtime (a stat call, under its
// time-zone lock) on every tzset(), and Qt calls tzset() before each
// conversion between local time and the epoch: about 10 µs per local
// date-time made or read, one thread at a time. A catalogue of 150,000 items
// carries as many dates. Naming that same file in TZ (":/etc/localtime",
// which the C library and QTimeZone read exactly as they read the default)
// leaves only a text compare in each check. The zone itself is the same; a
// change of the system's zone is then seen at the next start.
//
// Nothing changes when TZ is set or the system has no /etc/localtime. Call it
// first thing in main, while the process has one thread (it sets a variable
// of the environment).
void pinLocalTimeZone();

} // namespace morvet
