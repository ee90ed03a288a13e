#include "core/utils/heap_trim.h"

#include "core/state/app_scope.h"

#include <QtConcurrent/QtConcurrentRun>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morvet {

namespace {

void trimHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

void HeapTrim::request() {
    m_timer = m_scheduler.singleShot(kQuietMs, [this] {
        ++m_trims;
        (void)QtConcurrent::run(&trimHeap);
    });
}

HeapTrim &heapTrim() {
    return AppScope::current().service<HeapTrim>([] { return std::make_unique<HeapTrim>(appScheduler()); });
}

} // namespace morvet
