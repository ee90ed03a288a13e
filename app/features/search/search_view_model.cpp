/*
 * Drives the search page from typed text to the two result models. Text becomes the query after a
 * pause, and changes to the query, the filters or a source lead to a recompute. That copies its
 * inputs, runs the static compute step inline or on a worker, and installs the outcome into the
 * models. A generation number and a stop flag for each run keep an overtaken result off the page.
 * Members are touched only on the object's own thread; the worker sees nothing but its copies.
 */
#include "features/search/search_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "features/epg/epg_providers.h"
#include "features/tmdb/tmdb_providers.h"
#include "shared/player_location.h"
#include "shared/vod_kind.h"

#include <QFutureWatcher>
#include <QLocale>
#include <QSet>
#include <QtConcurrent>

namespace morvet {

namespace {

// Lists from this size on are searched on a worker.
constexpr qsizetype kWorkerFrom = 5000;

// Folds line breaks and runs of white space into single blanks, so a guide title stays on one
// line.
QString outsideText(const QString &text) { return text.simplified(); }

} // namespace

// ------------------------------------------------------------------ hits

void SearchHitsModel::setHits(QList<SearchGuideHit> hits, const QDateTime &now) {
    // The time is replaced inside the reset along with the hits, so views never read new rows
    // against the old time.
    beginResetModel();
    m_hits = std::move(hits);
    m_now = now;
    endResetModel();
}

// The list is flat: a valid parent is a row, and rows have no children.
int SearchHitsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : static_cast<int>(m_hits.size()); }

QVariant SearchHitsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SearchGuideHit &hit = m_hits.at(index.row());
    switch (role) {
    case TitleRole:
        return outsideText(hit.hit.program.title());
    case ChannelRole:
        // Without a catalogue channel the guide's own channel id is shown instead.
        return hit.channel.isNull() ? hit.hit.channelId : hit.channel.displayName();
    case LiveRole:
        // Judged against the time given with the hits, not the current time, so the answer stays
        // fixed until the next result is installed.
        return hit.hit.program.isLiveAt(m_now);
    case WhenRole:
        return searchWhenLabel(hit.hit.program.start(), m_now, LocaleFormat::current());
    case PlayableRole:
        // Mirrors the check in openHit, which ignores a row without a channel.
        return !hit.channel.isNull();
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchHitsModel::roleNames() const {
    return {{TitleRole, "title"}, {ChannelRole, "channel"}, {LiveRole, "live"}, {WhenRole, "when"}, {PlayableRole, "playable"}};
}

// ------------------------------------------------------------------ page

SearchViewModel::SearchViewModel(QObject *parent)
    : SearchViewModel(Sources{libraryItemsProvider(LibraryItemsArgs{}), &alternateTitlesProvider(), &epgProvider(),
                              [](const QString &query) { return tmdbQuerySearchProvider(query); }},
                      parent) {}

// The catalogue is required and is used without a null check; the other sources may be left out.
// The alternates and the guide are plain pointers that this object does not own, so they have to
// outlive it.
SearchViewModel::SearchViewModel(Sources sources, QObject *parent) : QObject(parent), m_sources(std::move(sources)) {
    connect(m_sources.catalogue.get(), &ProviderBase::changed, this, [this] {
        // Sent before the recompute because loading and error read the catalogue directly, while a
        // worker run would announce the change only when it finishes.
        Q_EMIT stateChanged();
        recompute();
    });
    if (m_sources.alternates)
        connect(m_sources.alternates, &ProviderBase::changed, this, &SearchViewModel::recompute);
    if (m_sources.guide)
        connect(m_sources.guide, &ProviderBase::changed, this, &SearchViewModel::recompute);
}

SearchViewModel::~SearchViewModel() {
    // Lets a running worker give up early. It may still outlive this object, which is fine for it:
    // it holds its own share of the flag and copies of its inputs.
    if (m_stop)
        m_stop->store(true);
}

void SearchViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

// The router is held by a guarded pointer, so the application's router takes over both when none
// was set and when the one set has been destroyed.
Router &SearchViewModel::activeRouter() const { return m_router ? *m_router : appRouter(); }

void SearchViewModel::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    // Storing the new timer in place of the old one restarts the wait: changes at 0, 100 and 200
    // ms give a single query at about 480 ms.
    m_debounce = appScheduler().singleShot(kDebounceMs, [this, text] { setQuery(text); });
}

void SearchViewModel::clear() {
    // The pending timer goes first; otherwise it would bring the old text back as the query after
    // the field was cleared.
    m_debounce.cancel();
    if (!m_text.isEmpty()) {
        m_text.clear();
        Q_EMIT textChanged();
    }
    setQuery(QString());
}

void SearchViewModel::setQuery(const QString &query) {
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    // The title search has to be switched before the recompute, or the new query would be ranked
    // with the titles found for the previous one.
    followTmdb();
    recompute();
}

void SearchViewModel::followTmdb() {
    // The old provider may live on elsewhere after our share is released, so its signals are cut;
    // otherwise an answer to an earlier query would set off a recompute.
    if (m_tmdb)
        disconnect(m_tmdb.get(), nullptr, this, nullptr);
    m_tmdb.reset();
    if (!started() || !m_sources.tmdbSearch)
        return;
    m_tmdb = m_sources.tmdbSearch(m_query.trimmed());
    if (m_tmdb)
        connect(m_tmdb.get(), &ProviderBase::changed, this, &SearchViewModel::recompute);
}

QString SearchViewModel::kindFilter() const {
    return m_filters.kind ? mediaKindName(*m_filters.kind) : QString();
}

void SearchViewModel::setKindFilter(const QString &kind) {
    // A text other than the three known names, including the empty one, removes the filter.
    std::optional<MediaKind> next;
    if (kind == QLatin1String("movie"))
        next = MediaKind::Movie;
    else if (kind == QLatin1String("series"))
        next = MediaKind::Series;
    else if (kind == QLatin1String("live"))
        next = MediaKind::Live;
    if (next == m_filters.kind)
        return;
    m_filters.kind = next;
    Q_EMIT filtersChanged();
    recompute();
}

QString SearchViewModel::yearLabel() const {
    const QString word = morvet::tr(QStringLiteral("search.year"));
    if (!yearSelected())
        return word;
    // Dots stand for an open end: a minimum of 1990 alone reads "1990 - ..." after the word.
    const QString dots = QStringLiteral("...");
    return word + QStringLiteral(": ") + (m_filters.minYear ? minYearText() : dots) + QStringLiteral(" - ") +
           (m_filters.maxYear ? maxYearText() : dots);
}

void SearchViewModel::applyYears(const QString &minText, const QString &maxText) {
    m_filters.minYear = yearBoundFromText(minText);
    m_filters.maxYear = yearBoundFromText(maxText);
    // Announced and recomputed even when the bounds are unchanged, unlike the kind filter.
    Q_EMIT filtersChanged();
    recompute();
}

void SearchViewModel::clearYears() { applyYears(QString(), QString()); }

QString SearchViewModel::ratingLabel() const {
    if (!m_filters.minRating)
        return morvet::tr(QStringLiteral("search.rating"));
    return QStringLiteral("\u2B50 ") + LocaleFormat::current().decimal(*m_filters.minRating, 1) + QLatin1Char('+');
}

void SearchViewModel::stepRating() {
    m_filters.minRating = nextMinimumRating(m_filters.minRating);
    Q_EMIT filtersChanged();
    recompute();
}

bool SearchViewModel::loading() const {
    const AsyncValue<MediaItemList> &state = m_sources.catalogue->peek();
    // An existing value outranks both states, here and in error: while a catalogue is held, the
    // page shows neither loading nor a failure.
    return started() && !state.hasValue() && !state.hasError();
}

QString SearchViewModel::error() const {
    const AsyncValue<MediaItemList> &state = m_sources.catalogue->peek();
    return started() && state.hasError() && !state.hasValue() ? state.errorMessage() : QString();
}

// The computed flag holds back "no match" until a result is in, so empty models before the first
// run do not count as a failed search.
bool SearchViewModel::noMatch() const { return started() && m_computed && m_results.count() == 0 && m_hits.rowCount() == 0; }

SearchViewModel::Outcome SearchViewModel::compute(const MediaItemList &items, const AlternateTitlesById &alternates,
                                                  const QList<TmdbSearchHit> &tmdbHits, const EpgSnapshot &guide,
                                                  bool hasGuide, const SearchFilters &filters, const QString &query,
                                                  qint64 nowMs, const std::atomic<bool> *stop) {
    Outcome outcome;
    outcome.rows = SearchRanking::rank(items, alternates, tmdbHits, filters, query, stop);
    // A cancelled ranking returns an empty list, just like one without matches. The flag tells
    // them apart, so install does not clear the page for an abandoned run.
    if (stop && stop->load()) {
        outcome.cancelled = true;
        return outcome;
    }
    if (!hasGuide)
        return outcome;
    const QList<EpgSearchHit> found = guide.search(query, nowMs);
    if (found.isEmpty())
        return outcome;
    // The channel of each hit: the item "<source>|<channel>", else the first
    // item of that source whose guide id or stream id is the channel's. One
    // channel has many programmes: each of them gets it.
    QHash<QString, int> channelOf; // "<source>\n<channel>" -> its position in `channels`
    QList<std::pair<QString, QString>> channels;
    QList<int> hitChannel(found.size());
    // Gives each distinct channel a small position, shared by all its hits. Ten programmes on one
    // channel need a single lookup result, and the catalogue is then walked once instead of once
    // per hit.
    for (int h = 0; h < found.size(); ++h) {
        const QString key = found.at(h).sourceId + QLatin1Char('\n') + found.at(h).channelId;
        auto it = channelOf.constFind(key);
        if (it == channelOf.cend()) {
            it = channelOf.insert(key, int(channels.size()));
            channels.append({found.at(h).sourceId, found.at(h).channelId});
        }
        hitChannel[h] = it.value();
    }
    QHash<QString, int> byId;
    for (int c = 0; c < channels.size(); ++c)
        byId.insert(MediaItem::makeId(channels.at(c).first, channels.at(c).second, MediaKind::Live), c);
    // Both lists start with null items, one slot per channel position; a slot still null after the
    // walk means no such match.
    QList<MediaItem> exact(channels.size());
    QList<MediaItem> loose(channels.size());
    for (const MediaItem &item : items) {
        const auto direct = byId.constFind(item.id());
        if (direct != byId.cend())
            exact[direct.value()] = item;
        // An item can fill a slot through either id, and the first item to arrive keeps it. The
        // source is part of the key, so equal channel ids in two sources stay apart.
        for (const QString *channel : {&item.epgChannelId(), &item.streamId()}) {
            if (channel->isEmpty())
                continue;
            const auto it = channelOf.constFind(item.sourceId() + QLatin1Char('\n') + *channel);
            if (it != channelOf.cend() && loose.at(it.value()).isNull())
                loose[it.value()] = item;
        }
    }
    // A guide often files one programme under two of its channels ("bbc1.uk"
    // and "bbc1hd.uk") of which the catalogue has one. A hit without a
    // catalogue channel is left out when the same programme of its source
    // has a hit with one, and shown once otherwise.
    const auto programmeKey = [](const EpgSearchHit &hit) {
        // The channel is left out of the key, since the same programme filed under two channels
        // has to give the same key. Source, title, start and stop all have to agree.
        return hit.sourceId + QLatin1Char('\n') + hit.program.title() + QLatin1Char('\n') +
               QString::number(hit.program.startMs()) + QLatin1Char('\n') + QString::number(hit.program.stopMs());
    };
    // This pass has to finish before the next one filters, because a hit without a channel may
    // come ahead of its twin that has one.
    QList<MediaItem> channelOfHit(found.size());
    QSet<QString> withChannel;
    for (int h = 0; h < found.size(); ++h) {
        const int c = hitChannel.at(h);
        channelOfHit[h] = !exact.at(c).isNull() ? exact.at(c) : loose.at(c);
        if (!channelOfHit.at(h).isNull())
            withChannel.insert(programmeKey(found.at(h)));
    }
    QSet<QString> shownWithout;
    // If "bbc1.uk" has no item and "bbc1hd.uk" has one, only the second hit stays; if neither has
    // one, the first stays. Hits with a channel are all kept, and the guide's order is preserved.
    for (int h = 0; h < found.size(); ++h) {
        if (channelOfHit.at(h).isNull()) {
            const QString key = programmeKey(found.at(h));
            if (withChannel.contains(key) || shownWithout.contains(key))
                continue;
            shownWithout.insert(key);
        }
        outcome.hits.append({found.at(h), channelOfHit.at(h)});
    }
    return outcome;
}

void SearchViewModel::recompute() {
    // Raised even when there turns out to be nothing to search, so a worker still running for an
    // earlier request cannot fill the cleared models later.
    const quint64 generation = ++m_generation;
    if (m_stop)
        m_stop->store(true);
    m_stop.reset();
    const MediaItemList *items = started() ? m_sources.catalogue->state().valueOrNull() : nullptr;
    if (!items) {
        // Nothing to search: the start view, or the catalogue is not there.
        m_computed = false;
        m_results.setItems({}, {});
        m_hits.setHits({}, QDateTime());
        Q_EMIT resultsChanged();
        Q_EMIT stateChanged();
        return;
    }
    // Ranked rows are positions in exactly this list, so the same copy goes to the computation and
    // to install, even if the catalogue changes meanwhile.
    const MediaItemList list = *items;
    const AlternateTitlesById *known = m_sources.alternates ? m_sources.alternates->state().valueOrNull() : nullptr;
    // Alternate titles, like the TMDB hits below, are ignored while their provider reports an
    // error. The guide is used whenever it has a value.
    const AlternateTitlesById alternates = known && !m_sources.alternates->state().hasError() ? *known : AlternateTitlesById();
    QList<TmdbSearchHit> tmdbHits;
    if (m_tmdb) {
        const QList<TmdbSearchHit> *value = m_tmdb->state().valueOrNull();
        if (value && !m_tmdb->state().hasError())
            tmdbHits = *value;
    }
    const EpgSnapshot *guide = m_sources.guide ? m_sources.guide->state().valueOrNull() : nullptr;
    const EpgSnapshot snapshot = guide ? *guide : EpgSnapshot::empty();
    const bool hasGuide = guide != nullptr;
    const SearchFilters filters = m_filters;
    const QString query = m_query.trimmed();
    const qint64 nowMs = appClock().nowMs();
    // Each run gets a flag of its own. Setting a shared one back to false could revive the run
    // that was just told to stop.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;
    // Captures copies and the flag but not this object, so the work can safely finish after the
    // page is gone.
    auto work = [list, alternates, tmdbHits, snapshot, hasGuide, filters, query, nowMs, stop] {
        return compute(list, alternates, tmdbHits, snapshot, hasGuide, filters, query, nowMs, stop.get());
    };
    // With 4999 items the result is installed before this call returns; with 5000 it arrives later
    // through the event loop. Only the catalogue's size decides, not the guide's.
    if (list.size() < kWorkerFrom) {
        install(list, work(), nowMs);
        return;
    }
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, list, nowMs] {
        // Deletion is deferred because the watcher is still emitting this signal. It comes before
        // the generation check so that overtaken watchers are released too.
        watcher->deleteLater();
        if (generation != m_generation)
            return; // a newer query, filter or list overtook it
        install(list, watcher->result(), nowMs);
    });
    watcher->setFuture(QtConcurrent::run(work));
}

void SearchViewModel::install(const MediaItemList &items, Outcome outcome, qint64 nowMs) {
    // Leaves the models as they are, so the previous results stay visible until a complete run
    // replaces them.
    if (outcome.cancelled)
        return;
    m_computed = true;
    m_results.setItems(items, std::move(outcome.rows));
    // Uses the time taken when the run began, the same one the guide was searched with, so live
    // marks and time texts agree with the hits.
    m_hits.setHits(std::move(outcome.hits), QDateTime::fromMSecsSinceEpoch(nowMs));
    Q_EMIT resultsChanged();
    Q_EMIT stateChanged();
}

void SearchViewModel::activate(int row) {
    const MediaItem item = m_results.itemAt(row);
    if (item.isNull())
        return;
    if (item.kind() == MediaKind::Live) {
        openPlayer(activeRouter(), PlayerLocation::live(item));
        return;
    }
    // A kind other than live or series opens as a movie.
    activeRouter().pushLocationOnce(vodDetailLocation(item.kind() == MediaKind::Series ? VodKind::Series : VodKind::Movie,
                                                      item.sourceId(), item.streamId()));
}

void SearchViewModel::openHit(int row) {
    // The row comes from QML and is checked first, since reading the list outside its range is not
    // allowed.
    if (row < 0 || row >= m_hits.rowCount())
        return;
    const MediaItem channel = m_hits.hits().at(row).channel;
    if (channel.isNull())
        return;
    openPlayer(activeRouter(), PlayerLocation::live(channel));
}

} // namespace morvet
