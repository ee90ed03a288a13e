#pragma once

#include "core/router/nav_throttle.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

// One entry of the route table.
struct RouteDef {
    QString pattern; // "/watchlists/:id"
    QString name;    // "watchlist-detail"
    bool inShell = true;
    QString parent;  // pattern of the parent route, empty for top-level routes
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
// over the whole window. QML mirrors the stack in StackViews.
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router is provided by the application")
    Q_PROPERTY(QString location READ location NOTIFY stackChanged)
    Q_PROPERTY(QVariantList shellPages READ shellPages NOTIFY stackChanged)
    Q_PROPERTY(QVariantList overlayPages READ overlayPages NOTIFY stackChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)
public:
    static inline const QString kStartLocation = QStringLiteral("/home");

    explicit Router(NavThrottle &throttle = NavThrottle::instance(), QObject *parent = nullptr);
    ~Router() override;

    // The route table, shell routes in declaration order, "/player" last.
    static const QList<RouteDef> &routes();

    // Resolves a location; none when no route matches.
    static std::optional<RouteMatch> match(const QString &location);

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

    // QML forms of the pushes (they do not wait for the result).
    Q_INVOKABLE void pushLocation(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE bool pushLocationOnce(const QString &location, const QVariant &extra = {});

    QString location() const;
    const QList<RouteEntry> &stack() const { return m_stack; }
    QVariantList shellPages() const;
    QVariantList overlayPages() const;
    bool canPop() const { return m_stack.size() > 1; }

    // A page of the stack as QML sees it.
    static QVariantMap describe(const RouteEntry &entry);

Q_SIGNALS:
    void stackChanged();

private:
    class Waiter;
    RouteEntry makeEntry(const QString &location, const QVariant &extra);
    void finish(int key, const QVariant &result);

    NavThrottle &m_throttle;
    QList<RouteEntry> m_stack;
    QMap<int, QPointer<Waiter>> m_waiters;
    int m_nextKey = 1;
};

// The process-wide router (created on first use, kept for the run).
Router &appRouterProvider();

} // namespace morvet
