#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morvet::host {

// Blocks from this size up get pages of their own from the system.
inline constexpr int kMmapThresholdBytes = 256 * 1024;

// Fixes the C library heap's threshold for blocks of their own pages, before
// anything is allocated. Left to itself, glibc raises that threshold to the
// size of each such block freed (up to 32 MiB), so after the first catalogue
// or guide swap the big arrays of a load and the decoded images (about 1 MiB
// each) come from the heap's arenas instead, between small blocks that stay
// in use, and the arenas keep more pages than malloc_trim can give back. With
// the threshold fixed, such a block goes back to the system as soon as it is
// freed (the whole-app benchmark: some 60-75 MB less resident memory at home
// and after refreshes).
inline void tuneHeap() {
#if defined(__GLIBC__)
    (void)mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
#endif
}

} // namespace morvet::host
