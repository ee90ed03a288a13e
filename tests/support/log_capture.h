#pragma once

#include "core/utils/log.h"

#include <QStringList>

namespace morvet::test {

// Collects the log lines written while it lives instead of printing them.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    bool contains(const QString &fragment) const;

private:
    log::Sink m_previous;
};

} // namespace morvet::test
