#pragma once

#include "features/sources/media_item.h"
#include "features/tmdb/tmdb_records.h"

#include <QMatrix4x4>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace morvet {

template <class T>
class AsyncProvider;

// What a hero banner shows for one item, its TMDB detail (or none) and the
// window width.
struct HeroBannerContent {
    enum class Background { Backdrop, Poster, Surface };

    double height = 380;
    double inset = 28;      // left and right; 24 above and below
    double titleSize = 32;
    QString backdrop;       // TMDB's, else the item's; empty when neither
    QString poster;         // TMDB's poster when there is one, else the item's logo
    Background background = Background::Surface;
    QString category;       // the item's category in capitals; empty without one
    QString title;
    QString meta;           // "★ 7.4  ·  2019"; empty when neither is known
    QString plot;
    bool showPoster = false; // the tilted poster at the right
    double posterWidth = 160;
    double posterHeight = 240;
    QString posterImage;     // the tilted poster's image
};

// The banner's breakpoints: the poster from 760, the medium height from
// 768, the large layout from 1200.
HeroBannerContent heroBannerContent(const MediaItem &item, const std::optional<TmdbDetail> &detail,
                                    double windowWidth, const QString &language = {});

// The tilted poster's transform for a box of that size: turned by -0.14
// radians about its vertical centre line, seen with a perspective factor of
// 0.001.
QMatrix4x4 heroPosterTransform(double width, double height);

// The view model of HeroBanner: the item, the window width, and the item's
// TMDB detail, looked up by the banner itself (the catalogue data alone is
// shown while it loads, when it fails and when there is none).
class HeroBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY contentChanged)
    Q_PROPERTY(bool lookUp READ lookUp WRITE setLookUp NOTIFY itemChanged)
    Q_PROPERTY(qreal height READ height NOTIFY contentChanged)
    Q_PROPERTY(qreal inset READ inset NOTIFY contentChanged)
    Q_PROPERTY(qreal titleSize READ titleSize NOTIFY contentChanged)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY contentChanged)
    Q_PROPERTY(QString poster READ poster NOTIFY contentChanged)
    Q_PROPERTY(QString background READ background NOTIFY contentChanged)
    Q_PROPERTY(QString category READ category NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString meta READ meta NOTIFY contentChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY contentChanged)
    Q_PROPERTY(bool showPoster READ showPoster NOTIFY contentChanged)
    Q_PROPERTY(qreal posterWidth READ posterWidth NOTIFY contentChanged)
    Q_PROPERTY(qreal posterHeight READ posterHeight NOTIFY contentChanged)
    Q_PROPERTY(QString posterImage READ posterImage NOTIFY contentChanged)
    Q_PROPERTY(QMatrix4x4 posterTransform READ posterTransform NOTIFY contentChanged)
public:
    explicit HeroBannerModel(QObject *parent = nullptr);
    ~HeroBannerModel() override;

    QVariant item() const { return QVariant::fromValue(m_item); }
    void setItem(const QVariant &item);
    void setMediaItem(const MediaItem &item);
    // Off: no lookup, only a detail given with setDetail (a screen that has
    // the detail already).
    bool lookUp() const { return m_lookUp; }
    void setLookUp(bool lookUp);
    void setDetail(std::optional<TmdbDetail> detail);

    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);

    const HeroBannerContent &content() const { return m_content; }
    qreal height() const { return m_content.height; }
    qreal inset() const { return m_content.inset; }
    qreal titleSize() const { return m_content.titleSize; }
    QString backdrop() const { return m_content.backdrop; }
    QString poster() const { return m_content.poster; }
    QString background() const;
    QString category() const { return m_content.category; }
    QString title() const { return m_content.title; }
    QString meta() const { return m_content.meta; }
    QString plot() const { return m_content.plot; }
    bool showPoster() const { return m_content.showPoster; }
    qreal posterWidth() const { return m_content.posterWidth; }
    qreal posterHeight() const { return m_content.posterHeight; }
    QString posterImage() const { return m_content.posterImage; }
    QMatrix4x4 posterTransform() const { return heroPosterTransform(m_content.posterWidth, m_content.posterHeight); }

Q_SIGNALS:
    void itemChanged();
    void contentChanged();

private:
    void follow();
    void refresh();

    MediaItem m_item;
    bool m_lookUp = true;
    qreal m_windowWidth = 0;
    std::optional<TmdbDetail> m_detail;
    std::shared_ptr<AsyncProvider<std::optional<TmdbDetail>>> m_provider; // the lookup followed
    HeroBannerContent m_content;
};

} // namespace morvet
