/*
 * Works out which navigation items the shell shows and which of them a location selects. The route
 * table supplies each destination's location and label key; updateItems translates the labels and
 * deals the items out to the rail, its footer, the bar and the sheet. A new location goes through
 * setLocation to updateSelection, which marks the item in the models. Two numberings are in use
 * and must not be mixed: rail, footer and sheet entries carry their index in navItems(), bar
 * entries their place in the bar.
 */
#include "shared/widgets/shell/shell_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"

namespace morvet {

namespace {

// Drops the query, so "/live?x=1" gives "/live".
QString pathOf(const QString &location) {
    const qsizetype cut = location.indexOf(QLatin1Char('?'));
    return cut < 0 ? location : location.left(cut);
}

// The added slash keeps "/movies" from counting as a continuation of "/movie".
bool isUnder(const QString &location, const QString &route) {
    return location == route || location.startsWith(route + QLatin1Char('/'));
}

// The part of a route's pattern before its first parameter ("/movie" of
// "/movie/:sourceId/:id").
QString fixedPartOf(const QString &pattern) {
    const qsizetype colon = pattern.indexOf(QStringLiteral("/:"));
    return colon < 0 ? pattern : pattern.left(colon);
}

// The destination (its location) whose navigation item a location selects,
// as the route table says; a location that no route takes belongs to the
// first route whose fixed part it equals or continues ("/live/x" to
// "/live"). Empty when it selects none.
QString destinationOf(const QString &location) {
    const RouteDef *route = nullptr;
    if (const std::optional<RouteMatch> found = Router::match(location)) {
        route = Router::route(found->name);
    } else {
        const QString path = pathOf(location);
        for (const RouteDef &candidate : Router::routes()) {
            if (isUnder(path, fixedPartOf(candidate.pattern))) {
                route = &candidate;
                break;
            }
        }
    }
    // The callers treat the empty result differently: the rail falls back to index 0, the bar to
    // kMoreIndex.
    if (!route || route->navItem.isEmpty())
        return {};
    const RouteDef *item = Router::route(route->navItem);
    return item ? item->pattern : QString();
}

QVariantMap toMap(const ShellModel::ResolvedNavItem &item, int index) {
    return QVariantMap{{QStringLiteral("label"), item.label},
                       {QStringLiteral("icon"), item.icon},
                       {QStringLiteral("route"), item.route},
                       {QStringLiteral("primary"), item.primary},
                       {QStringLiteral("index"), index}};
}

const QString kProfileRoute = QStringLiteral("/profile");

} // namespace

ShellModel::ShellModel(QObject *parent) : QObject(parent) {
    // Start loading the language before listening, so that the first read of
    // the labels does not report a change while a binding reads them.
    localeProvider().ensureBuilt();
    connect(&localeProvider(), &LocaleNotifier::changed, this, &ShellModel::updateItems);
    // The connection only brings later changes, so the first fill is done here.
    updateItems();
    updateSelection();
}

const QList<ShellModel::NavItem> &ShellModel::navItems() {
    // The destinations in the shell's order, by route name, with glyphs of
    // the Material Icons font; location and label key from the route table.
    struct Destination {
        const char *route;
        const char16_t *icon;
        bool primary;
    };
    // The order matters: a row's place here is its rail index, and its place among the primary
    // rows is its bar index. "search" is 4 in both, while "library" is 5 in the rail and falls
    // under "more" in the bar.
    static const Destination destinations[] = {
        {"home", u"\ue88a", true},
        {"live", u"\ue639", true},
        {"movies", u"\ue02c", true},
        {"series", u"\ue333", true},
        {"search", u"\ue8b6", true},
        {"library", u"\ue87d", false},
        {"ratings", u"\ue838", false},
        {"watchlists", u"\ue05f", false},
        {"continue", u"\ue039", false},
        {"history", u"\ue889", false},
        {"settings", u"\ue8b8", false},
        {"profile", u"\ue853", false},
    };
    // Built once, on the first call. It holds label keys and not texts, so a change of language
    // does not make it stale.
    static const QList<NavItem> items = [] {
        QList<NavItem> out;
        for (const Destination &destination : destinations) {
            const RouteDef *route = Router::route(QString::fromLatin1(destination.route));
            // Each name in the table above must exist in the route table, since the next line
            // reads through this pointer.
            Q_ASSERT(route);
            out.append({route->labelKey, QString::fromUtf16(destination.icon), route->pattern, destination.primary});
        }
        return out;
    }();
    return items;
}

const QStringList &ShellModel::primaryRoutes() {
    static const QStringList routes = [] {
        QStringList out;
        for (const NavItem &item : navItems()) {
            if (item.primary)
                out.append(item.route);
        }
        return out;
    }();
    return routes;
}

QString ShellModel::primaryRouteOf(const QString &location) {
    const QString destination = destinationOf(location);
    // A destination that is not primary, such as settings, gives an empty string, which
    // selectedBarIndex turns into kMoreIndex.
    return primaryRoutes().contains(destination) ? destination : QString();
}

int ShellModel::selectedRailIndex(const QString &location) {
    const QString destination = destinationOf(location);
    const QList<NavItem> &items = navItems();
    for (int i = 0; i < items.size(); ++i) {
        if (!destination.isEmpty() && items[i].route == destination)
            return i;
    }
    return 0;
}

int ShellModel::selectedBarIndex(const QString &location) {
    const qsizetype index = primaryRoutes().indexOf(primaryRouteOf(location));
    return index < 0 ? kMoreIndex : static_cast<int>(index);
}

QList<ShellModel::ResolvedNavItem> ShellModel::resolvedItems() const {
    const Translations texts = currentTranslations();
    QList<ResolvedNavItem> out;
    for (const NavItem &item : navItems())
        out.append({texts.t(item.labelKey), item.icon, item.route, item.primary});
    return out;
}

void ShellModel::setWidth(qreal width) {
    // qFuzzyCompare compares relative to the size of its arguments and is of no use against 0, so
    // both sides are raised by 1.
    if (qFuzzyCompare(m_width + 1, width + 1))
        return;
    m_width = width;
    Q_EMIT widthChanged();
}

void ShellModel::setLocation(const QString &location) {
    if (m_location == location)
        return;
    m_location = location;
    // The selection is brought up to date before the signal, so a listener to locationChanged
    // finds the item models already matching.
    updateSelection();
    Q_EMIT locationChanged();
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
        // The map carries the index among all destinations, not the place in this list: "library"
        // comes first here but has index 5.
        if (!resolved[i].primary)
            out.append(toMap(resolved[i], i));
    }
    return out;
}

// Runs at construction and on each language change. Routes and positions come out the same every
// time, so after the first fill the models change their rows in place and are not reset.
void ShellModel::updateItems() {
    const QList<ResolvedNavItem> resolved = resolvedItems();
    QList<NavItemsModel::Item> rail;
    QList<NavItemsModel::Item> footer;
    QList<NavItemsModel::Item> bar;
    QList<NavItemsModel::Item> sheet;
    for (int i = 0; i < resolved.size(); ++i) {
        const ResolvedNavItem &item = resolved[i];
        // The index i is kept even for the item that goes to the footer, so one selected index
        // serves both rail models.
        const NavItemsModel::Item entry{item.label, item.icon, item.route, i};
        (item.route == kProfileRoute ? footer : rail).append(entry);
        if (item.primary)
            bar.append({item.label, item.icon, item.route, static_cast<int>(bar.size())});
        else
            sheet.append(entry);
    }
    // Its position is what selectedBarIndex returns for a destination off the bar, so "more" is
    // marked then. The namespace is spelled out because QObject's own tr would be found first.
    bar.append({morvet::tr(QStringLiteral("nav.more")), QStringLiteral("\ue5d3"), QString(), kMoreIndex, true});
    m_railItems.setItems(std::move(rail));
    m_railFooter.setItems(std::move(footer));
    m_barItems.setItems(std::move(bar));
    m_sheetItems.setItems(std::move(sheet));
}

void ShellModel::updateSelection() {
    const int rail = railIndex();
    // Both models get the same index; the one without an item at that position shows none marked.
    m_railItems.setSelected(rail);
    m_railFooter.setSelected(rail);
    m_barItems.setSelected(barIndex());
}

namespace {
// Two characters, not splitting a surrogate pair.
qsizetype brandCut(const QString &name) {
    // Counts in UTF-16 units: the cut in "Abc" is 2, but 3 when the first character is a surrogate
    // pair. A name of one character is all head, with an empty tail.
    qsizetype cut = 0;
    for (int taken = 0; taken < 2 && cut < name.size(); ++taken)
        cut += (name.at(cut).isHighSurrogate() && cut + 1 < name.size()) ? 2 : 1;
    return cut;
}
} // namespace

QString ShellModel::brandHead(const QString &name) { return name.left(brandCut(name)); }

// Uses the same cut as brandHead, so head and tail together give back the whole name.
QString ShellModel::brandTail(const QString &name) { return name.mid(brandCut(name)); }

} // namespace morvet
