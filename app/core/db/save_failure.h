#pragma once

#include "core/utils/save_error.h"

#include <exception>

namespace morvet {

// The reason of a failed save, whatever threw it: a SaveError's own; a
// DatabaseError's by SQLite's code (SQLITE_FULL: the disk is full;
// SQLITE_READONLY: read-only; a file that cannot be opened or an I/O error:
// what the library folder says); anything else by what the library folder
// says (probeSaveFolder), Other when it says nothing. Call it only for the
// failure of a write.
SaveFailureReason saveFailureReason(const std::exception_ptr &error);

} // namespace morvet
