#pragma once

#include "core/state/provider.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace morvet {

// The demo mode is switched off in every build; its state is always the
// disabled one. Lists of the catalogue, favourites and history watch it.
struct DemoModeState {
    bool enabled = false;
    int number = 0;
    QVariantList firstList;
    QVariantMap firstMap;
    QVariantList secondList;
    QVariantMap secondMap;

    bool operator==(const DemoModeState &) const = default;
};

class DemoModeNotifier : public QObject {
    Q_OBJECT
public:
    explicit DemoModeNotifier(QObject *parent = nullptr);

    const AsyncValue<DemoModeState> &state() { return m_provider.state(); }
    QCoro::Task<DemoModeState> future() { return m_provider.future(); }

    // Logs "[demo] build: debugBuild=false autoEnable=false" and yields the
    // disabled state.
    static QCoro::Task<DemoModeState> build();

Q_SIGNALS:
    void changed();

private:
    AsyncProvider<DemoModeState> m_provider;
};

DemoModeNotifier &demoModeProvider();

} // namespace morvet
