/*
 * Turns the source list, the running loads, the last-loaded times and the catalogue into finished
 * tile rows, and runs the refresh and delete of a tile. Provider signals first update the state
 * held here (the shown sources, their time providers, the counts), then rebuild() makes every row
 * anew from it and hands them to the tile model. Tile buttons come back as signals of that model
 * and start detached coroutines, which hold the page weakly and clear their mark on the tile when
 * they end. Item counting runs on a worker thread, and a run number drops results overtaken by a
 * newer count.
 */
#include "features/sources/sources_list_view_model.h"

#include "core/config/app_config.h"
#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/utils/format.h"
#include "core/utils/log.h"
#include "core/utils/redact.h"
#include "features/sources/source_providers.h"
#include "shared/widgets/notices/error_reporter.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace morvet {

namespace {

const Clock &clock() { return appClock(); }

Scheduler &scheduler() { return appScheduler(); }

QString kindLabel(SourceKind kind) {
    switch (kind) {
    case SourceKind::Xtream:
        return QStringLiteral("Xtream"); // verbatim
    case SourceKind::M3u:
        return QStringLiteral("M3U"); // verbatim
    case SourceKind::Direct:
        return morvet::tr(QStringLiteral("sources.kindDirect"));
    }
    // The switch has no default, so a compiler with switch warnings on can point out a kind left
    // without a label.
    return {};
}

// Goes by the object's actual type, not by kind(), because the address has a different accessor in
// each. Addresses pass through redact() before they reach the tile; a type not tested here gives
// an empty text.
QString detailOf(const IptvSource &source) {
    if (const auto *x = dynamic_cast<const XtreamSource *>(&source))
        return redact(x->url()) + QStringLiteral(" • ") + x->username();
    if (const auto *m = dynamic_cast<const M3uSource *>(&source))
        return redact(m->urlOrPath());
    if (const auto *d = dynamic_cast<const DirectUrlSource *>(&source))
        return redact(d->url());
    return {};
}

QString countsText(const SourcesListViewModel::KindCounts &counts) {
    // Counted and found to be nothing, which gets a text of its own; rowOf() leaves the field
    // empty while the counts are not known.
    if (counts.live == 0 && counts.movies == 0 && counts.series == 0)
        return morvet::tr(QStringLiteral("sources.noItems"));
    const LocaleFormat format = LocaleFormat::current();
    QStringList parts;
    const auto part = [&](int n, const char *key) {
        // Kinds without items are left out: 12 live, 0 movies and 3 series give two parts and one
        // separator.
        if (n > 0)
            parts << morvet::tr(QString::fromLatin1(key)) + QLatin1Char(' ') + format.integer(n);
    };
    part(counts.live, trKey("nav.live"));
    part(counts.movies, trKey("nav.movies"));
    part(counts.series, trKey("nav.series"));
    return parts.join(QStringLiteral("  ·  "));
}

void logLine(const QString &text) {
    log::raw(QLatin1Char('[') + AppConfig::instance().appName + QStringLiteral("] ") + text);
}

} // namespace

// The tile actions that outlive a call: a refresh or a delete may end after
// the page has gone, and then drops its result.
class SourceTileActions {
public:
    // Both parameters are taken by value, so the coroutine keeps its own copies while it is
    // suspended. The page can be destroyed during the wait, so it is tested again before each use.
    static QCoro::Task<> refresh(QPointer<SourcesListViewModel> page, IptvSourcePtr source) {
        const qint64 started = clock().nowMs();
        try {
            auto refreshing = sourcesProvider().refreshSource(source);
            co_await refreshing;
            // refreshSource also returns normally when the source was deleted during the load; the
            // lookup keeps a success notice from appearing for a source that has left the page.
            if (page && page->shownSource(source->id()))
                page->m_notice.show(SourcesListViewModel::refreshedNotice(source->name(), clock().nowMs() - started),
                                    PageNotice::Kind::Success, SourcesListViewModel::kRefreshedMs);
        } catch (...) {
            logLine(QStringLiteral("refresh tile error: ") + currentExceptionText() + QLatin1Char('\n'));
            const SourceFailure failure = SourceFailure::of(std::current_exception());
            if (page && page->shownSource(source->id()))
                page->m_notice.show(morvet::tr(QStringLiteral("sources.refreshFailed"),
                                               {{QStringLiteral("reason"), failure.text()}}),
                                    PageNotice::Kind::Error, SourcesListViewModel::kRefreshFailedMs);
        }
        // Reached after success and failure alike. If the id stayed in m_refreshing, the tile
        // would show as refreshing and refuse further refreshes and deletes as long as the page
        // lives.
        if (page) {
            page->m_refreshing.remove(source->id());
            page->rebuild();
        }
    }

    static QCoro::Task<> remove(QPointer<SourcesListViewModel> page, IptvSourcePtr source) {
        try {
            auto removing = sourcesProvider().removeSource(source->id());
            co_await removing;
            // The source left the list before its rows went, so its tile is
            // gone by now and there is nothing to tell.
            if (page && page->shownSource(source->id()))
                page->m_notice.show(morvet::tr(QStringLiteral("sources.removed"), {{QStringLiteral("name"), source->name()}}),
                                    PageNotice::Kind::Success, SourcesListViewModel::kRemovedMs);
        } catch (...) {
            const QString error = redact(currentExceptionText());
            // A failed delete puts the remembered list back before it throws, so the source can be
            // found again and the reason shown.
            if (page && page->shownSource(source->id()))
                page->m_notice.show(morvet::tr(QStringLiteral("sources.deleteFailed"), {{QStringLiteral("reason"), error}}),
                                    PageNotice::Kind::Error, SourcesListViewModel::kDeleteFailedMs);
        }
        if (page) {
            page->m_deleting.remove(source->id());
            page->rebuild();
        }
    }

    // Counts on a thread of the global pool, which gets the list moved into it, so a large
    // catalogue does not block the page.
    static QCoro::Task<> count(QPointer<SourcesListViewModel> page, MediaItemList items, quint64 run) {
        QFuture<SourcesListViewModel::CountsBySource> counting =
            QtConcurrent::run(&SourcesListViewModel::countBySource, std::move(items));
        SourcesListViewModel::CountsBySource counts = co_await counting;
        // Counts may finish out of order: if run 2 has started when run 1 ends, m_countsRun is 2
        // and the result of run 1 is dropped.
        if (!page || page->m_countsRun != run)
            co_return;
        page->m_counts = std::move(counts);
        page->rebuild();
    }
};

SourcesListViewModel::SourcesListViewModel(QObject *parent) : QObject(parent), m_notice(scheduler()) {
    SourcesNotifier &sources = sourcesProvider();
    connect(&sources, &ProviderBase::changed, this, [this] {
        followSources();
        rebuild();
    });
    // A new source shows up in the loads while its first load runs, so the shown list has to be
    // merged again here too, not just the rows.
    connect(&sources.loads(), &SourceLoads::changed, this, [this] {
        followSources();
        rebuild();
    });
    connect(&sources.loads(), &SourceLoads::firstLoadFailed, this, [this] { reportFirstLoadFailures(); });
    // Rows hold texts already translated and formatted, so a change of language needs them made
    // again.
    connect(&localeProvider(), &LocaleNotifier::changed, this, [this] { rebuild(); });
    connect(&m_tiles, &SourceTileModel::refreshRequested, this, &SourcesListViewModel::refresh);
    connect(&m_tiles, &SourceTileModel::removeRequested, this, &SourcesListViewModel::askDelete);

    m_library = libraryItemsProvider(LibraryItemsArgs{});
    connect(m_library.get(), &ProviderBase::changed, this, [this] { followLibrary(); });

    // The connections report only later changes, so the present state is taken once by hand.
    // followSources() comes before rebuild(), which reads what it fills in; the last call picks up
    // first loads that failed before this page existed.
    followSources();
    followLibrary();
    rebuild();
    reportFirstLoadFailures();
}

// Running actions need no cancelling here: they hold a QPointer, find it null and drop their
// result.
SourcesListViewModel::~SourcesListViewModel() = default;

// True only while there is nothing to show: a reload that still has the old list does not count,
// nor does a first read of the list while a source being added already has a tile.
bool SourcesListViewModel::loading() const {
    const AsyncValue<QList<IptvSourcePtr>> &state = sourcesProvider().state();
    return state.isLoading() && !state.hasValue() && m_shown.isEmpty();
}

// A failed reload that still has an earlier list reports nothing here, so the tiles stay; the text
// appears only when there is no list at all.
QString SourcesListViewModel::error() const {
    const AsyncValue<QList<IptvSourcePtr>> &state = sourcesProvider().state();
    if (!state.hasError() || state.hasValue())
        return {};
    return morvet::tr(QStringLiteral("common.error")) + QStringLiteral(": ") + redact(state.errorMessage());
}

bool SourcesListViewModel::empty() const { return !loading() && error().isEmpty() && m_shown.isEmpty(); }

// Looks the source up at each read, so the text is empty once the source asked about is no longer
// shown.
QString SourcesListViewModel::deleteQuestion() const {
    const IptvSourcePtr source = shownSource(m_deleteId);
    if (!source)
        return {};
    return morvet::tr(QStringLiteral("sources.deleteQuestion"), {{QStringLiteral("name"), source->name()}});
}

void SourcesListViewModel::refresh(const QString &sourceId) {
    const IptvSourcePtr source = shownSource(sourceId);
    if (!source || m_refreshing.contains(sourceId) || m_deleting.contains(sourceId))
        return;
    // Marked before the coroutine starts: one that ended without waiting would otherwise clear the
    // mark first, and this insert would then leave it set for good.
    m_refreshing.insert(sourceId);
    rebuild();
    runDetached(SourceTileActions::refresh(QPointer<SourcesListViewModel>(this), source));
}

void SourcesListViewModel::askDelete(const QString &sourceId) {
    if (!shownSource(sourceId) || m_refreshing.contains(sourceId) || m_deleting.contains(sourceId))
        return;
    m_deleteId = sourceId;
    Q_EMIT deleteQuestionChanged();
}

void SourcesListViewModel::answerDelete(bool yes) {
    // Takes the id and closes the question in one step, whatever the answer.
    const IptvSourcePtr source = shownSource(std::exchange(m_deleteId, QString()));
    Q_EMIT deleteQuestionChanged();
    // The source may have left the list while the question stood open. A refresh begun in that
    // time does not hold the delete back; refreshSource copes with a source deleted while it
    // loads.
    if (!yes || !source || m_deleting.contains(source->id()))
        return;
    m_deleting.insert(source->id());
    rebuild();
    runDetached(SourceTileActions::remove(QPointer<SourcesListViewModel>(this), source));
}

QString SourcesListViewModel::refreshedNotice(const QString &name, qint64 elapsedMs) {
    // An end before the start counts as 0. The integer division does the cutting: 3456 ms / 100 =
    // 34 tenths, shown as 3.4.
    const qint64 ms = std::max<qint64>(0, elapsedMs);
    // Tenths of a second, cut rather than rounded.
    return morvet::tr(QStringLiteral("sources.refreshed"),
                      {{QStringLiteral("name"), name},
                       {QStringLiteral("seconds"), LocaleFormat::current().decimal(double(ms / 100) / 10.0, 1)}});
}

// Runs on a worker thread through SourceTileActions::count, so it must stay static and touch no
// state of the page.
SourcesListViewModel::CountsBySource SourcesListViewModel::countBySource(const MediaItemList &items) {
    CountsBySource counts;
    KindCounts *current = nullptr;
    QString currentId;
    for (const MediaItem &item : items) {
        // Looks up the hash only when the source changes from one item to the next: A, A, B, A
        // takes three lookups and fills two entries. An insertion may move the entries, so the
        // pointer is fetched anew after each one and never kept across it.
        if (!current || item.sourceId() != currentId) {
            currentId = item.sourceId();
            current = &counts[currentId];
        }
        switch (item.kind()) {
        case MediaKind::Live:
            ++current->live;
            break;
        case MediaKind::Movie:
            ++current->movies;
            break;
        case MediaKind::Series:
            ++current->series;
            break;
        }
    }
    return counts;
}

// Merges the stored list with the sources still being added into m_shown, then brings the
// last-loaded providers in line with it. It does not touch the rows, so callers follow it with
// rebuild().
void SourcesListViewModel::followSources() {
    SourcesNotifier &sources = sourcesProvider();
    QList<IptvSourcePtr> shown;
    if (const QList<IptvSourcePtr> *list = sources.state().valueOrNull())
        shown = *list;
    for (const IptvSourcePtr &added : sources.loads().adding()) {
        // A list read again during a first load can already contain the source being added;
        // without this test it would get two tiles.
        const bool listed = std::any_of(shown.cbegin(), shown.cend(),
                                        [&added](const IptvSourcePtr &s) { return s->id() == added->id(); });
        if (!listed)
            shown.append(added);
    }
    // Puts the appended sources in their place by creation time; being stable, it keeps listed
    // sources ahead of added ones with the same time.
    std::stable_sort(shown.begin(), shown.end(), [](const IptvSourcePtr &a, const IptvSourcePtr &b) {
        return a->createdAt() < b->createdAt();
    });
    m_shown = shown;

    // The last-loaded time of each source shown, and only of those.
    QHash<QString, std::shared_ptr<AsyncProvider<std::optional<QDateTime>>>> updated;
    for (const IptvSourcePtr &source : std::as_const(m_shown)) {
        auto provider = m_updated.value(source->id());
        // A provider already held keeps its connection; connecting it again would rebuild the rows
        // twice for each change.
        if (!provider) {
            provider = sourceLastUpdatedProvider(source->id());
            connect(provider.get(), &ProviderBase::changed, this, [this] { rebuild(); });
        }
        updated.insert(source->id(), provider);
    }
    // Must run before m_updated is replaced, while the old entries can still be reached. These
    // providers are shared and may live on elsewhere, and would go on triggering rebuilds for
    // sources no longer shown.
    for (auto it = m_updated.cbegin(); it != m_updated.cend(); ++it) {
        if (!updated.contains(it.key()))
            disconnect(it.value().get(), nullptr, this, nullptr);
    }
    m_updated = std::move(updated);

    // A load that ended (a new source's first one among them) changed the
    // time it was last loaded: read it again.
    QSet<QString> loading;
    // Compares with the previous look: with A in m_loading and no longer loading now, its time is
    // invalidated once, and the next look finds A in neither set. Each shown id got its entry in
    // m_updated above, so the lookup there is not null.
    for (const IptvSourcePtr &source : std::as_const(m_shown)) {
        const QString &id = source->id();
        if (sources.loads().isLoading(id))
            loading.insert(id);
        else if (m_loading.contains(id))
            m_updated.value(id)->invalidate();
    }
    m_loading = std::move(loading);
    Q_EMIT stateChanged();
}

void SourcesListViewModel::followLibrary() {
    const AsyncValue<MediaItemList> &state = m_library->state();
    if (!state.hasData())
        return; // the counts shown stay until the new catalogue is read
    // Raising the run number before the count starts makes the results of all earlier runs stale.
    runDetached(SourceTileActions::count(QPointer<SourcesListViewModel>(this), *state.valueOrNull(), ++m_countsRun));
}

void SourcesListViewModel::reportFirstLoadFailures() {
    const QList<SourceLoads::FailedFirstLoad> failed = sourcesProvider().loads().takeUnreported();
    if (failed.isEmpty())
        return;
    // One notice however many first loads failed: the last one is named. The tiles read their
    // failures from the loads on their own.
    const SourceLoads::FailedFirstLoad &last = failed.last();
    m_notice.show(morvet::tr(QStringLiteral("sources.firstLoadFailed"),
                     {{QStringLiteral("name"), last.name}, {QStringLiteral("reason"), last.failure.reason()}}),
                  PageNotice::Kind::Error, kFirstLoadFailedMs);
}

// Null when the id has no tile. The actions use this both to refuse unknown ids and, after a wait,
// to see whether the source is still on the page.
IptvSourcePtr SourcesListViewModel::shownSource(const QString &id) const {
    for (const IptvSourcePtr &source : m_shown) {
        if (source->id() == id)
            return source;
    }
    return nullptr;
}

SourceTileModel::Row SourcesListViewModel::rowOf(const IptvSource &source) const {
    const SourceLoads &loads = sourcesProvider().loads();
    const QString &id = source.id();
    SourceTileModel::Row row;
    row.sourceId = id;
    row.name = source.name();
    row.kindLabel = kindLabel(source.kind());
    row.detail = detailOf(source);

    // Stays empty both while the time is not read yet and when the source has none; either way the
    // tile says it was never updated.
    std::optional<QDateTime> updated;
    if (const auto provider = m_updated.value(id)) {
        if (const std::optional<QDateTime> *value = provider->state().valueOrNull())
            updated = *value;
    }
    row.updated = updated ? morvet::tr(QStringLiteral("sources.lastUpdated"),
                               {{QStringLiteral("date"), formatLocalDateTime(*updated)}})
                          : morvet::tr(QStringLiteral("sources.lastUpdatedNever"));
    // Only a first load counts: a source being added, or one without a last-loaded time. A source
    // loaded before that loads again has a time and is not being added, so this stays false.
    row.loading = loads.isLoading(id) && (loads.isAdding(id) || !updated);
    // Shown only when the catalogue has been counted and the source has finished a load. A source
    // missing from the counts then reads as three zeros and gets the text for no items.
    if (m_counts && updated && !row.loading)
        row.counts = countsText(m_counts->value(id));
    if (const std::optional<SourceFailure> failure = loads.failure(id)) {
        row.failure = morvet::tr(QStringLiteral("sources.lastLoadFailed"), {{QStringLiteral("reason"), failure->reason()}});
        row.failureDetail = failure->detail;
    }
    if (const QList<MediaKind> unread = loads.unreadCategories(id); !unread.isEmpty()) {
        QStringList kinds;
        for (const MediaKind kind : unread) {
            // Any kind other than live or movie is named as series here.
            kinds << morvet::tr(QString::fromLatin1(kind == MediaKind::Live    ? trKey("nav.live")
                                                    : kind == MediaKind::Movie ? trKey("nav.movies")
                                                                               : trKey("nav.series")));
        }
        row.warning = morvet::tr(QStringLiteral("sources.categoriesUnread"),
                                 {{QStringLiteral("kinds"), kinds.join(QStringLiteral(" · "))}});
    }
    // Kept apart from the load failure above, so a tile can show both at once.
    if (const std::optional<SourceFailure> failure = loads.guideFailure(id)) {
        row.guideFailure = morvet::tr(QStringLiteral("sources.guideFailed"), {{QStringLiteral("reason"), failure->reason()}});
        row.guideFailureDetail = failure->detail;
    }
    // These two flags reflect actions started from this page; a refresh started elsewhere does not
    // set them.
    row.refreshing = m_refreshing.contains(id);
    row.deleting = m_deleting.contains(id);
    return row;
}

// Call this after changing anything rowOf() reads, since no row is updated singly. The closing
// signal also makes QML read loading, error and empty again.
void SourcesListViewModel::rebuild() {
    QList<SourceTileModel::Row> rows;
    rows.reserve(m_shown.size());
    for (const IptvSourcePtr &source : std::as_const(m_shown))
        rows.append(rowOf(*source));
    m_tiles.setRows(std::move(rows));
    Q_EMIT stateChanged();
}

} // namespace morvet
