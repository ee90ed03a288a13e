/*
 * Resolves location strings against a fixed route table and keeps the open pages as one stack,
 * whose entries carry a key that is never reused for another page. go(), push(), pop() and
 * replace() edit m_stack first, then call stackWasChanged(), which splits it into the shell and
 * overlay models and announces the change. A push also leaves a Waiter in m_waiters under its
 * entry's key; whichever operation removes that entry calls finish() with the key, and this
 * resumes the coroutine that pushed it.
 */
#include "core/router/router.h"

#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"
#include "core/state/next_signal.h"

#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace morvet {

// Completes one push when its page leaves the stack.
class Router::Waiter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done(QVariant result);
};

namespace {

// Plus signs must become spaces before percent-decoding, so that an encoded plus survives: with
// plusIsSpace, "a+b%2Bc" gives "a b+c". Path segments pass false and keep a literal plus.
QString decodeComponent(const QString &text, bool plusIsSpace) {
    QByteArray bytes = text.toUtf8();
    if (plusIsSpace)
        bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

// Only the empty part before the leading slash is dropped. "/home" gives one segment, but "/home/"
// gives two, the last one empty, and so does not match the "/home" pattern.
QStringList segmentsOf(const QString &path) {
    QStringList parts = path.split(QLatin1Char('/'));
    if (!parts.isEmpty() && parts.first().isEmpty())
        parts.removeFirst();
    return parts;
}

// A function-local static is built on first use, so a reader can be registered during static
// initialization, whatever order the source files are initialized in.
QHash<QString, RouteExtraReader> &extraReaders() {
    static QHash<QString, RouteExtraReader> readers;
    return readers;
}

bool isSet(const QVariant &extra) { return extra.isValid() && !extra.isNull(); }

} // namespace

// The stack starts with one page, and pop() refuses to remove the last one, so there is normally a
// current location from construction on.
Router::Router(NavThrottle &throttle, QObject *parent) : QObject(parent), m_throttle(throttle) {
    m_stack.append(makeEntry(kStartLocation, {}));
    stackWasChanged();
}

Router::~Router() = default;

// match() takes the first row that fits, so order matters when two patterns can fit the same path.
// go() uses a parent pattern directly as a location, which is why a parent must have no ":"
// parameter. The list is static, so pointers returned by route() stay valid.
const QList<RouteDef> &Router::routes() {
    // A screen that lands names its page file here.
    static const QList<RouteDef> table = {
        {.pattern = "/home", .name = "home", .page = "features/home/HomePage.qml", .labelKey = trKey("nav.home"), .navItem = "home"},
        {.pattern = "/live", .name = "live", .page = "features/live_tv/LiveTvPage.qml", .labelKey = trKey("nav.live"), .navItem = "live"},
        {.pattern = "/movies", .name = "movies", .page = "features/vod/VodBrowsePage.qml", .labelKey = trKey("nav.movies"), .navItem = "movies"},
        {.pattern = "/series", .name = "series", .page = "features/vod/VodBrowsePage.qml", .labelKey = trKey("nav.series"), .navItem = "series"},
        {.pattern = "/library", .name = "library", .page = "features/library/LibraryPage.qml", .labelKey = trKey("nav.favorites"), .navItem = "library"},
        {.pattern = "/continue", .name = "continue", .page = "features/library/ContinueWatchingPage.qml", .labelKey = trKey("nav.continueWatching"), .navItem = "continue"},
        {.pattern = "/history", .name = "history", .page = "features/library/WatchHistoryPage.qml", .labelKey = trKey("nav.history"), .navItem = "history"},
        {.pattern = "/ratings", .name = "ratings", .page = "features/library/MyRatingsPage.qml", .labelKey = trKey("nav.myRatings"), .navItem = "ratings"},
        {.pattern = "/watchlists", .name = "watchlists", .page = "features/library/WatchlistsPage.qml", .labelKey = trKey("nav.watchlists"), .navItem = "watchlists"},
        {.pattern = "/watchlists/:id", .name = "watchlist-detail", .parent = "/watchlists", .page = "features/library/WatchlistDetailPage.qml", .navItem = "watchlists"},
        {.pattern = "/sources", .name = "sources", .page = "features/sources/SourcesListPage.qml", .navItem = "settings"},
        {.pattern = "/sources/add", .name = "sources-add", .parent = "/sources", .page = "features/sources/AddSourcePage.qml", .navItem = "settings"},
        {.pattern = "/sources/subtitle-style", .name = "subtitle-style", .parent = "/sources", .page = "features/player/subtitles/SubtitleStylePage.qml", .navItem = "settings"},
        {.pattern = "/search", .name = "search", .page = "features/search/SearchPage.qml", .labelKey = trKey("nav.search"), .navItem = "search"},
        {.pattern = "/settings", .name = "settings", .page = "features/settings/SettingsPage.qml", .labelKey = trKey("nav.settings"), .navItem = "settings"},
        {.pattern = "/profile",
         .name = "profile",
         .page = "features/profile/ProfilePage.qml",
         .labelKey = trKey("nav.profile"),
         .navItem = "profile"},
        {.pattern = "/movie/:sourceId/:id", .name = "movie-detail", .page = "features/vod/MovieDetailPage.qml", .navItem = "movies"},
        {.pattern = "/series/:sourceId/:id", .name = "series-detail", .page = "features/series/SeriesDetailPage.qml", .navItem = "series"},
        {.pattern = "/person/:name", .name = "person-detail", .page = "features/tmdb/PersonDetailPage.qml", .navItem = "movies"},
        {.pattern = "/tag/:tagType/:tag", .name = "tag-browse", .page = "features/recommendations/TagBrowsePage.qml", .navItem = "movies"},
        {.pattern = "/player", .name = "player", .inShell = false, .page = "shared/widgets/shell/PlayerRoutePage.qml"},
    };
    return table;
}

const RouteDef *Router::route(const QString &name) {
    for (const RouteDef &route : routes()) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

void Router::setExtraReader(const QString &routeName, RouteExtraReader reader) {
    extraReaders().insert(routeName, std::move(reader));
}

// Percent-encoded text is plain ASCII, so the Latin-1 conversion loses nothing. "a/b?c" becomes
// "a%2Fb%3Fc".
QString Router::segment(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString Router::location(const QString &routeName, const QMap<QString, QString> &params,
                         const QList<std::pair<QString, QString>> &query) {
    const RouteDef *def = route(routeName);
    if (!def)
        return {};
    QString out;
    // Walks the pattern and replaces each ":" part by its encoded parameter: "watchlist-detail"
    // with id "a/b" gives "/watchlists/a%2Fb", still two segments for match().
    for (const QString &part : segmentsOf(def->pattern)) {
        QString text = part;
        if (part.startsWith(QLatin1Char(':'))) {
            const auto it = params.constFind(part.mid(1));
            // An empty value is refused like a missing one, because match() does not accept an
            // empty segment for a parameter.
            if (it == params.constEnd() || it->isEmpty())
                return {};
            text = segment(*it);
        }
        out += QLatin1Char('/') + text;
    }
    for (qsizetype i = 0; i < query.size(); ++i) {
        out += QLatin1Char(i == 0 ? '?' : '&');
        out += segment(query.at(i).first) + QLatin1Char('=') + segment(query.at(i).second);
    }
    return out;
}

std::optional<RouteMatch> Router::match(const QString &location) {
    QString rest = location;
    // The fragment is cut before the query is looked for, so a question mark after "#" never
    // starts a query.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    QString path = rest;
    QString queryText;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        path = rest.left(question);
        queryText = rest.mid(question + 1);
    }
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // The path is split while still encoded. Decoding first would turn "%2F" into a slash and
    // change the number of segments.
    const QStringList parts = segmentsOf(path);

    for (const RouteDef &route : routes()) {
        const QStringList wanted = segmentsOf(route.pattern);
        if (wanted.size() != parts.size())
            continue;
        QMap<QString, QString> params;
        bool ok = true;
        for (qsizetype i = 0; i < wanted.size() && ok; ++i) {
            // A parameter takes any non-empty segment and is stored decoded, whereas a fixed part
            // is compared as written, case and encoding included. "/watchlists/7" against
            // "/watchlists/:id" gives id = "7".
            if (wanted[i].startsWith(QLatin1Char(':'))) {
                if (parts[i].isEmpty())
                    ok = false;
                else
                    params.insert(wanted[i].mid(1), decodeComponent(parts[i], false));
            } else {
                ok = wanted[i] == parts[i];
            }
        }
        if (!ok)
            continue;
        RouteMatch found;
        found.name = route.name;
        found.pattern = route.pattern;
        found.path = path;
        found.params = std::move(params);
        found.inShell = route.inShell;
        if (!queryText.isEmpty()) {
            for (const QString &pair : queryText.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
                const qsizetype eq = pair.indexOf(QLatin1Char('='));
                const QString key = decodeComponent(eq < 0 ? pair : pair.left(eq), true);
                const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1), true);
                // The first value of a repeated key wins: "a=1&a=2" gives a = "1". A key without
                // "=" is stored with an empty value, so queryParam() still finds it.
                if (!found.query.contains(key))
                    found.query.insert(key, value);
            }
        }
        return found;
    }
    return std::nullopt;
}

// Always yields an entry, even for an unknown location or a refused extra: the reason goes into
// error and the page takes its place on the stack all the same. Each call uses up a key.
RouteEntry Router::makeEntry(const QString &location, const QVariant &extra) {
    RouteEntry entry;
    entry.key = m_nextKey++;
    entry.location = location;
    entry.match = match(location);
    entry.extra = extra;
    if (!entry.match) {
        entry.error = QStringLiteral("no route for ") + location;
    } else if (isSet(extra)) {
        const auto reader = extraReaders().constFind(entry.match->name);
        if (reader != extraReaders().constEnd() && reader->check)
            entry.error = reader->check(extra);
    }
    return entry;
}

// take() removes the waiter from the map, so a push is answered at most once. Entries made by
// go(), replace() or the constructor have no waiter, and the call then does nothing.
void Router::finish(int key, const QVariant &result) {
    QPointer<Waiter> waiter = m_waiters.take(key);
    if (!waiter)
        return;
    // Resume the pusher from the event loop, never from inside go()/pop().
    QTimer::singleShot(0, waiter.data(), [waiter, result] {
        if (!waiter)
            return;
        Q_EMIT waiter->done(result);
        waiter->deleteLater();
    });
}

void Router::go(const QString &location, const QVariant &extra) {
    QList<RouteEntry> next;
    RouteEntry leaf = makeEntry(location, extra);
    if (leaf.match) {
        for (const RouteDef &route : routes()) {
            // The parent goes below the leaf: "/sources/add" leaves the stack "/sources",
            // "/sources/add", so pop() leads to the list. The parent entry gets no extra.
            if (route.pattern == leaf.match->pattern && !route.parent.isEmpty())
                next.append(makeEntry(route.parent, {}));
        }
    }
    next.append(std::move(leaf));
    const QList<RouteEntry> old = std::exchange(m_stack, std::move(next));
    // Every page of the old stack is gone by now, so each pending push completes with an invalid
    // value. The new entries have fresh keys, even for an unchanged location, and both models
    // rebuild their rows.
    for (const RouteEntry &entry : old)
        finish(entry.key, QVariant());
    stackWasChanged();
}

// The parameters are taken by value because the coroutine can outlive the caller's strings. A
// QCoro task starts at once, so the page is on the stack when the call returns, which
// pushLocation() relies on when it drops the task.
QCoro::Task<QVariant> Router::push(QString location, QVariant extra) {
    RouteEntry entry = makeEntry(location, extra);
    const int key = entry.key;
    auto *waiter = new Waiter(this);
    // Registered before the stack change is announced, so that a handler which pops the page at
    // once still finds the waiter. finish() only posts the answer, which leaves time for the
    // connections below.
    m_waiters.insert(key, waiter);
    m_stack.append(std::move(entry));
    stackWasChanged();
    // The page's result, or nothing when the page goes without one (the
    // router's end takes its waiters with it).
    const auto result = std::make_shared<QVariant>();
    // Connected ahead of nextSignal(), since Qt calls slots in connection order: the value is
    // stored before a later connection can resume the coroutine.
    connect(waiter, &Waiter::done, waiter, [result](const QVariant &value) { *result = value; });
    auto answered = nextSignal(waiter, &Waiter::done);
    co_await answered;
    co_return *result;
}

QCoro::Task<QVariant> Router::pushOnce(QString location, QVariant extra) {
    // A refused push gives the same invalid value as a page closed without a result, so the caller
    // cannot tell them apart. pushLocationOnce() reports the refusal as false.
    if (!m_throttle.allow())
        co_return QVariant();
    auto pushing = push(std::move(location), std::move(extra));
    co_return co_await pushing;
}

void Router::pushLocation(const QString &location, const QVariant &extra) { push(location, extra); }

bool Router::pushLocationOnce(const QString &location, const QVariant &extra) {
    if (!m_throttle.allow())
        return false;
    push(location, extra);
    return true;
}

void Router::pop(const QVariant &result) {
    if (m_stack.size() <= 1)
        return; // the last page stays
    const RouteEntry top = m_stack.takeLast();
    finish(top.key, result);
    stackWasChanged();
}

void Router::replace(const QString &location, const QVariant &extra) {
    if (m_stack.isEmpty()) {
        go(location, extra);
        return;
    }
    const RouteEntry top = m_stack.takeLast();
    // The new entry has its own key, so the models swap the top row even when the location is the
    // same, and the view gets a new page.
    m_stack.append(makeEntry(location, extra));
    finish(top.key, QVariant());
    stackWasChanged();
}

bool Router::overlayOnTop() const {
    return !m_stack.isEmpty() && m_stack.last().match && !m_stack.last().match->inShell;
}

QString Router::location() const { return m_stack.isEmpty() ? QString() : m_stack.last().location; }

// Splits the one stack in order: "/home", "/player", "/person/x" gives a shell side of "/home",
// "/person/x" and an overlay side of "/player". Pages without a match go to the shell. Both models
// are filled before stackChanged(), so its handlers see them in step; a handler of the shell
// model's own signals runs while the overlay model still has its old rows.
void Router::stackWasChanged() {
    QList<QVariantMap> shell;
    QList<QVariantMap> overlay;
    for (const RouteEntry &entry : std::as_const(m_stack))
        (!entry.match || entry.match->inShell ? shell : overlay).append(describe(entry));
    m_shellStack.setPages(std::move(shell));
    m_overlayStack.setPages(std::move(overlay));
    Q_EMIT stackChanged();
}

QVariantMap Router::describe(const RouteEntry &entry) {
    QVariantMap page;
    page.insert(QStringLiteral("key"), entry.key);
    page.insert(QStringLiteral("location"), entry.location);
    page.insert(QStringLiteral("error"), entry.error);
    page.insert(QStringLiteral("found"), entry.match.has_value());
    page.insert(QStringLiteral("hasExtra"), isSet(entry.extra));
    page.insert(QStringLiteral("extra"), entry.extra);
    if (!entry.match)
        return page;
    page.insert(QStringLiteral("name"), entry.match->name);
    page.insert(QStringLiteral("path"), entry.match->path);
    QVariantMap params;
    for (auto it = entry.match->params.begin(); it != entry.match->params.end(); ++it)
        params.insert(it.key(), it.value());
    QVariantMap query;
    for (auto it = entry.match->query.begin(); it != entry.match->query.end(); ++it)
        query.insert(it.key(), it.value());
    page.insert(QStringLiteral("params"), params);
    page.insert(QStringLiteral("query"), query);
    // "name = value" lines for the pages that list what they were opened with.
    QStringList arguments;
    // A path parameter gives a line such as "id = 7" and a query one "?sort = name". Both groups
    // come in key order, as QMap iterates sorted.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        arguments.append(it.key() + QStringLiteral(" = ") + it.value().toString());
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        arguments.append(QLatin1Char('?') + it.key() + QStringLiteral(" = ") + it.value().toString());
    page.insert(QStringLiteral("arguments"), arguments);
    if (const RouteDef *route = Router::route(entry.match->name)) {
        page.insert(QStringLiteral("view"),
                    route->page.isEmpty() ? QString() : QStringLiteral("qrc:/qt/qml/Morvet/") + route->page);
        page.insert(QStringLiteral("labelKey"), route->labelKey);
    }
    const auto reader = extraReaders().constFind(entry.match->name);
    // The reader describes only an extra that is set and passed its check. Its values go in last
    // and replace entries of the same name.
    if (isSet(entry.extra) && entry.error.isEmpty() && reader != extraReaders().constEnd() && reader->describe)
        page.insert(reader->describe(entry.extra));
    return page;
}

QList<RouteEntry> Router::shellPages() const {
    QList<RouteEntry> pages;
    for (const RouteEntry &entry : m_stack) {
        // This test must agree with the one in stackWasChanged(), or this list and the shell model
        // would differ.
        if (!entry.match || entry.match->inShell)
            pages.append(entry);
    }
    return pages;
}

QList<RouteEntry> Router::overlayPages() const {
    QList<RouteEntry> pages;
    for (const RouteEntry &entry : m_stack) {
        if (entry.match && !entry.match->inShell)
            pages.append(entry);
    }
    return pages;
}

Router &appRouter() {
    // The scope owns the router, so a reference kept across AppScope::resetForTesting() dangles,
    // and the next call builds a new router.
    return AppScope::current().service<Router>([] { return std::make_unique<Router>(); });
}

} // namespace morvet

#include "router.moc"
