/*
 * Holds one notice and closes it through a single timer handle; the text and kind stay set after
 * closing, so they can still be read.
 */
#include "shared/widgets/notices/page_notice.h"

namespace morvet {

PageNotice::PageNotice(Scheduler &scheduler, QObject *parent) : QObject(parent), m_scheduler(scheduler) {}

void PageNotice::show(const QString &text, Kind kind, qint64 durationMs) {
    m_text = text;
    m_kind = kind;
    m_shown = true;
    if (durationMs > 0)
        m_timer = m_scheduler.singleShot(durationMs, [this] { dismiss(); });
    else
        m_timer.cancel();
    Q_EMIT changed();
    Q_EMIT appeared();
}

void PageNotice::dismiss() {
    m_timer.cancel();
    // Closing twice emits changed() once.
    if (!m_shown)
        return;
    m_shown = false;
    Q_EMIT changed();
}

} // namespace morvet
