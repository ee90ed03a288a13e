/*
 * Answers the player's guide questions from the application's guide provider. Each query looks up
 * the current snapshot afresh and keeps no copy, so a replaced snapshot is used from the next call
 * on. Changes in the provider are passed on as the guide's own signal.
 */
#include "features/player/screen/live_guide.h"

#include "core/state/app_scope.h"
#include "features/epg/epg_providers.h"

namespace morvet {

namespace {

// The guide snapshot of the application (epgProvider): nothing while it
// has no snapshot yet, its programme on air once it has one.
class SnapshotGuide final : public LiveGuide {
public:
    SnapshotGuide() { connect(&epgProvider(), &ProviderBase::changed, this, &LiveGuide::changed); }

    std::optional<EpgProgram> nowPlaying(const QString &sourceId, const QString &channelId,
                                         qint64 atMs) const override {
        const EpgSnapshot *snapshot = epgProvider().state().valueOrNull();
        if (!snapshot)
            return std::nullopt;
        return snapshot->nowPlaying(sourceId, channelId, atMs);
    }

    QList<EpgProgram> rangeFor(const QString &sourceId, const QString &channelId, qint64 fromMs,
                               qint64 toMs) const override {
        const EpgSnapshot *snapshot = epgProvider().state().valueOrNull();
        // An empty list can also mean that the span holds no programmes; loading() tells whether a
        // guide is still on its way.
        if (!snapshot)
            return {};
        return snapshot->rangeFor(sourceId, channelId, fromMs, toMs);
    }

    bool loading() const override { return epgProvider().peek().isLoading(); }
};

} // namespace

// The AppScope owns the guide; callers get a reference and must not delete it.
LiveGuide &liveGuideProvider() {
    return AppScope::current().service<LiveGuide>([] { return std::make_unique<SnapshotGuide>(); });
}

} // namespace morvet
