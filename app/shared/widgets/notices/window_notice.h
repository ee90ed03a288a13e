#pragma once

#include "shared/widgets/notices/page_notice.h"

#include <QObject>

namespace morvet {

// The window's own notice, above every page (the root view shows it at the
// top, under the title strip): what concerns the whole program rather than
// the page on screen, such as settings that could not be saved or read.
// One notice at a time, like a page's.
class WindowNotice : public QObject {
    Q_OBJECT
public:
    explicit WindowNotice(Scheduler &scheduler, QObject *parent = nullptr);

    PageNotice *notice() { return &m_notice; }

private:
    PageNotice m_notice;
};

// The one window notice of the run (AppScope).
WindowNotice &windowNotice();

} // namespace morvet
