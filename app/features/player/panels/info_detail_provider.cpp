/*
 * Answers what the information panel knows of one title by chaining three awaited steps: the
 * catalogue item, then its source, then the detail request to the repository. A missing item ends
 * the chain with none, and a missing source ends it with the item alone. The providers live in a
 * family held by the current app scope, so callers passing equal arguments share one provider
 * while it is held.
 */
#include "features/player/panels/info_detail_provider.h"

#include "core/state/app_scope.h"
#include "core/state/family.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/sources/source_providers.h"
#include "shared/detail_provider.h"

namespace morvet {

namespace {

using InfoProvider = DetailProvider<std::optional<InfoDetail>>;

enum Slot { ItemSlot, SourceSlot };

// Movies and series each have their own request; other kinds fall through to the final none, as
// does a series without an answer and any exception.
QCoro::Task<std::optional<MediaDetail>> panelDetail(IptvSourcePtr source, MediaItem item, MediaKind kind) {
    SourceRepository &repository = sourceRepository();
    try {
        if (kind == MediaKind::Movie) {
            auto asking = repository.movieDetail(source, item);
            co_return co_await asking;
        }
        if (kind == MediaKind::Series) {
            auto asking = repository.seriesDetail(source, item);
            const std::optional<SeriesDetail> series = co_await asking;
            if (series)
                co_return series->detail;
        }
    } catch (...) {
        // The panel's detail is extra: the catalogue entry and TMDB still
        // describe the title.
        log::tagged(QStringLiteral("InfoPanel"), QStringLiteral("detail request failed: ") + currentExceptionText());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<InfoDetail>> buildInfoDetail(InfoProvider::Inputs self, InfoDetailArgs args) {
    auto readingItem = self.read(ItemSlot, mediaItemByIdProvider(MediaItem::makeId(args.sourceId, args.id, args.kind)));
    const std::optional<MediaItem> item = co_await readingItem;
    if (!item)
        co_return std::nullopt;
    // The source is read only once the item is known to exist.
    auto readingSource = self.read(SourceSlot, sourceByIdProvider(args.sourceId));
    const IptvSourcePtr source = co_await readingSource;
    if (!source)
        co_return InfoDetail{*item, std::nullopt};
    auto asking = panelDetail(source, *item, args.kind);
    std::optional<MediaDetail> detail = co_await asking;
    co_return InfoDetail{*item, std::move(detail)};
}

struct InfoDetailState {
    Family<InfoDetailArgs, InfoProvider> details{
        [](const InfoDetailArgs &args) {
            // The arguments are captured by copy, since the builder runs again on later rebuilds,
            // when the reference passed here may be gone.
            return makeProvider(new InfoProvider([args](InfoProvider::Inputs self) { return buildInfoDetail(self, args); }));
        },
        Lifetime::AutoDispose};
};

InfoDetailState &infoDetailState() {
    return AppScope::current().service<InfoDetailState>([] { return std::make_unique<InfoDetailState>(); });
}

} // namespace

InfoDetailProviderPtr infoDetailProvider(const InfoDetailArgs &args) { return infoDetailState().details.get(args); }

} // namespace morvet
