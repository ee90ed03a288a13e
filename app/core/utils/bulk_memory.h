#pragma once

#include <cstddef>

namespace morvet {

// Asks the kernel to back a large buffer that is about to be filled (the
// rows of a big read) with 2 MB pages where it can. Each fresh 4 KB page
// costs a page fault on first touch, and on virtual machines a fault is slow
// (milliseconds per megabyte); a 2 MB page replaces 512 of them. Only the
// whole, aligned 2 MB pages inside [data, data + bytes) are affected, and
// nothing changes where the kernel offers no such pages.
void adviseHugePages(void *data, std::size_t bytes);

} // namespace morvet
