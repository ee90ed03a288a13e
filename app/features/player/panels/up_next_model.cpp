/*
 * Runs the up-next overlay, its countdown, its related cards and the pill. setInputs compares the
 * new state with the last one and starts or stops the countdown and the TMDB lookups as the
 * overlay opens and closes, while setPlayback feeds the pill alone. The list of related items is
 * followed even while the overlay is hidden. Playing, closing and replaying are only asked for by
 * signal, so the owner has to act on them and report the result through setInputs. After stop()
 * further inputs are ignored.
 */
#include "features/player/panels/up_next_model.h"

#include "features/player/panels/player_panel_texts.h"
#include "features/tmdb/title_cleaning.h"
#include "features/tmdb/tmdb_lookup_args.h"
#include "shared/detail_format.h"

#include <algorithm>

namespace morvet {

namespace {

// The first of the addresses that has text.
QString firstAddress(std::initializer_list<QString> candidates) {
    for (const QString &candidate : candidates) {
        if (hasText(candidate))
            return candidate;
    }
    return {};
}

// Two missing queues are equal, a missing and a present one are not, and two present ones are
// compared by value.
bool sameQueue(const std::optional<SeriesQueue> &a, const std::optional<SeriesQueue> &b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

} // namespace

// --- related cards ------------------------------------------------------------

void RelatedCardsModel::setItems(const MediaItemList &items) {
    // Cut before the comparison, so a change beyond the last card shown does not reset the model.
    const MediaItemList shown = items.mid(0, kMaxCards);
    bool same = shown.size() == m_cards.size();
    for (qsizetype i = 0; same && i < shown.size(); ++i)
        same = shown.at(i) == m_cards.at(i).item;
    if (same)
        return;
    const bool countMoves = shown.size() != m_cards.size();
    beginResetModel();
    // An old lookup is unhooked before its card goes, so one that outlives the card no longer
    // reaches this model.
    for (Card &card : m_cards) {
        if (card.tmdb)
            disconnect(card.tmdb.get(), nullptr, this, nullptr);
    }
    m_cards.clear();
    for (const MediaItem &item : shown) {
        m_cards.append(Card{item, nullptr});
        // While inactive, a card keeps only its catalogue data; setActive starts the lookup later.
        if (m_active)
            lookUp(m_cards.last());
    }
    endResetModel();
    if (countMoves)
        Q_EMIT countChanged();
}

void RelatedCardsModel::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    for (Card &card : m_cards) {
        if (active) {
            lookUp(card);
        } else if (card.tmdb) {
            disconnect(card.tmdb.get(), nullptr, this, nullptr);
            card.tmdb.reset();
        }
    }
    // Each card may change both ways: lookups can already hold a result when switched on, and the
    // texts fall back to the catalogue when switched off.
    if (!m_cards.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_cards.size()) - 1));
}

void RelatedCardsModel::lookUp(Card &card) {
    card.tmdb = tmdbDetailProvider(TmdbLookupArgs::fromItem(card.item));
    // The handler below keeps the provider's address and not the card or its row, because cards
    // move in memory as the list grows and rows change with a new list.
    AsyncProvider<std::optional<TmdbDetail>> *lookup = card.tmdb.get();
    connect(lookup, &ProviderBase::changed, this, [this, lookup] {
        // Goes on after a match, so that cards which share one provider are all refreshed.
        for (qsizetype row = 0; row < m_cards.size(); ++row) {
            if (m_cards.at(row).tmdb.get() == lookup) {
                const QModelIndex at = index(int(row));
                Q_EMIT dataChanged(at, at);
            }
        }
    });
    // Started after the connection is made, so a result that comes at once is not missed.
    lookup->ensureBuilt();
}

// Null in three cases: no lookup, no value yet or a failed one, and a finished lookup that found
// nothing. The pointer leads into the provider's state and is meant for use at once, not for
// keeping. The row has to be valid.
const TmdbDetail *RelatedCardsModel::tmdbAt(int row) const {
    const Card &card = m_cards.at(row);
    if (!card.tmdb)
        return nullptr;
    const std::optional<TmdbDetail> *found = card.tmdb->peek().valueOrNull();
    return found && *found ? &**found : nullptr;
}

// Takes a row from outside, so a bad one gives a default item instead of an access past the list.
MediaItem RelatedCardsModel::itemAt(int row) const {
    return row >= 0 && row < m_cards.size() ? m_cards.at(row).item : MediaItem();
}

QString RelatedCardsModel::imageAt(int row) const {
    const MediaItem &item = m_cards.at(row).item;
    const TmdbDetail *tmdb = tmdbAt(row);
    // Both backdrops come before the poster and the logo, since a card prefers a wide picture;
    // within each pair TMDB's goes first.
    return firstAddress({tmdb ? tmdb->backdropUrl : QString(), item.backdropUrl(), tmdb ? tmdb->posterUrl : QString(),
                         item.logoUrl()});
}

QString RelatedCardsModel::titleAt(int row) const {
    const TmdbDetail *tmdb = tmdbAt(row);
    if (tmdb && hasText(tmdb->title))
        return tmdb->title.trimmed();
    // The catalogue name can carry release tags, so it is cleaned before it becomes a heading.
    return headingTitle(cleanFallbackTitle(m_cards.at(row).item.name()));
}

QString RelatedCardsModel::textAt(int row) const {
    const TmdbDetail *tmdb = tmdbAt(row);
    if (tmdb && hasText(tmdb->overview))
        return tmdb->overview.trimmed();
    return m_cards.at(row).item.plot().trimmed();
}

int RelatedCardsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant RelatedCardsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    switch (role) {
    case ImageRole:
        return imageAt(index.row());
    case TitleRole:
        return titleAt(index.row());
    case TextRole:
        return textAt(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> RelatedCardsModel::roleNames() const {
    return {{ImageRole, "image"}, {TitleRole, "title"}, {TextRole, "text"}};
}

// --- the overlay ----------------------------------------------------------------

UpNextModel::UpNextModel(Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_related(new RelatedCardsModel(this)) {}

UpNextModel::~UpNextModel() = default;

// With a queue the series is asked for and not the episode, so going on to the next episode gives
// the same query and followRelated keeps its list.
RelatedQuery UpNextModel::relatedQuery(const MediaItem &item, const std::optional<SeriesQueue> &queue) {
    if (queue)
        return {queue->sourceId, queue->seriesStreamId};
    return {item.sourceId(), item.streamId()};
}

void UpNextModel::setInputs(const Inputs &inputs) {
    if (m_stopped)
        return;
    // Both are read before m_in is replaced; the branches below compare them with the new state.
    const bool wasShown = shown();
    const bool countedBefore = wasShown && counts();
    const bool same = sameQueue(inputs.queue, m_in.queue) && inputs.item == m_in.item &&
                      inputs.isLive == m_in.isLive && inputs.shown == m_in.shown &&
                      inputs.autoAdvance == m_in.autoAdvance;
    // Equal inputs leave a running countdown alone, so the caller may repeat them freely.
    if (same)
        return;
    m_in = inputs;
    followRelated();

    if (!wasShown && shown()) {
        // The overlay opens: a countdown of its own when playback ended
        // before a next episode.
        setSecondsLeft(kCountdownSeconds);
        if (counts())
            startTicker();
    } else if (wasShown && !shown()) {
        stopTicker();
        setSecondsLeft(kCountdownSeconds);
    } else if (shown()) {
        const bool countsNow = counts();
        if (countsNow && !countedBefore) {
            // The compact card stayed until the end: full screen, from 8.
            setSecondsLeft(kCountdownSeconds);
            startTicker();
        } else if (!countsNow && countedBefore) {
            // Counting ends while the overlay stays open. The number goes back to full, so a later
            // start does not go on from the middle.
            stopTicker();
            setSecondsLeft(kCountdownSeconds);
        }
    }

    m_related->setActive(shown());
    // The lookup for the background is made once per opening and let go on closing.
    if (shown()) {
        if (!m_tmdb) {
            m_tmdb = tmdbDetailProvider(TmdbLookupArgs::fromItem(m_in.item));
            connect(m_tmdb.get(), &ProviderBase::changed, this, &UpNextModel::changed);
            m_tmdb->ensureBuilt();
        }
    } else if (m_tmdb) {
        disconnect(m_tmdb.get(), nullptr, this, nullptr);
        m_tmdb.reset();
    }
    // The pill depends on the inputs too, not only on the playback position.
    updatePill();
    Q_EMIT changed();
}

void UpNextModel::setPlayback(qint64 positionMs, qint64 durationMs) {
    m_positionMs = positionMs;
    m_durationMs = durationMs;
    updatePill();
}

void UpNextModel::updatePill() {
    // A duration under one second, zero included, never shows the pill, and neither does a
    // position at or past the end.
    const qint64 left = m_durationMs - m_positionMs;
    // The pill also comes back after the compact card was closed: it is the
    // one reminder of the next episode left for the last seconds.
    const bool pill = !m_stopped && !m_in.isLive && hasNextEpisode() && m_durationMs >= 1000 && left > 0 &&
                      left <= kPillWindowMs && !m_in.shown;
    if (pill == m_pillShown)
        return;
    m_pillShown = pill;
    Q_EMIT pillChanged();
}

void UpNextModel::followRelated() {
    // A live channel or a missing item has no related list; the query is forgotten too, so the
    // next item loads its list again.
    if (m_in.isLive || m_in.item.isNull()) {
        if (m_relatedList)
            disconnect(m_relatedList.get(), nullptr, this, nullptr);
        m_relatedList.reset();
        m_relatedQuery.reset();
        m_related->setItems({});
        return;
    }
    const RelatedQuery query = relatedQuery(m_in.item, m_in.queue);
    // The same query keeps the list and its cards, without a new load.
    if (m_relatedQuery && *m_relatedQuery == query)
        return;
    if (m_relatedList)
        disconnect(m_relatedList.get(), nullptr, this, nullptr);
    m_relatedQuery = query;
    m_relatedList = relatedItemsProvider(query);
    AsyncProvider<MediaItemList> *list = m_relatedList.get();
    // The bare pointer holds as long as m_relatedList keeps the provider, and the connection is
    // cut wherever that is released.
    const auto take = [this, list] {
        // Loading and failed lists show nothing.
        const AsyncValue<MediaItemList> &state = list->peek();
        m_related->setItems(state.hasData() ? *state.valueOrNull() : MediaItemList());
    };
    connect(list, &ProviderBase::changed, this, take);
    list->ensureBuilt();
    // Called once by hand, because a list that was already loaded may send no further change.
    // While the new list loads, this also clears the cards of the previous query.
    take();
}

void UpNextModel::stop() {
    // Set first, as updatePill below reads it to hide the pill. Nothing here sets it back.
    m_stopped = true;
    stopTicker();
    m_related->setActive(false);
    if (m_relatedList)
        disconnect(m_relatedList.get(), nullptr, this, nullptr);
    m_relatedList.reset();
    if (m_tmdb)
        disconnect(m_tmdb.get(), nullptr, this, nullptr);
    m_tmdb.reset();
    updatePill();
}

QString UpNextModel::seriesName() const {
    return m_in.queue ? headingTitle(m_in.queue->seriesName) : QString();
}

QString UpNextModel::nextHeading() const {
    // hasNextEpisode() guards the access to index + 1, here and in the two methods below.
    return hasNextEpisode() ? episodeHeading(m_in.queue->seriesName, m_in.queue->episodes.at(m_in.queue->index + 1)) : QString();
}

QString UpNextModel::nextPlot() const {
    return hasNextEpisode() ? m_in.queue->episodes.at(m_in.queue->index + 1).plot : QString();
}

QString UpNextModel::nextImage() const {
    if (!hasNextEpisode())
        return {};
    // The episode's own picture, else the cover of the series, else empty.
    return firstAddress({m_in.queue->episodes.at(m_in.queue->index + 1).imageUrl,
                         m_in.queue->seriesCover.value_or(QString())});
}

QString UpNextModel::background() const {
    const std::optional<TmdbDetail> *found = m_tmdb ? m_tmdb->peek().valueOrNull() : nullptr;
    const TmdbDetail *tmdb = found && *found ? &**found : nullptr;
    // The same order of preference as on the related cards, for the item that is playing.
    return firstAddress({tmdb ? tmdb->backdropUrl : QString(), m_in.item.backdropUrl(),
                         tmdb ? tmdb->posterUrl : QString(), m_in.item.logoUrl()});
}

// --- countdown and actions --------------------------------------------------------

void UpNextModel::startTicker() {
    // Cancels a ticker that still runs, or two would count down at double speed.
    stopTicker();
    m_ticker = m_scheduler.periodic(1000, [this] { tick(); });
}

void UpNextModel::stopTicker() { m_ticker.cancel(); }

void UpNextModel::setSecondsLeft(int seconds) {
    if (seconds == m_secondsLeft)
        return;
    m_secondsLeft = seconds;
    Q_EMIT secondsLeftChanged();
}

void UpNextModel::tick() {
    // A tick that arrives after the overlay was hidden must not start the next episode.
    if (!shown())
        return;
    setSecondsLeft(std::clamp(m_secondsLeft - 1, 0, kCountdownSeconds));
    if (m_secondsLeft == 0) {
        // Stopped before the signal, so the request is sent once even if the owner takes longer
        // than a second to act. Starting from 8, the eighth tick gets here.
        stopTicker();
        Q_EMIT playNextRequested();
    }
}

void UpNextModel::playNow() {
    // Otherwise the countdown could reach zero and ask a second time.
    stopTicker();
    Q_EMIT playNextRequested();
}

// Only ends the countdown and asks; the overlay goes, and the number is reset, when the owner
// reports it through setInputs.
void UpNextModel::close() {
    stopTicker();
    Q_EMIT closeRequested();
}

void UpNextModel::replay() { Q_EMIT replayRequested(); }

void UpNextModel::openRelated(int row) {
    const MediaItem item = m_related->itemAt(row);
    if (!item.isNull())
        Q_EMIT openItemRequested(item);
}

void UpNextModel::playPill() { Q_EMIT playNextRequested(); }

} // namespace morvet
