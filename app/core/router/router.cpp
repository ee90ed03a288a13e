#include "core/router/router.h"

#include "core/state/app_scope.h"
#include "features/player/player_args.h"

#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroSignal>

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

QString decodeComponent(const QString &text, bool plusIsSpace) {
    QByteArray bytes = text.toUtf8();
    if (plusIsSpace)
        bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

QStringList segmentsOf(const QString &path) {
    QStringList parts = path.split(QLatin1Char('/'));
    if (!parts.isEmpty() && parts.first().isEmpty())
        parts.removeFirst();
    return parts;
}

} // namespace

Router::Router(NavThrottle &throttle, QObject *parent) : QObject(parent), m_throttle(throttle) {
    m_stack.append(makeEntry(kStartLocation, {}));
}

Router::~Router() = default;

const QList<RouteDef> &Router::routes() {
    static const QList<RouteDef> table = {
        {QStringLiteral("/home"), QStringLiteral("home"), true, {}},
        {QStringLiteral("/live"), QStringLiteral("live"), true, {}},
        {QStringLiteral("/movies"), QStringLiteral("movies"), true, {}},
        {QStringLiteral("/series"), QStringLiteral("series"), true, {}},
        {QStringLiteral("/library"), QStringLiteral("library"), true, {}},
        {QStringLiteral("/continue"), QStringLiteral("continue"), true, {}},
        {QStringLiteral("/history"), QStringLiteral("history"), true, {}},
        {QStringLiteral("/ratings"), QStringLiteral("ratings"), true, {}},
        {QStringLiteral("/watchlists"), QStringLiteral("watchlists"), true, {}},
        {QStringLiteral("/watchlists/:id"), QStringLiteral("watchlist-detail"), true, QStringLiteral("/watchlists")},
        {QStringLiteral("/sources"), QStringLiteral("sources"), true, {}},
        {QStringLiteral("/sources/add"), QStringLiteral("sources-add"), true, QStringLiteral("/sources")},
        {QStringLiteral("/sources/subtitle-style"), QStringLiteral("subtitle-style"), true, QStringLiteral("/sources")},
        {QStringLiteral("/search"), QStringLiteral("search"), true, {}},
        {QStringLiteral("/settings"), QStringLiteral("settings"), true, {}},
        {QStringLiteral("/profile"), QStringLiteral("profile"), true, {}},
        {QStringLiteral("/movie/:sourceId/:id"), QStringLiteral("movie-detail"), true, {}},
        {QStringLiteral("/series/:sourceId/:id"), QStringLiteral("series-detail"), true, {}},
        {QStringLiteral("/person/:name"), QStringLiteral("person-detail"), true, {}},
        {QStringLiteral("/tag/:tagType/:tag"), QStringLiteral("tag-browse"), true, {}},
        {QStringLiteral("/player"), QStringLiteral("player"), false, {}},
    };
    return table;
}

std::optional<RouteMatch> Router::match(const QString &location) {
    QString rest = location;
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
    const QStringList parts = segmentsOf(path);

    for (const RouteDef &route : routes()) {
        const QStringList wanted = segmentsOf(route.pattern);
        if (wanted.size() != parts.size())
            continue;
        QMap<QString, QString> params;
        bool ok = true;
        for (qsizetype i = 0; i < wanted.size() && ok; ++i) {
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
                if (!found.query.contains(key))
                    found.query.insert(key, value);
            }
        }
        return found;
    }
    return std::nullopt;
}

RouteEntry Router::makeEntry(const QString &location, const QVariant &extra) {
    RouteEntry entry;
    entry.key = m_nextKey++;
    entry.location = location;
    entry.match = match(location);
    entry.extra = extra;
    if (!entry.match) {
        entry.error = QStringLiteral("no route for ") + location;
    } else if (entry.match->name == QStringLiteral("player") && extra.isValid() && !extra.isNull() &&
               extra.metaType() != QMetaType::fromType<PlayerArgs>()) {
        entry.error = QStringLiteral("\"/player\" expects PlayerArgs, got ") + QString::fromUtf8(extra.typeName());
    }
    return entry;
}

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
            if (route.pattern == leaf.match->pattern && !route.parent.isEmpty())
                next.append(makeEntry(route.parent, {}));
        }
    }
    next.append(std::move(leaf));
    const QList<RouteEntry> old = std::exchange(m_stack, std::move(next));
    for (const RouteEntry &entry : old)
        finish(entry.key, QVariant());
    Q_EMIT stackChanged();
}

QCoro::Task<QVariant> Router::push(QString location, QVariant extra) {
    RouteEntry entry = makeEntry(location, extra);
    const int key = entry.key;
    auto *waiter = new Waiter(this);
    m_waiters.insert(key, waiter);
    m_stack.append(std::move(entry));
    Q_EMIT stackChanged();
    const QVariant result = co_await qCoro(waiter, &Waiter::done);
    co_return result;
}

QCoro::Task<QVariant> Router::pushOnce(QString location, QVariant extra) {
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
    Q_EMIT stackChanged();
}

QString Router::location() const { return m_stack.isEmpty() ? QString() : m_stack.last().location; }

QVariantMap Router::describe(const RouteEntry &entry) {
    QVariantMap page;
    page.insert(QStringLiteral("key"), entry.key);
    page.insert(QStringLiteral("location"), entry.location);
    page.insert(QStringLiteral("error"), entry.error);
    page.insert(QStringLiteral("found"), entry.match.has_value());
    page.insert(QStringLiteral("hasExtra"), entry.extra.isValid() && !entry.extra.isNull());
    if (entry.match) {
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
    }
    if (entry.extra.metaType() == QMetaType::fromType<PlayerArgs>()) {
        const PlayerArgs args = entry.extra.value<PlayerArgs>();
        page.insert(QStringLiteral("playerTitle"), args.title);
    }
    return page;
}

QVariantList Router::shellPages() const {
    QVariantList pages;
    for (const RouteEntry &entry : m_stack) {
        if (!entry.match || entry.match->inShell)
            pages.append(describe(entry));
    }
    return pages;
}

QVariantList Router::overlayPages() const {
    QVariantList pages;
    for (const RouteEntry &entry : m_stack) {
        if (entry.match && !entry.match->inShell)
            pages.append(describe(entry));
    }
    return pages;
}

Router &appRouterProvider() {
    return AppScope::current().service<Router>([] { return std::make_unique<Router>(); });
}

} // namespace morvet

#include "router.moc"
