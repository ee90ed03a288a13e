/*
 * Builds what a hero banner shows from a catalogue item, an optional TMDB detail, the window width
 * and the language. A pure function makes the whole content; the model holds the inputs and runs
 * it again whenever one of them or the locale changes. The detail comes from a provider followed
 * for the current item while look-up is on, or is set directly. Changing the item or the look-up
 * first follows the right provider and then refreshes, so a result that is already there is in the
 * first content.
 */
#include "shared/widgets/cards/hero_banner_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "features/tmdb/title_cleaning.h"
#include "features/tmdb/tmdb_lookup_args.h"
#include "features/tmdb/tmdb_providers.h"

#include <QLocale>

#include <cmath>

namespace morvet {

namespace {

bool hasText(const QString &text) { return !text.trimmed().isEmpty(); }

} // namespace

HeroBannerContent heroBannerContent(const MediaItem &item, const std::optional<TmdbDetail> &detail,
                                    double windowWidth, const QString &language) {
    HeroBannerContent c;
    // A width of 1000 gives height 420, inset 28 and a 160 by 240 poster; 1200 gives 460, 40 and
    // 200 by 300.
    const bool large = windowWidth >= 1200;
    c.height = large ? 460 : windowWidth >= 768 ? 420 : 380;
    c.inset = large ? 40 : 28;
    c.titleSize = large ? 44 : 32;

    const QString tmdbBackdrop = detail ? detail->backdropUrl : QString();
    const QString tmdbPoster = detail ? detail->posterUrl : QString();
    c.backdrop = !tmdbBackdrop.isEmpty() ? tmdbBackdrop : item.backdropUrl();
    c.poster = !tmdbPoster.isEmpty() ? tmdbPoster : item.logoUrl();
    c.background = !c.backdrop.isEmpty() ? HeroBannerContent::Background::Backdrop
                   : !c.poster.isEmpty() ? HeroBannerContent::Background::Poster
                                         : HeroBannerContent::Background::Surface;

    // Upper case depends on the language (Turkish has a dotted capital for i), so the app's
    // language is used, or English when it is empty.
    if (!item.categoryName().isEmpty())
        c.category = QLocale(language.isEmpty() ? QStringLiteral("en") : language).toUpper(item.categoryName());
    c.title = headingTitle(item.name());
    // A plot of nothing but spaces counts as missing and gives way to the TMDB overview.
    const QString plot = hasText(item.plot()) ? item.plot() : detail ? detail->overview : QString();
    c.plot = plot.simplified();

    // The catalogue's rating and year, never TMDB's.
    QStringList meta;
    // A rating of 0, or of 10 and above, is left out.
    if (item.rating() && *item.rating() > 0 && *item.rating() < 10)
        meta.append(QStringLiteral("\u2605 ") + LocaleFormat::current().decimal(*item.rating(), 1));
    if (const QString year = headingYear(c.title, item.year()); !year.isEmpty())
        meta.append(year);
    c.meta = meta.join(QStringLiteral("  \u00B7  "));

    c.posterWidth = large ? 200 : 160;
    c.posterHeight = c.posterWidth * 1.5;
    // Unlike the background's poster, this one can fall back to the item's backdrop, so the card
    // may have an image when c.poster is empty.
    c.posterImage = !tmdbPoster.isEmpty()           ? tmdbPoster
                    : !item.logoUrl().isEmpty()     ? item.logoUrl()
                                                    : item.backdropUrl();
    c.showPoster = windowWidth >= 760 && !c.posterImage.isEmpty();
    return c;
}

// Turns the poster about its vertical centre line, in perspective. For width 160 the left edge
// gets z of about -11.2 and w of 0.989, so it is drawn about 1% larger; the right edge shrinks by
// as much.
QMatrix4x4 heroPosterTransform(double width, double height) {
    const double angle = -0.14;
    const float cosA = static_cast<float>(std::cos(angle));
    const float sinA = static_cast<float>(std::sin(angle));
    // Rows of the perspective (w picks up 0.001 z) and of the turn about y.
    const QMatrix4x4 perspective(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.001f, 1);
    const QMatrix4x4 turn(cosA, 0, sinA, 0, 0, 1, 0, 0, -sinA, 0, cosA, 0, 0, 0, 0, 1);
    QMatrix4x4 m;
    // The last factor acts first on a point: the centre moves to the origin, the turn and
    // perspective apply, and the centre moves back.
    m.translate(static_cast<float>(width / 2), static_cast<float>(height / 2));
    m *= perspective * turn;
    m.translate(static_cast<float>(-width / 2), static_cast<float>(-height / 2));
    return m;
}

HeroBannerModel::HeroBannerModel(QObject *parent) : QObject(parent) {
    // The rating's decimal sign and the category's upper case follow the locale.
    connect(&localeProvider(), &LocaleNotifier::changed, this, &HeroBannerModel::refresh);
}

HeroBannerModel::~HeroBannerModel() = default;

void HeroBannerModel::setItem(const QVariant &item) { setMediaItem(item.value<MediaItem>()); }

void HeroBannerModel::setMediaItem(const MediaItem &item) {
    if (item == m_item)
        return;
    m_item = item;
    // Must come before follow(), which may fill the detail at once; without it the previous item's
    // detail would stay until a new one arrives.
    m_detail.reset();
    follow();
    Q_EMIT itemChanged();
    refresh();
}

void HeroBannerModel::setLookUp(bool lookUp) {
    if (lookUp == m_lookUp)
        return;
    m_lookUp = lookUp;
    follow();
    Q_EMIT itemChanged();
    refresh();
}

void HeroBannerModel::setDetail(std::optional<TmdbDetail> detail) {
    // While a provider is followed, its next change replaces this detail.
    m_detail = std::move(detail);
    refresh();
}

void HeroBannerModel::setWindowWidth(qreal width) {
    // qFuzzyCompare is relative and useless against 0, the reason for adding 1 to both sides.
    if (qFuzzyCompare(width + 1, m_windowWidth + 1))
        return;
    m_windowWidth = width;
    refresh();
}

void HeroBannerModel::follow() {
    // The handler below reads m_provider, so a late signal from the old provider would meet a null
    // pointer or another item's state.
    if (m_provider)
        disconnect(m_provider.get(), nullptr, this, nullptr);
    m_provider.reset();
    if (!m_lookUp || m_item.isNull())
        return;
    m_provider = tmdbDetailProvider(TmdbLookupArgs::fromItem(m_item));
    connect(m_provider.get(), &ProviderBase::changed, this, [this] {
        const std::optional<TmdbDetail> *value = m_provider->state().valueOrNull();
        // An error drops the detail even if the state still carries a value; the banner then shows
        // catalogue data alone.
        m_detail = value && !m_provider->state().hasError() ? *value : std::nullopt;
        refresh();
    });
    // The signal only tells of later changes, so a value already present is taken here; the
    // callers refresh afterwards.
    const std::optional<TmdbDetail> *value = m_provider->state().valueOrNull();
    if (value && m_provider->state().hasData())
        m_detail = *value;
}

void HeroBannerModel::refresh() {
    if (m_item.isNull()) {
        m_content = HeroBannerContent();
    } else {
        const LocaleState *locale = localeProvider().state().valueOrNull();
        m_content = heroBannerContent(m_item, m_detail, m_windowWidth, locale ? locale->code : QString());
    }
    Q_EMIT contentChanged();
}

QString HeroBannerModel::background() const {
    switch (m_content.background) {
    case HeroBannerContent::Background::Backdrop:
        return QStringLiteral("backdrop");
    case HeroBannerContent::Background::Poster:
        return QStringLiteral("poster");
    case HeroBannerContent::Background::Surface:
        return QStringLiteral("surface");
    }
    return {};
}

} // namespace morvet
