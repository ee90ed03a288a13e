/*
 * Turns the browser's category choice into the state of a hero banner: its theme, its featured
 * titles and the page shown for each. A choice is first reduced to CategoryHeroInputs, which
 * setInputs compares with the previous ones; a real change is picked at once or on a worker, and
 * installPicks then builds pages from the items alone. followDetails subscribes to a TMDB provider
 * per pick and rebuilds that row's page as its detail changes. Picks, pages and providers share
 * one row numbering, so they are replaced together, and a generation counter discards results of
 * superseded picks.
 */
#include "features/vod/category_hero_model.h"

#include "core/l10n/locale_format.h"
#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "features/tmdb/title_cleaning.h"
#include "features/tmdb/tmdb_lookup_args.h"
#include "features/tmdb/tmdb_providers.h"
#include "features/vod/featured_picker.h"
#include "shared/player_location.h"
#include "shared/widgets/cards/hero_banner_model.h"

#include <QFutureWatcher>
#include <QtConcurrent>

namespace morvet {

namespace {

const QString kAll = QStringLiteral("all");

QString collapsed(const QString &text) { return text.simplified(); }

// Lists sharing the same storage are settled by size alone, which spares walking thousands of
// items when the browser hands over the same list again; otherwise the elements are compared.
bool sameItems(const MediaItemList &a, const MediaItemList &b) {
    return a.constData() == b.constData() ? a.size() == b.size() : a == b;
}

} // namespace

CategoryHeroInputs categoryHeroInputs(const CategorySelection &selection, const QString &featuredLabel,
                                      const QString &kindLabel) {
    CategoryHeroInputs inputs;
    // The default inputs have shown false, which setInputs answers by installing no picks.
    if (!selection.smartId.isNull())
        return inputs;
    inputs.shown = true;
    inputs.items = selection.items;
    if (selection.rawCategory.isNull() && selection.prefix.isNull()) {
        inputs.categoryKey = kAll;
        inputs.label = featuredLabel;
        return inputs;
    }
    // Takes the first text that is not null, so an empty but non-null text still wins over the
    // later ones. A null rawCategory with prefix "EN" gives "EN" as both key and name.
    const auto firstOf = [](std::initializer_list<const QString *> texts) {
        for (const QString *text : texts) {
            if (!text->isNull())
                return *text;
        }
        return QString();
    };
    inputs.categoryKey = firstOf({&selection.rawCategory, &selection.prefix, &selection.label});
    if (inputs.categoryKey.isNull())
        inputs.categoryKey = kAll;
    inputs.categoryName = firstOf({&selection.rawCategory, &selection.prefix});
    inputs.label = firstOf({&selection.label, &selection.prefix});
    // Unlike firstOf, this test also catches an empty label, so the banner falls back to the
    // kind's name.
    if (inputs.label.isEmpty())
        inputs.label = kindLabel;
    return inputs;
}

// The poster appears at 760, a little before the height steps up at 768: a width of 764 gives
// height 300 with a 150 wide poster, 800 gives 360, and 1200 switches every size to its large
// value.
CategoryHeroLayout CategoryHeroLayout::forWidth(double windowWidth) {
    CategoryHeroLayout layout;
    const bool large = windowWidth >= 1200;
    layout.height = large ? 420 : windowWidth >= 768 ? 360 : 300;
    layout.showPoster = windowWidth >= 760;
    layout.inset = large ? 36 : 24;
    layout.titleSize = large ? 32 : 26;
    layout.posterWidth = large ? 180 : 150;
    return layout;
}

// Runs once without a detail and again when one arrives. The background prefers TMDB's backdrop,
// then the item's, and only then a poster, again TMDB's before the item's logo; with none of them
// it stays None with an empty image.
CategoryHeroPage CategoryHeroPage::of(const MediaItem &item, const std::optional<TmdbDetail> &detail) {
    CategoryHeroPage page;
    QString backdrop;
    if (detail && !detail->backdropUrl.isEmpty())
        backdrop = detail->backdropUrl;
    else if (!item.backdropUrl().isEmpty())
        backdrop = item.backdropUrl();
    const QString poster = detail && !detail->posterUrl.isEmpty() ? detail->posterUrl : item.logoUrl();
    if (!backdrop.isEmpty()) {
        page.background = Background::Backdrop;
        page.image = backdrop;
    } else if (!poster.isEmpty()) {
        page.background = Background::Poster;
        page.image = poster;
    }
    page.title = headingTitle(item.name());
    QStringList facts;
    if (item.rating())
        facts.append(QStringLiteral("\u2605 ") + LocaleFormat::current().decimal(*item.rating(), 1));
    // The title must be set before this, since headingYear takes it along with the item's year.
    if (const QString year = headingYear(page.title, item.year()); !year.isEmpty())
        facts.append(year);
    page.facts = facts.join(QStringLiteral("  \u00B7  "));
    // A plot of nothing but white space counts as missing and lets the overview through.
    if (!item.plot().trimmed().isEmpty())
        page.plot = collapsed(item.plot());
    else if (detail)
        page.plot = collapsed(detail->overview);
    // Built from the item only, so the tilted poster does not change when the detail arrives.
    page.posterImage = !item.logoUrl().isEmpty() ? item.logoUrl() : item.backdropUrl();
    const QString trimmed = item.name().trimmed();
    // A character outside the basic plane takes two UTF-16 units, and taking just one would leave
    // half a surrogate pair.
    page.letter = trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(trimmed.at(0).isHighSurrogate() ? 2 : 1).toUpper();
    return page;
}

// ------------------------------------------------------------------ pages

void CategoryHeroPagesModel::setPages(std::vector<CategoryHeroPage> pages) {
    beginResetModel();
    m_pages = std::move(pages);
    endResetModel();
}

void CategoryHeroPagesModel::setPage(int row, CategoryHeroPage page) {
    if (row < 0 || row >= rowCount())
        return;
    // Compared before the old page is overwritten. The roles expose only background and image, so
    // a change of text alone emits nothing here; followDetails announces it through
    // currentChanged.
    const bool same = m_pages[static_cast<std::size_t>(row)].image == page.image &&
                      m_pages[static_cast<std::size_t>(row)].background == page.background;
    m_pages[static_cast<std::size_t>(row)] = std::move(page);
    if (!same)
        Q_EMIT dataChanged(index(row), index(row), {BackgroundRole, ImageRole});
}

int CategoryHeroPagesModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_pages.size());
}

QVariant CategoryHeroPagesModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CategoryHeroPage &page = m_pages[static_cast<std::size_t>(index.row())];
    switch (role) {
    case BackgroundRole:
        return page.background == CategoryHeroPage::Background::Backdrop ? QStringLiteral("backdrop")
               : page.background == CategoryHeroPage::Background::Poster ? QStringLiteral("poster")
                                                                          : QStringLiteral("none");
    case ImageRole:
        return page.image;
    default:
        return {};
    }
}

QHash<int, QByteArray> CategoryHeroPagesModel::roleNames() const {
    return {{BackgroundRole, "background"}, {ImageRole, "image"}};
}

// ------------------------------------------------------------------ hero

CategoryHeroModel::CategoryHeroModel(QObject *parent) : QObject(parent) {}

CategoryHeroModel::~CategoryHeroModel() { ++m_generation; }

void CategoryHeroModel::setInputs(CategoryHeroInputs inputs, VodKind kind) {
    const bool same = inputs.shown == m_inputs.shown && inputs.categoryKey == m_inputs.categoryKey &&
                      kind == m_kind && sameItems(inputs.items, m_inputs.items);
    const bool labelChanged = inputs.label != m_inputs.label;
    // A null key means that no category has been shown yet or that the banner was hidden, so the
    // theme is resolved even if the name is unchanged.
    const bool themeChanged = inputs.categoryName != m_inputs.categoryName || m_inputs.categoryKey.isNull();
    m_inputs = std::move(inputs);
    m_kind = kind;
    if (themeChanged) {
        const HeroTheme theme = HeroThemeResolver::resolve(m_inputs.categoryName);
        if (!(theme == m_theme)) {
            m_theme = theme;
            Q_EMIT this->themeChanged();
        }
    }
    if (same) {
        // The label property notifies through picksChanged; the picks, pages and current title
        // stay as they are.
        if (labelChanged)
            Q_EMIT picksChanged();
        return;
    }
    // Raised before any branch, so hiding the banner or picking a small list at once also retires
    // a worker still running for an earlier choice.
    const quint64 generation = ++m_generation;
    if (!m_inputs.shown) {
        installPicks({});
        return;
    }
    const MediaItemList items = m_inputs.items;
    const QString key = m_inputs.categoryKey;
    const QDateTime now = appClock().nowLocal();
    if (items.size() < kWorkerFrom) {
        installPicks(FeaturedPicker::pick(items, key, now));
        return;
    }
    // The previous picks stay on display until the worker finishes. The job holds its own copies
    // of items, key and time, so it never touches the model.
    auto *watcher = new QFutureWatcher<MediaItemList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_generation)
            installPicks(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([items, key, now] { return FeaturedPicker::pick(items, key, now); }));
}

void CategoryHeroModel::installPicks(MediaItemList picks) {
    m_picks = std::move(picks);
    m_current = 0;
    // The old callbacks captured row numbers that would now address the new pages, so they are cut
    // off before the providers are released.
    for (const auto &provider : m_details)
        disconnect(provider.get(), nullptr, this, nullptr);
    m_details.clear();
    std::vector<CategoryHeroPage> pages;
    pages.reserve(static_cast<std::size_t>(m_picks.size()));
    for (const MediaItem &item : std::as_const(m_picks))
        pages.push_back(CategoryHeroPage::of(item, std::nullopt));
    m_pages.setPages(std::move(pages));
    // Follows the pages and the reset of m_current, because a provider that already has data
    // updates its row immediately and reads both.
    followDetails();
    Q_EMIT picksChanged();
    Q_EMIT currentChanged();
}

void CategoryHeroModel::followDetails() {
    for (int row = 0; row < m_picks.size(); ++row) {
        const MediaItem item = m_picks.at(row);
        auto provider = tmdbDetailProvider(TmdbLookupArgs::fromItem(item));
        // The provider is captured as a raw pointer because m_details keeps it alive; a shared
        // pointer inside its own connection would make it hold itself.
        const auto update = [this, row, item, raw = provider.get()] {
            const std::optional<TmdbDetail> *value = raw->state().valueOrNull();
            // No value yet, an error and a lookup that found nothing all lead to a page built from
            // the item alone.
            const std::optional<TmdbDetail> detail =
                value && !raw->state().hasError() ? *value : std::optional<TmdbDetail>();
            m_pages.setPage(row, CategoryHeroPage::of(item, detail));
            if (row == m_current)
                Q_EMIT currentChanged();
        };
        connect(provider.get(), &ProviderBase::changed, this, update);
        m_details.push_back(std::move(provider));
        // Data loaded earlier may bring no further change signal, so it is applied right away.
        if (m_details.back()->state().hasData())
            update();
    }
}

const CategoryHeroPage &CategoryHeroModel::currentPage() const {
    // One blank page stands in when there are no picks, so the text properties read as empty. The
    // returned reference holds only until the pages are replaced.
    static const CategoryHeroPage none;
    const auto &pages = m_pages.pages();
    return m_current >= 0 && m_current < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(m_current)]
                                                                         : none;
}

void CategoryHeroModel::setCurrentIndex(int index) {
    if (index == m_current || index < 0 || index >= count())
        return;
    m_current = index;
    Q_EMIT currentChanged();
}

void CategoryHeroModel::setWindowWidth(qreal width) {
    // qFuzzyCompare is relative and unsuitable near zero, hence the offset of 1. The initial width
    // of 0 needs no layout pass, as the default layout equals that of width 0.
    if (qFuzzyCompare(width + 1, m_windowWidth + 1))
        return;
    m_windowWidth = width;
    m_layout = CategoryHeroLayout::forWidth(width);
    Q_EMIT layoutChanged();
}

QMatrix4x4 CategoryHeroModel::posterTransform() const { return heroPosterTransform(posterWidth(), posterHeight()); }

int CategoryHeroModel::shiftTarget(int step) const {
    const int n = count();
    if (n < 2)
        return -1;
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // from 0 with 5 titles, step -1 gives -1, then 4. The current index is not moved here.
    return ((m_current + step) % n + n) % n;
}

// The router is held weakly, so an unset or destroyed one falls back to the application's.
Router &CategoryHeroModel::router() const { return m_router ? *m_router : appRouter(); }

void CategoryHeroModel::play() {
    // With no picks m_current is still 0 and count() is 0, so this also covers the empty banner.
    if (m_current < 0 || m_current >= count())
        return;
    const MediaItem item = m_picks.at(m_current);
    // A series opens its detail page, as details() does; only the other kind goes to the player.
    if (m_kind == VodKind::Series) {
        router().pushLocationOnce(vodDetailLocation(m_kind, item.sourceId(), item.streamId()));
        return;
    }
    openPlayer(router(), {.item = item});
}

void CategoryHeroModel::details() {
    if (m_current < 0 || m_current >= count())
        return;
    const MediaItem item = m_picks.at(m_current);
    router().pushLocationOnce(vodDetailLocation(m_kind, item.sourceId(), item.streamId()));
}

} // namespace morvet
