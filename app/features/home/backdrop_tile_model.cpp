/*
 * Setting an item drops the old detail and lookup, then subscribes to a new provider whose state
 * feeds the detail. The shown texts and picture are worked out from item and detail on each read,
 * so one changed signal covers them all.
 */
#include "features/home/backdrop_tile_model.h"

#include "core/l10n/locale_format.h"
#include "features/tmdb/tmdb_lookup_args.h"
#include "features/tmdb/tmdb_providers.h"

namespace morvet {

QString backdropTilePicture(const MediaItem &item, const std::optional<TmdbDetail> &detail) {
    if (detail && !detail->backdropUrl.isEmpty())
        return detail->backdropUrl;
    if (!item.backdropUrl().isEmpty())
        return item.backdropUrl();
    if (detail && !detail->posterUrl.isEmpty())
        return detail->posterUrl;
    return item.logoUrl();
}

BackdropTileModel::BackdropTileModel(QObject *parent) : QObject(parent) {}

BackdropTileModel::~BackdropTileModel() = default;

void BackdropTileModel::setItem(const QVariant &value) {
    const MediaItem item = value.value<MediaItem>();
    // An equal item keeps its detail and running lookup, and emits nothing.
    if (item == m_item)
        return;
    m_item = item;
    m_detail.reset();
    // The provider is shared and may outlive this pointer; still connected, it would trigger
    // updates for the previous item.
    if (m_provider)
        disconnect(m_provider.get(), nullptr, this, nullptr);
    m_provider.reset();
    if (!m_item.isNull()) {
        m_provider = tmdbDetailProvider(TmdbLookupArgs::fromItem(m_item));
        const auto take = [this] {
            const std::optional<TmdbDetail> *value = m_provider->state().valueOrNull();
            m_detail = value && m_provider->state().hasData() ? *value : std::nullopt;
        };
        connect(m_provider.get(), &ProviderBase::changed, this, [this, take] {
            take();
            Q_EMIT changed();
        });
        // The signal reports only later changes, so a result the provider already holds is taken
        // here.
        take();
    }
    Q_EMIT changed();
}

// Lasts until the provider's next change or a different item overwrites it.
void BackdropTileModel::setDetail(std::optional<TmdbDetail> detail) {
    m_detail = std::move(detail);
    Q_EMIT changed();
}

QString BackdropTileModel::name() const { return m_item.isNull() ? QString() : m_item.displayName().simplified(); }

QString BackdropTileModel::year() const {
    // Tests presence, not value: a stored year 0 would show as "0".
    return m_item.isNull() || !m_item.year() ? QString() : QString::number(*m_item.year());
}

QString BackdropTileModel::rating() const {
    if (m_item.isNull() || !m_item.rating() || *m_item.rating() <= 0 || *m_item.rating() >= 10)
        return QString();
    return QStringLiteral("\u2605 ") + LocaleFormat::current().decimal(*m_item.rating(), 1);
}

} // namespace morvet
