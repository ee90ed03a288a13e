#pragma once

#include "core/router/router.h"
#include "features/sources/media_item.h"
#include "features/tmdb/tmdb_records.h"
#include "features/vod/hero_theme.h"
#include "shared/vod_kind.h"
#include "shared/widgets/browse/category_browse_model.h"

#include <QAbstractListModel>
#include <QColor>
#include <QMatrix4x4>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace morvet {

template <class T>
class AsyncProvider;

// What the browser hands its hero for a choice: nothing for a collection,
// the whole list under the "featured" label, else the category's key, its
// name (for the theme) and its label.
struct CategoryHeroInputs {
    bool shown = false;
    QString categoryKey;  // "all" for the whole list
    QString categoryName; // null for the whole list
    QString label;
    MediaItemList items;
};

// featuredLabel names the "all" view, kindLabel stands for an empty label.
CategoryHeroInputs categoryHeroInputs(const CategorySelection &selection, const QString &featuredLabel,
                                      const QString &kindLabel);

// The sizes of the banner by window width.
struct CategoryHeroLayout {
    double height = 300;
    bool showPoster = false;
    double inset = 24;
    double titleSize = 26;
    double posterWidth = 150;

    static CategoryHeroLayout forWidth(double windowWidth);
};

// What one featured title shows: its background and its text block.
struct CategoryHeroPage {
    enum class Background { Backdrop, Poster, None };
    Background background = Background::None;
    QString image;       // the backdrop or the poster, by background
    QString title;       // white space collapsed
    QString facts;       // "★ 7.4  ·  2019"; empty when neither
    QString plot;        // the item's, else TMDB's overview; empty when neither
    QString posterImage; // the tilted poster: the logo, else the backdrop
    QString letter;      // the fallback poster's letter

    static CategoryHeroPage of(const MediaItem &item, const std::optional<TmdbDetail> &detail);
};

// The pages of the swipeable background, one per featured title.
class CategoryHeroPagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by CategoryHeroModel")
public:
    enum Role { BackgroundRole = Qt::UserRole + 1, ImageRole };
    using QAbstractListModel::QAbstractListModel;

    void setPages(std::vector<CategoryHeroPage> pages);
    void setPage(int row, CategoryHeroPage page);
    const std::vector<CategoryHeroPage> &pages() const { return m_pages; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<CategoryHeroPage> m_pages;
};

// The banner above the browser's grid: up to five featured titles of the
// choice (FeaturedPicker), coloured by the category's theme, one shown at a
// time with its TMDB detail when it comes.
class CategoryHeroModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the browser's view model")
    Q_PROPERTY(bool shown READ shown NOTIFY picksChanged)
    Q_PROPERTY(int count READ count NOTIFY picksChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(morvet::CategoryHeroPagesModel *pages READ pages CONSTANT)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor background2 READ background2 NOTIFY themeChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY themeChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY themeChanged)
    Q_PROPERTY(QString label READ label NOTIFY picksChanged)
    Q_PROPERTY(bool series READ series NOTIFY picksChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal height READ height NOTIFY layoutChanged)
    Q_PROPERTY(bool showPoster READ showPoster NOTIFY layoutChanged)
    Q_PROPERTY(qreal inset READ inset NOTIFY layoutChanged)
    Q_PROPERTY(qreal titleSize READ titleSize NOTIFY layoutChanged)
    Q_PROPERTY(qreal posterWidth READ posterWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal posterHeight READ posterHeight NOTIFY layoutChanged)
    Q_PROPERTY(QMatrix4x4 posterTransform READ posterTransform NOTIFY layoutChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(QString facts READ facts NOTIFY currentChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY currentChanged)
    Q_PROPERTY(QString posterImage READ posterImage NOTIFY currentChanged)
    Q_PROPERTY(QString letter READ letter NOTIFY currentChanged)
public:
    // Choices from this size on are picked on a worker.
    static constexpr qsizetype kWorkerFrom = 5000;

    explicit CategoryHeroModel(QObject *parent = nullptr);
    ~CategoryHeroModel() override;

    // The same key with the very same items changes nothing; anything else
    // picks again and goes back to the first title.
    void setInputs(CategoryHeroInputs inputs, VodKind kind);
    void setRouter(Router *router) { m_router = router; }
    const MediaItemList &picks() const { return m_picks; }
    HeroTheme theme() const { return m_theme; }

    bool shown() const { return !m_picks.isEmpty(); }
    int count() const { return static_cast<int>(m_picks.size()); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    CategoryHeroPagesModel *pages() { return &m_pages; }
    QColor background() const { return QColor::fromRgba(m_theme.background); }
    QColor background2() const { return QColor::fromRgba(m_theme.background2); }
    QColor accent() const { return QColor::fromRgba(m_theme.accent); }
    QString icon() const { return heroIconGlyph(m_theme.icon); }
    QString label() const { return m_inputs.label.toUpper(); }
    bool series() const { return m_kind == VodKind::Series; }

    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    qreal height() const { return m_layout.height; }
    bool showPoster() const { return m_layout.showPoster; }
    qreal inset() const { return m_layout.inset; }
    qreal titleSize() const { return m_layout.titleSize; }
    qreal posterWidth() const { return m_layout.posterWidth; }
    qreal posterHeight() const { return m_layout.posterWidth * 1.5; }
    QMatrix4x4 posterTransform() const;

    QString title() const { return currentPage().title; }
    QString facts() const { return currentPage().facts; }
    QString plot() const { return currentPage().plot; }
    QString posterImage() const { return currentPage().posterImage; }
    QString letter() const { return currentPage().letter; }

    // The page an arrow leads to (wrapping), or -1 when there is nowhere to go.
    Q_INVOKABLE int shiftTarget(int step) const;
    // The primary button (a series' page, a movie played from the start)
    // and the details button.
    Q_INVOKABLE void play();
    Q_INVOKABLE void details();

Q_SIGNALS:
    void picksChanged();
    void currentChanged();
    void themeChanged();
    void layoutChanged();

private:
    void installPicks(MediaItemList picks);
    void followDetails();
    const CategoryHeroPage &currentPage() const;
    Router &router() const;

    CategoryHeroInputs m_inputs;
    VodKind m_kind = VodKind::Movie;
    HeroTheme m_theme = HeroThemeResolver::defaultTheme();
    MediaItemList m_picks;
    int m_current = 0;
    CategoryHeroPagesModel m_pages;
    std::vector<std::shared_ptr<AsyncProvider<std::optional<TmdbDetail>>>> m_details;
    qreal m_windowWidth = 0;
    CategoryHeroLayout m_layout;
    quint64 m_generation = 0;
    QPointer<Router> m_router;
};

} // namespace morvet
