#pragma once

#include "core/router/nav_throttle.h"
#include "core/router/route_stack_model.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace morvet {

// One entry of the route table: where a route is, which page shows it and
// which navigation item it belongs to. Everything that depends on a route
// (the page a location loads, the placeholder's title, the shell's
// selection) reads it from here.
struct RouteDef {
    QString pattern; // "/watchlists/:id"
    QString name;    // "watchlist-detail"
    bool inShell = true;
    QString parent;  // pattern of the parent route, empty for top-level routes
    // The page's QML file in the Morvet module ("features/home/HomePage.qml");
    // empty while the screen is not built, and a placeholder stands in.
    QString page;
    // Translation key of the route's label in the navigation, which is also
    // its placeholder's title; empty for routes that are no destination.
    QString labelKey;
    // Name of the route whose navigation item this route selects in the
    // shell (a destination names itself); empty when it selects none.
    QString navItem;
};

// How a route takes the extra value it is opened with. The router holds an
// extra as an opaque value; the feature that owns the route's page tells the
// router what it accepts (the player's "/player" takes a PlayerLocation), so the
// router never sees the type. Readers are set while the library loads.
struct RouteExtraReader {
    // Why the page cannot take this extra, empty when it can. Asked only for
    // an extra that is set.
    std::function<QString(const QVariant &extra)> check;
    // What the page's description shows of the extra (see describe()).
    std::function<QVariantMap(const QVariant &extra)> describe;
};

// A location resolved against the route table.
struct RouteMatch {
    QString name;
    QString pattern;
    QString path;                  // the location without its query
    QMap<QString, QString> params; // path parameters, percent-decoded
    QMap<QString, QString> query;  // query parameters, decoded
    bool inShell = true;

    QString param(const QString &key) const { return params.value(key); }
    std::optional<QString> queryParam(const QString &key) const {
        auto it = query.constFind(key);
        return it == query.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

// One page on the router's stack.
struct RouteEntry {
    int key = 0;         // unique per page, keys the views of the stack
    QString location;    // as asked for (with its query)
    std::optional<RouteMatch> match; // none: no route matches (error page)
    QVariant extra;
    QString error;       // why the page cannot be built, empty when it can
};

// The application's router: the route table, a stack of pages and go / push /
// pop. All screens but "/player" live inside the shell; "/player" is shown
// over the whole window. QML follows the two sides of the stack through
// their models (shellStack, overlayStack) in StackViews.
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router is provided by the application")
    Q_PROPERTY(QString location READ location NOTIFY stackChanged)
    Q_PROPERTY(morvet::RouteStackModel *shellStack READ shellStack CONSTANT)
    Q_PROPERTY(morvet::RouteStackModel *overlayStack READ overlayStack CONSTANT)
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)
    // The top page is a full-screen one ("/player"); a shell page pushed over
    // it (a person page opened from the player) is shown above it instead.
    Q_PROPERTY(bool overlayOnTop READ overlayOnTop NOTIFY stackChanged)
public:
    static inline const QString kStartLocation = QStringLiteral("/home");

    explicit Router(NavThrottle &throttle = NavThrottle::instance(), QObject *parent = nullptr);
    ~Router() override;

    // The route table, shell routes in declaration order, "/player" last.
    static const QList<RouteDef> &routes();
    // The entry of the route with that name, or null.
    static const RouteDef *route(const QString &name);

    // Sets how the route of that name takes its extra value (see
    // RouteExtraReader). Without a reader a route takes any extra.
    static void setExtraReader(const QString &routeName, RouteExtraReader reader);

    // Resolves a location; none when no route matches.
    static std::optional<RouteMatch> match(const QString &location);
    // text as one path segment of a location (percent-encoded, so a stream
    // id that is an address, with its slashes and question mark, stays one
    // parameter); match() gives it back decoded.
    static QString segment(const QString &text);
    // The location of the route of that name with its path parameters and
    // query, each value encoded the way match() decodes it: a page is always
    // pushed through here, so an identifier that holds an address ("/",
    // "?", "#", "%", "&", "+") arrives as it was. Empty for an unknown route
    // or a parameter left out.
    static QString location(const QString &routeName, const QMap<QString, QString> &params,
                            const QList<std::pair<QString, QString>> &query = {});

    // Replaces the stack with the location and its parent chain.
    Q_INVOKABLE void go(const QString &location, const QVariant &extra = {});
    // Pushes the location over the current page; completes with what the page
    // gives back when it is popped (nothing when it is removed otherwise).
    QCoro::Task<QVariant> push(QString location, QVariant extra = {});
    // push() when NavThrottle allows it; otherwise completes at once with
    // nothing.
    QCoro::Task<QVariant> pushOnce(QString location, QVariant extra = {});
    // Removes the top page, handing result to whoever pushed it.
    Q_INVOKABLE void pop(const QVariant &result = {});
    // Puts the location in place of the top page; whoever pushed that page
    // gets nothing back.
    Q_INVOKABLE void replace(const QString &location, const QVariant &extra = {});

    // QML forms of the pushes (they do not wait for the result).
    Q_INVOKABLE void pushLocation(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE bool pushLocationOnce(const QString &location, const QVariant &extra = {});

    QString location() const;
    const QList<RouteEntry> &stack() const { return m_stack; }
    // The pages shown inside the shell (an unknown location's error page
    // too) and over the whole window, bottom first.
    QList<RouteEntry> shellPages() const;
    QList<RouteEntry> overlayPages() const;
    RouteStackModel *shellStack() { return &m_shellStack; }
    RouteStackModel *overlayStack() { return &m_overlayStack; }
    bool canPop() const { return m_stack.size() > 1; }
    bool overlayOnTop() const;

    // A page of the stack as QML sees it: key, location, error, found,
    // hasExtra and extra (opaque); for a known route also name, path, params,
    // query, view (the page's QML file, empty for a placeholder), labelKey and
    // what the route's extra reader adds.
    static QVariantMap describe(const RouteEntry &entry);

Q_SIGNALS:
    void stackChanged();

private:
    class Waiter;
    RouteEntry makeEntry(const QString &location, const QVariant &extra);
    void finish(int key, const QVariant &result);
    void stackWasChanged();

    NavThrottle &m_throttle;
    QList<RouteEntry> m_stack;
    RouteStackModel m_shellStack;
    RouteStackModel m_overlayStack;
    QMap<int, QPointer<Waiter>> m_waiters;
    int m_nextKey = 1;
};

// The process-wide router (created on first use, kept for the run).
Router &appRouter();

} // namespace morvet
