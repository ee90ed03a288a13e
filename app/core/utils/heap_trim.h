#pragma once

#include "core/state/scheduler.h"

namespace morvet {

// Gives back to the system the pages that the C library's heap keeps after a
// large release. A catalogue load, a guide swap or a new related-titles index
// frees hundreds of megabytes in blocks spread over the heap's arenas (one
// for each thread of the pool that allocated); the heap keeps those pages
// for later, so without this the resident memory stays at the highest it has
// been and creeps up with fragmentation from one refresh to the next.
//
// request() after a release; once no request has come for kQuietMs (the
// work that follows a load, which frees more, has then ended too), one
// malloc_trim runs on a worker. Requests from the UI thread only.
class HeapTrim {
public:
    static constexpr qint64 kQuietMs = 4000;

    explicit HeapTrim(Scheduler &scheduler) : m_scheduler(scheduler) {}

    void request();
    // Trims started so far (for tests).
    int trims() const { return m_trims; }

private:
    Scheduler &m_scheduler;
    TimerHandle m_timer;
    int m_trims = 0;
};

// The app's, on appScheduler().
HeapTrim &heapTrim();

} // namespace morvet
