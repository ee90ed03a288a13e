/*
 * Turns a location string and a window width into what the navigation lists and marks. The rail
 * and bar selections are computed from the stored location on demand, with no cached index, so
 * locationChanged is enough to refresh both. The item lists are rebuilt on every read from one
 * static table and the current translations, and a language change is passed on as itemsChanged so
 * that bindings read them again.
 */
#include "shared/widgets/shell_model.h"

#include "core/l10n/locale_notifier.h"

namespace morvet {

namespace {

// Drops the query so that it cannot disturb route matching: "/search?q=a" becomes "/search".
QString pathOf(const QString &location) {
    const qsizetype cut = location.indexOf(QLatin1Char('?'));
    return cut < 0 ? location : location.left(cut);
}

// The added slash keeps the match on whole path segments: "/movies/7" is under "/movies", while
// "/moviesx" is not.
bool isUnder(const QString &location, const QString &route) {
    return location == route || location.startsWith(route + QLatin1Char('/'));
}

QVariantMap toMap(const ShellModel::ResolvedNavItem &item, int index) {
    return QVariantMap{{QStringLiteral("label"), item.label},
                       {QStringLiteral("icon"), item.icon},
                       {QStringLiteral("route"), item.route},
                       {QStringLiteral("primary"), item.primary},
                       {QStringLiteral("index"), index}};
}

} // namespace

ShellModel::ShellModel(QObject *parent) : QObject(parent) {
    // Start loading the language before listening, so that the first read of
    // the labels does not report a change while a binding reads them.
    localeProvider().state();
    // Signal to signal: nothing is stored here that would need rebuilding.
    connect(&localeProvider(), &LocaleNotifier::changed, this, &ShellModel::itemsChanged);
}

// The order matters: an entry's position is the rail index and the "index" value given to QML. The
// first five entries must match primaryRoutes() in order and carry the primary flag.
const QList<ShellModel::NavItem> &ShellModel::navItems() {
    // Glyphs of the Material Icons font.
    static const QList<NavItem> items = {
        {trKey("nav.home"), QStringLiteral("\ue88a"), QStringLiteral("/home"), true},
        {trKey("nav.live"), QStringLiteral("\ue639"), QStringLiteral("/live"), true},
        {trKey("nav.movies"), QStringLiteral("\ue02c"), QStringLiteral("/movies"), true},
        {trKey("nav.series"), QStringLiteral("\ue333"), QStringLiteral("/series"), true},
        {trKey("nav.search"), QStringLiteral("\ue8b6"), QStringLiteral("/search"), true},
        {trKey("nav.favorites"), QStringLiteral("\ue87d"), QStringLiteral("/library"), false},
        {trKey("nav.myRatings"), QStringLiteral("\ue838"), QStringLiteral("/ratings"), false},
        {trKey("nav.watchlists"), QStringLiteral("\ue05f"), QStringLiteral("/watchlists"), false},
        {trKey("nav.continueWatching"), QStringLiteral("\ue039"), QStringLiteral("/continue"), false},
        {trKey("nav.history"), QStringLiteral("\ue889"), QStringLiteral("/history"), false},
        {trKey("nav.settings"), QStringLiteral("\ue8b8"), QStringLiteral("/settings"), false},
        {trKey("nav.profile"), QStringLiteral("\ue853"), QStringLiteral("/profile"), false},
    };
    return items;
}

const QStringList &ShellModel::primaryRoutes() {
    static const QStringList routes = {QStringLiteral("/home"), QStringLiteral("/live"), QStringLiteral("/movies"),
                                       QStringLiteral("/series"), QStringLiteral("/search")};
    return routes;
}

QString ShellModel::primaryRouteOf(const QString &location) {
    const QString path = pathOf(location);
    for (const QString &route : primaryRoutes()) {
        if (isUnder(path, route))
            return route;
    }
    // These pages have their own top-level paths but belong to Movies, so "/movie/42" gives
    // "/movies". The slash is required, so a bare "/movie" gives an empty result.
    for (const char *prefix : {"/movie", "/person", "/tag"}) {
        if (path.startsWith(QLatin1String(prefix) + QLatin1Char('/')))
            return QStringLiteral("/movies");
    }
    return {};
}

int ShellModel::selectedRailIndex(const QString &location) {
    // A page mapped to a primary route is looked up by that route, so "/person/9" marks Movies at
    // 2. Other paths are looked up as they are, so "/library/x" marks 5.
    QString route = primaryRouteOf(location);
    if (route.isEmpty())
        route = pathOf(location);
    const QList<NavItem> &items = navItems();
    for (int i = 0; i < items.size(); ++i) {
        if (isUnder(route, items[i].route))
            return i;
    }
    return 0;
}

int ShellModel::selectedBarIndex(const QString &location) {
    // An empty primary route is not in the list, so indexOf gives -1 and "more" is marked.
    // kMoreIndex equals the number of primary routes and has to follow it if that list grows.
    const qsizetype index = primaryRoutes().indexOf(primaryRouteOf(location));
    return index < 0 ? kMoreIndex : static_cast<int>(index);
}

QList<ShellModel::ResolvedNavItem> ShellModel::resolvedItems() const {
    // Fetched once, so that all labels of one list come from the same translations.
    const Translations texts = translationsProvider();
    QList<ResolvedNavItem> out;
    for (const NavItem &item : navItems())
        out.append({texts.t(QString::fromLatin1(item.labelKey)), item.icon, item.route, item.primary});
    return out;
}

void ShellModel::setWidth(qreal width) {
    // qFuzzyCompare is relative and tells almost nothing as equal near zero, where m_width starts;
    // adding 1 to both sides avoids that.
    if (qFuzzyCompare(m_width + 1, width + 1))
        return;
    m_width = width;
    Q_EMIT widthChanged();
}

void ShellModel::setLocation(const QString &location) {
    // The whole string is compared, so a changed query still emits even when the marked item stays
    // the same.
    if (m_location == location)
        return;
    m_location = location;
    Q_EMIT locationChanged();
}

QVariantList ShellModel::items() const {
    QVariantList out;
    const QList<ResolvedNavItem> resolved = resolvedItems();
    for (int i = 0; i < resolved.size(); ++i)
        out.append(toMap(resolved[i], i));
    return out;
}

QVariantList ShellModel::primaryItems() const {
    QVariantList out;
    const QList<ResolvedNavItem> resolved = resolvedItems();
    for (int i = 0; i < resolved.size(); ++i) {
        if (resolved[i].primary)
            out.append(toMap(resolved[i], i));
    }
    return out;
}

QVariantList ShellModel::moreItems() const {
    QVariantList out;
    const QList<ResolvedNavItem> resolved = resolvedItems();
    for (int i = 0; i < resolved.size(); ++i) {
        // These indexes continue after the primary ones: "/library" keeps 5 and "/profile" keeps
        // 11.
        if (!resolved[i].primary)
            out.append(toMap(resolved[i], i));
    }
    return out;
}

namespace {
// Two characters, not splitting a surrogate pair.
qsizetype brandCut(const QString &name) {
    // Counts UTF-16 units: "Morvet" gives 2, an emoji stored as a pair followed by a letter gives
    // 3, and an empty name gives 0.
    qsizetype cut = 0;
    for (int taken = 0; taken < 2 && cut < name.size(); ++taken)
        cut += (name.at(cut).isHighSurrogate() && cut + 1 < name.size()) ? 2 : 1;
    return cut;
}
} // namespace

QString ShellModel::brandHead(const QString &name) { return name.left(brandCut(name)); }

// Uses the same cut as brandHead, so the two runs joined always give back the name.
QString ShellModel::brandTail(const QString &name) { return name.mid(brandCut(name)); }

// The namespace is spelled out because QObject::tr would be found first inside the class.
QString ShellModel::moreLabel() const { return morvet::tr(QStringLiteral("nav.more")); }

} // namespace morvet
