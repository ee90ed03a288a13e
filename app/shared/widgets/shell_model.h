#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

namespace morvet {

class Router;

// The view model of the navigation shell: the twelve destinations with their
// translated labels, which layout the window width asks for (side rail from
// 720 wide, a bottom bar below), and which item the current location selects.
class ShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY widthChanged)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY locationChanged)
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList primaryItems READ primaryItems NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList moreItems READ moreItems NOTIFY itemsChanged)
    Q_PROPERTY(QString moreLabel READ moreLabel NOTIFY itemsChanged)
    Q_PROPERTY(int railIndex READ railIndex NOTIFY locationChanged)
    Q_PROPERTY(int barIndex READ barIndex NOTIFY locationChanged)
public:
    static constexpr qreal kWideFrom = 720;
    static constexpr int kMoreIndex = 5;

    struct NavItem {
        const char *labelKey;
        QString icon; // glyph of the icon font
        QString route;
        bool primary;
    };
    struct ResolvedNavItem {
        QString label;
        QString icon;
        QString route;
        bool primary;
    };

    explicit ShellModel(QObject *parent = nullptr);

    static const QList<NavItem> &navItems();
    static const QStringList &primaryRoutes();

    // The primary route a location belongs to, or empty.
    static QString primaryRouteOf(const QString &location);
    // The item the rail marks for a location (0, Home, when none fits).
    static int selectedRailIndex(const QString &location);
    // The bottom bar's item: one of the five primary ones, or 5 ("more").
    static int selectedBarIndex(const QString &location);
    static bool isWide(qreal width) { return width >= kWideFrom; }

    QList<ResolvedNavItem> resolvedItems() const;

    // The wordmark's two runs: the first two characters (the whole name when
    // shorter) and the rest.
    Q_INVOKABLE static QString brandHead(const QString &name);
    Q_INVOKABLE static QString brandTail(const QString &name);

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    bool wide() const { return isWide(m_width); }
    QString location() const { return m_location; }
    void setLocation(const QString &location);
    QVariantList items() const;
    QVariantList primaryItems() const;
    QVariantList moreItems() const;
    QString moreLabel() const;
    int railIndex() const { return selectedRailIndex(m_location); }
    int barIndex() const { return selectedBarIndex(m_location); }

Q_SIGNALS:
    void widthChanged();
    void locationChanged();
    void itemsChanged();

private:
    qreal m_width = 0;
    QString m_location;
};

// The wordmark's split for QML: `Brand.head(name)`, `Brand.tail(name)`.
class BrandBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Brand)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString head(const QString &name) const { return ShellModel::brandHead(name); }
    Q_INVOKABLE QString tail(const QString &name) const { return ShellModel::brandTail(name); }
};

} // namespace morvet
