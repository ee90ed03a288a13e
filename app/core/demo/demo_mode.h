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

class DemoModeNotifier : public AsyncProvider<DemoModeState> {
public:
    explicit DemoModeNotifier(QObject *parent = nullptr);

    // Logs "[demo] build: debugBuild=false autoEnable=false" and yields the
    // disabled state.
    static QCoro::Task<DemoModeState> build();
};

DemoModeNotifier &demoModeProvider();

} // namespace morvet
