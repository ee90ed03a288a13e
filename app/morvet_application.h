#pragma once

#include <QGuiApplication>

namespace morvet {

// The GUI application. Once the start-up sequence has installed the handler,
// an exception that escapes an event handler is reported as an uncaught error
// and the event loop goes on.
class MorvetApplication final : public QGuiApplication {
public:
    MorvetApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    static void setCatchUncaught(bool on);
};

} // namespace morvet
