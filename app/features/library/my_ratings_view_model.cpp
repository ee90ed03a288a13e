/*
 * Joins the stored ratings with the catalogue into one list of tiles and keeps it current. A
 * change of the ratings, the catalogue or the language runs the same full rebuild, and the tiles
 * model works out what really changed for the view. The loading, error and empty states are not
 * stored but read from the two providers on demand, so each rebuild ends by announcing them.
 * Opening and editing work on the tile of a row as the last rebuild left it.
 */
#include "features/library/my_ratings_view_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/state/scheduler.h"
#include "features/library/adult_content.h"
#include "features/library/library_grid_view_model.h"
#include "features/library/library_providers.h"
#include "features/library/library_texts.h"
#include "features/sources/source_providers.h"

#include <QHash>

#include <algorithm>

namespace morvet {

MyRatingsViewModel::MyRatingsViewModel(QObject *parent) : MyRatingsViewModel(libraryItemsProvider(), parent) {}

// The body uses the member, since the parameter has been moved from. The shared pointer keeps the
// catalogue provider alive as long as the page.
MyRatingsViewModel::MyRatingsViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, QObject *parent)
    : QObject(parent), m_catalogue(std::move(catalogue)) {
    connect(m_catalogue.get(), &ProviderBase::changed, this, &MyRatingsViewModel::rebuild);
    connect(&userRatingsProvider(), &ProviderBase::changed, this, &MyRatingsViewModel::rebuild);
    // Captions and scores are finished texts in the tiles, so a new language needs new tiles.
    connect(&localeProvider(), &ProviderBase::changed, this, &MyRatingsViewModel::rebuild);
    // Takes in what the providers already hold, for which no change signal would come.
    rebuild();
}

MyRatingsViewModel::~MyRatingsViewModel() = default;

void MyRatingsViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

// The rows need both the ratings and the catalogue list: a rating shows only
// with its item.
bool MyRatingsViewModel::loading() const {
    // A provider counts as read once it has a value or an error. With the ratings failed and the
    // catalogue still pending, the page is loading and has an error at once.
    const auto &ratings = userRatingsProvider().state();
    const auto &catalogue = m_catalogue->state();
    return (!ratings.hasValue() && !ratings.hasError()) || (!catalogue.hasValue() && !catalogue.hasError());
}

QString MyRatingsViewModel::error() const {
    const auto &ratings = userRatingsProvider().state();
    // An error beside a value still held is not reported, as the tiles can be shown from that
    // value. When both reads failed, the ratings' message wins.
    if (ratings.hasError() && !ratings.hasValue())
        return ratings.errorMessage();
    const auto &catalogue = m_catalogue->state();
    return catalogue.hasError() && !catalogue.hasValue() ? catalogue.errorMessage() : QString();
}

bool MyRatingsViewModel::empty() const {
    // Also true when ratings exist but every one was left out by rebuild().
    return userRatingsProvider().state().hasValue() && m_catalogue->state().hasValue() && m_tiles.count() == 0;
}

void MyRatingsViewModel::rebuild() {
    const QHash<QString, RatingEntry> *ratings = userRatingsProvider().state().valueOrNull();
    const MediaItemList *items = m_catalogue->state().valueOrNull();
    QList<LibraryTile> tiles;
    if (ratings && !ratings->isEmpty()) {
        // Indexed once by identifier, so that each rating finds its item without a walk through
        // the catalogue. While the catalogue is missing the index stays empty and no rating gets a
        // tile.
        QHash<QString, MediaItem> byId;
        if (items) {
            byId.reserve(items->size());
            for (const MediaItem &item : *items)
                byId.insert(item.id(), item);
        }
        // Pointers into the store's hash, to sort without copying the entries. They are used only
        // within this call, which leaves the hash unchanged.
        QList<const RatingEntry *> rows;
        rows.reserve(ratings->size());
        // A rating whose item the catalogue no longer holds (its source was
        // removed, or its panel dropped it) is left out, as a watchlist
        // leaves such an item out: its stored row keeps only an identifier.
        for (const RatingEntry &rating : *ratings) {
            const MediaItem item = byId.value(rating.contentId);
            if (item.isNull() || isAdult(item))
                continue;
            rows.append(&rating);
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const RatingEntry *a, const RatingEntry *b) { return a->ratedAt > b->ratedAt; });
        // One moment for all rows, so that equal times get equal captions within a rebuild.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(appClock().nowMs());
        for (const RatingEntry *rating : rows) {
            LibraryTile tile;
            tile.key = rating->contentId;
            tile.item = byId.value(rating->contentId);
            tile.name = tile.item.displayName();
            tile.caption = relativeTimeText(now, rating->ratedAt);
            tile.scoreText = LocaleFormat::current().decimal(rating->score, 1);
            tile.comment = rating->comment.value_or(QString());
            tile.sourceId = rating->sourceId;
            tile.location = detailLocationOf(tile.item);
            tiles.append(std::move(tile));
        }
    }
    m_tiles.setTiles(std::move(tiles));
    // Sent even when the tiles are the same, because loading or the error may have changed.
    Q_EMIT stateChanged();
}

// Goes to the page's own router, or to the application's when none was set or the one set has been
// destroyed.
void MyRatingsViewModel::open(int row) {
    const LibraryTile *tile = m_tiles.tileAt(row);
    if (!tile || tile->location.isEmpty())
        return;
    (m_router ? *m_router : appRouter()).pushLocationOnce(tile->location);
}

void MyRatingsViewModel::edit(int row) {
    const LibraryTile *tile = m_tiles.tileAt(row);
    if (!tile || tile->item.isNull())
        return;
    // The key is the rating's content identifier, and the name is the item's name(), not the
    // displayName() the tile shows.
    Q_EMIT editRequested(tile->key, tile->item.name(), tile->sourceId);
}

} // namespace morvet
