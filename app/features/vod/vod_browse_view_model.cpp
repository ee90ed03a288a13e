/*
 * Joins a provider of catalogue items and the favourites to the category browser and the hero
 * above it. Choosing a kind picks the item provider and attaches the handlers, which then push
 * filters and items into the browser. The browser answers with signals: a new selection refreshes
 * the hero, and an activated tile opens its detail location. Loading, error and empty are not
 * stored but read from the provider's state, so stateChanged is emitted whenever that provider
 * reports a change.
 */
#include "features/vod/vod_browse_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/state/scheduler.h"
#include "features/library/favorites_notifier.h"
#include "features/sources/source_providers.h"
#include "features/vod/vod_collections.h"

namespace morvet {

namespace {

// Takes a single UTF-16 unit, which is enough for the icon codes below: they all lie in the
// private use area from 0xE000 to 0xF8FF.
QString glyph(char16_t code) { return QString(QChar(code)); }

} // namespace

// Leaves m_items null and attaches nothing until the kind is set; loading() reports true in the
// meantime.
VodBrowseViewModel::VodBrowseViewModel(QObject *parent) : QObject(parent) {
    m_favourites = &favoritesProvider();
}

VodBrowseViewModel::VodBrowseViewModel(VodKind kind, std::shared_ptr<AsyncProvider<MediaItemList>> items,
                                       AsyncProvider<FavoriteSet> *favourites, QObject *parent)
    : QObject(parent), m_kind(kind), m_kindSet(true), m_injected(true), m_items(std::move(items)),
      m_favourites(favourites) {
    // The kind and the items are already known here, so the handlers can be attached without
    // waiting for setKindName.
    attach();
}

VodBrowseViewModel::~VodBrowseViewModel() = default;

void VodBrowseViewModel::setKindName(const QString &kind) {
    // Any text other than "series" selects movies, the empty string included.
    const VodKind next = kind == QLatin1String("series") ? VodKind::Series : VodKind::Movie;
    // m_kind starts as Movie, so without m_kindSet a first "movie" would look unchanged and the
    // page would never get its items.
    if (m_kindSet && next == m_kind)
        return;
    m_kind = next;
    m_kindSet = true;
    if (!m_injected) {
        // The old provider may live on elsewhere, and its changes must not reach this page after
        // the switch.
        if (m_items)
            disconnect(m_items.get(), nullptr, this, nullptr);
        m_items = libraryItemsProvider(LibraryItemsArgs{mediaKindOf(m_kind)});
    }
    attach();
    Q_EMIT kindChanged();
}

void VodBrowseViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    // The hero gets the router as given, null included; the fallback in activeRouter() serves this
    // class alone.
    m_hero.setRouter(router);
    Q_EMIT routerChanged();
}

Router &VodBrowseViewModel::activeRouter() const { return m_router ? *m_router : appRouter(); }

void VodBrowseViewModel::attach() {
    m_browse.setTitle(morvet::tr(m_kind == VodKind::Movie ? QStringLiteral("nav.movies") : QStringLiteral("nav.series")));
    m_browse.setMaxCrossAxisExtent(kMaxTileWidth);
    m_browse.setChildAspectRatio(kTileAspect);
    // attach() runs again on a kind change. Without dropping the earlier connections, one
    // activated tile would call open() twice.
    disconnect(&m_browse, nullptr, this, nullptr);
    connect(&m_browse, &CategoryBrowseModel::itemActivated, this, &VodBrowseViewModel::open);
    connect(&m_browse, &CategoryBrowseModel::selectionChanged, this, &VodBrowseViewModel::updateHero);
    if (m_favourites) {
        disconnect(m_favourites, nullptr, this, nullptr);
        connect(m_favourites, &ProviderBase::changed, this, &VodBrowseViewModel::followFilters);
    }
    connect(m_items.get(), &ProviderBase::changed, this, &VodBrowseViewModel::followItems);
    // Filters go in before items, so the browser knows its collections when the list arrives. The
    // signals are connected earlier still, so a selection change caused by this first fill reaches
    // updateHero().
    followFilters();
    followItems();
}

void VodBrowseViewModel::followFilters() {
    // Favourites that are not loaded yet count as an empty set, so that collection stays empty
    // until the provider changes and this runs again.
    const FavoriteSet *known = m_favourites ? m_favourites->state().valueOrNull() : nullptr;
    const FavoriteSet favourites = known ? *known : FavoriteSet();
    // The collections read the time of this build (a new list builds them
    // again).
    const QDateTime built = appClock().nowLocal();
    // The lambdas capture the favourites and the time by value, because they can run on a worker
    // after this function has returned. Both dated collections share one instant.
    QList<SmartCategoryDef> defs{
        {QStringLiteral("favs"), morvet::tr(QStringLiteral("nav.favorites")), glyph(0xE87D),
         [favourites](const MediaItemList &items) { return VodCollections::favourites(items, favourites); }},
        {QStringLiteral("top"), morvet::tr(QStringLiteral("vod.topRated")), glyph(0xE83A),
         [](const MediaItemList &items) { return VodCollections::topRated(items); }},
        {QStringLiteral("newest"), morvet::tr(QStringLiteral("vod.newest")), glyph(0xE916),
         [built](const MediaItemList &items) { return VodCollections::newest(items, built); }},
        {QStringLiteral("new"), morvet::tr(QStringLiteral("vod.recentlyAdded")), glyph(0xE031),
         [built](const MediaItemList &items) { return VodCollections::recentlyAdded(items, built); }},
    };
    m_browse.setSmartCategories(std::move(defs));
}

void VodBrowseViewModel::followItems() {
    if (!m_items)
        return;
    // Without a value the browser keeps what it has, and just the state signal below goes out.
    if (const MediaItemList *items = m_items->state().valueOrNull()) {
        // libraryItemsProvider already leaves adult titles out while the
        // filter hides them; the "top" collection leaves them out always.
        if (items->constData() != m_browse.items().constData() || items->size() != m_browse.items().size())
            followFilters();
        m_browse.setItems(*items);
    }
    Q_EMIT stateChanged();
}

// A selection made while the browser is loading is passed over, and the hero keeps its previous
// inputs.
void VodBrowseViewModel::updateHero() {
    if (m_browse.loading())
        return;
    const QString kindLabel =
        morvet::tr(m_kind == VodKind::Movie ? QStringLiteral("nav.movies") : QStringLiteral("nav.series"));
    m_hero.setInputs(categoryHeroInputs(m_browse.selection(), morvet::tr(QStringLiteral("vod.featured")), kindLabel),
                     m_kind);
}

void VodBrowseViewModel::open(const MediaItem &item) {
    activeRouter().pushLocationOnce(vodDetailLocation(m_kind, item.sourceId(), item.streamId()));
}

void VodBrowseViewModel::addSource() { activeRouter().go(QStringLiteral("/sources/add")); }

bool VodBrowseViewModel::loading() const {
    // A provider that holds a value is not loading, so a list already on show is not replaced by a
    // loading state.
    return !m_items || (!m_items->state().hasValue() && !m_items->state().hasError());
}

QString VodBrowseViewModel::error() const {
    if (!m_items)
        return {};
    const AsyncValue<MediaItemList> &state = m_items->state();
    // An error is reported just when there is no list to show; with a value present the text stays
    // empty.
    return state.hasError() && !state.hasValue() ? state.errorMessage() : QString();
}

bool VodBrowseViewModel::empty() const {
    const MediaItemList *items = m_items ? m_items->state().valueOrNull() : nullptr;
    // False while nothing has loaded and after a failure without a value, so the empty state needs
    // a list that really arrived with no items.
    return items && items->isEmpty();
}

QString VodBrowseViewModel::emptyTitleKey() const {
    return QString::fromLatin1(m_kind == VodKind::Series ? trKey("series.empty") : trKey("movies.empty"));
}

} // namespace morvet
