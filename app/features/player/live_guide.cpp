/*
 * Hands out the current AppScope's live guide, and supplies a factory for one that reports no
 * programme for any channel or time.
 */
#include "features/player/live_guide.h"

#include "core/state/app_scope.h"

namespace morvet {

namespace {

class NoGuide final : public LiveGuide {
public:
    std::optional<EpgProgram> nowPlaying(const QString &, const QString &, qint64) const override {
        return std::nullopt;
    }
};

} // namespace

LiveGuide &liveGuideProvider() {
    return AppScope::current().service<LiveGuide>([] { return std::make_unique<NoGuide>(); });
}

} // namespace morvet
