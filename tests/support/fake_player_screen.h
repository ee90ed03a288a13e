#pragma once

// A player screen environment for tests: a FakePlayer in place of libmpv, a
// window whose full screen the test sees and can change, a screen saver that
// records what it was asked, a guide the test fills, an exit-task list of the
// test's own and (optionally) the history store.
#include "core/shutdown/shutdown_coordinator.h"
#include "core/state/app_scope.h"
#include "features/player/engine/fake_player.h"
#include "features/player/screen/live_guide.h"
#include "features/player/screen/player_screen_environment.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <memory>

namespace morvet::test {

class FakeWindowControl final : public WindowControl {
public:
    explicit FakeWindowControl(QList<bool> *requests) : m_requests(requests) {}
    bool isFullScreen() const override { return fullScreen; }
    QCoro::Task<> setFullScreen(bool on) override {
        m_requests->append(on);
        co_return;
    }
    // The window's own button (or the window manager) changed it.
    void userChanges(bool on) {
        fullScreen = on;
        Q_EMIT fullScreenChanged(on);
    }

    bool fullScreen = false;

private:
    QList<bool> *m_requests;
};

class FakeScreenSaver final : public ScreenSaverInhibitor {
public:
    explicit FakeScreenSaver(QList<bool> *log) : m_log(log) {}
    void setInhibited(bool on) override {
        if (m_log->isEmpty() || m_log->last() != on)
            m_log->append(on);
    }

private:
    QList<bool> *m_log;
};

class FakeGuide final : public LiveGuide {
public:
    std::optional<EpgProgram> nowPlaying(const QString &sourceId, const QString &channelId,
                                         qint64 atMs) const override {
        for (const EpgProgram &p : programmes.value(sourceId + QLatin1Char('/') + channelId)) {
            if (p.isLiveAtMs(atMs))
                return p;
        }
        return std::nullopt;
    }
    QList<EpgProgram> rangeFor(const QString &sourceId, const QString &channelId, qint64 fromMs,
                               qint64 toMs) const override {
        QList<EpgProgram> out;
        for (const EpgProgram &p : programmes.value(sourceId + QLatin1Char('/') + channelId)) {
            if (p.stopMs() > fromMs && p.startMs() < toMs)
                out.append(p);
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const EpgProgram &a, const EpgProgram &b) { return a.startMs() < b.startMs(); });
        return out;
    }
    bool loading() const override { return isLoading; }

    void add(const QString &sourceId, const EpgProgram &programme) {
        programmes[sourceId + QLatin1Char('/') + programme.channelId()].append(programme);
        Q_EMIT changed();
    }
    void setLoading(bool on) {
        isLoading = on;
        Q_EMIT changed();
    }

    QHash<QString, QList<EpgProgram>> programmes;
    bool isLoading = false;
};

// Puts the environment into the current AppScope; the pointers stay valid
// while the scope holds it.
struct FakePlayerScreen {
    FakePlayer *player = nullptr; // the last player made
    FakeWindowControl *window = nullptr; // the last screen's; it goes with its screen
    QList<bool> fullScreenRequests;      // every screen's, in order
    QList<bool> screenSaver;      // the inhibit states asked for, in order
    FakeGuide guide;
    ShutdownCoordinator shutdown;
    HistoryNotifier *history = nullptr;
    std::function<void(FakePlayer &)> preparePlayer; // runs on every new player
    // How a stream's server is asked why it fails; empty: nobody is asked.
    std::function<QCoro::Task<StreamCheck>(QString url)> checkStream;

    void install() {
        auto env = std::make_unique<PlayerScreenEnvironment>();
        env->makePlayer = [this](const PlayerConfiguration &) -> std::unique_ptr<IPlayer> {
            auto made = std::make_unique<FakePlayer>();
            player = made.get();
            if (preparePlayer)
                preparePlayer(*made);
            return made;
        };
        env->makeWindowControl = [this](QWindow *) -> std::unique_ptr<WindowControl> {
            auto made = std::make_unique<FakeWindowControl>(&fullScreenRequests);
            window = made.get();
            return made;
        };
        env->makeScreenSaverInhibitor = [this]() -> std::unique_ptr<ScreenSaverInhibitor> {
            return std::make_unique<FakeScreenSaver>(&screenSaver);
        };
        env->guide = [this]() -> LiveGuide & { return guide; };
        env->shutdown = &shutdown;
        env->history = [this] { return history; };
        env->checkStream = [this](QString url) -> QCoro::Task<StreamCheck> {
            if (!checkStream)
                co_return StreamCheck{};
            QCoro::Task<StreamCheck> asking = checkStream(std::move(url));
            co_return co_await asking;
        };
        AppScope::current().override<PlayerScreenEnvironment>(std::move(env));
    }
};

} // namespace morvet::test
