/*
 * Drives a page listing the items that carry one tag. The inputs are set first, then start() turns
 * them into a provider query once and follows the result; each change passes through show(), which
 * fills the item model and signals the page. Loading, error and empty are derived from the
 * provider's state on demand, not stored.
 */
#include "features/recommendations/tag_browse_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/state/follow.h"
#include "core/utils/detached.h"
#include "features/recommendations/recommendation_providers.h"
#include "shared/detail_location.h"
#include "shared/player_location.h"


namespace morvet {

QString tagBrowseTitle(const QString &tag, const QString &tagType) {
    const char *key = tagType == QLatin1String("genre") ? trKey("detail.genres")
                      : tagType == QLatin1String("cast") ? trKey("detail.cast")
                      : tagType == QLatin1String("dir")  ? trKey("detail.director")
                                                          : nullptr;
    // A type without a label shows the bare tag.
    if (!key)
        return tag;
    return morvet::tr(QString::fromLatin1(key)) + QStringLiteral(": ") + tag;
}

// These types match tokens read from an item's detail, not from the item itself. Other types,
// country included, give false.
bool tagTypeStartsBackfill(const QString &tagType) {
    return tagType == QLatin1String("genre") || tagType == QLatin1String("cast") || tagType == QLatin1String("dir");
}

TagBrowseViewModel::TagBrowseViewModel(QObject *parent) : QObject(parent) {}

TagBrowseViewModel::~TagBrowseViewModel() = default;

// A tag set after start() no longer affects the list, because the query is a copy.
void TagBrowseViewModel::setTag(const QString &tag) {
    if (tag == m_tag)
        return;
    m_tag = tag;
    Q_EMIT inputsChanged();
}

void TagBrowseViewModel::setTagType(const QString &tagType) {
    if (tagType == m_tagType)
        return;
    m_tagType = tagType;
    Q_EMIT inputsChanged();
}

void TagBrowseViewModel::setExclude(const QString &exclude) {
    if (exclude == m_exclude)
        return;
    m_exclude = exclude;
    Q_EMIT inputsChanged();
}

void TagBrowseViewModel::setRouter(Router *router) {
    if (router == m_router)
        return;
    m_router = router;
    Q_EMIT inputsChanged();
}

// False before start(), when there is no list yet.
bool TagBrowseViewModel::loading() const {
    return m_list && !m_list->peek().hasValue() && !m_list->peek().hasError();
}

QString TagBrowseViewModel::error() const {
    if (!m_list || !m_list->peek().hasError())
        return {};
    return morvet::tr(QStringLiteral("common.error")) + QStringLiteral(": ") + m_list->peek().errorMessage();
}

// Requires data, so a list still loading does not count as empty.
bool TagBrowseViewModel::empty() const {
    return m_list && m_list->peek().hasData() && m_list->peek().valueOrNull()->isEmpty();
}

void TagBrowseViewModel::start() {
    if (m_started)
        return;
    m_started = true;
    TagBrowseQuery query{m_tag, m_tagType, std::nullopt};
    // An empty id becomes no exclusion at all.
    if (!m_exclude.isEmpty())
        query.exclude = m_exclude;
    m_list = tagBrowseProvider(query);
    follow(
        *m_list, this, [](const AsyncValue<MediaItemList> &state) { return std::make_pair(state.hasError(), state.optional()); },
        [this](const auto &) { show(); }, std::make_pair(false, std::optional<MediaItemList>()));
    m_list->ensureBuilt();
    // Shows whatever state the provider already holds, without waiting for a change.
    show();
    if (tagTypeStartsBackfill(m_tagType)) {
        // After the page's first frame; a run in progress ignores it.
        QMetaObject::invokeMethod(
            this, [] { runDetached(detailBackfill().trigger()); }, Qt::QueuedConnection);
    }
}

// Needs m_list. Without a value, as after an error, the items already shown stay, but the signal
// still goes out.
void TagBrowseViewModel::show() {
    const AsyncValue<MediaItemList> &state = m_list->peek();
    if (const MediaItemList *items = state.valueOrNull())
        m_items.setItems(*items);
    Q_EMIT stateChanged();
}

void TagBrowseViewModel::open(int row) {
    const MediaItem item = m_items.itemAt(row);
    if (item.isNull())
        return;
    // Read at the time of opening, so a router set after start() is used.
    Router &router = m_router ? *m_router : appRouter();
    // Tag lists can include live channels, which go straight to the player instead of a detail
    // page.
    if (item.kind() == MediaKind::Live)
        openPlayer(router, PlayerLocation::live(item));
    else
        router.pushLocationOnce(detailLocation(item));
}

} // namespace morvet
