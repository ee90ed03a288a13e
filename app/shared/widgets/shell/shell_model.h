#pragma once

#include "shared/widgets/shell/nav_items_model.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

namespace morvet {

class Router;

// The view model of the navigation shell: the twelve destinations with their
// translated labels, which layout the window width asks for (side rail from
// 720 wide, a bottom bar below), and which item the current location selects.
// The destinations' locations and label keys, and which item a route
// selects, come from the route table (Router::routes()).
class ShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY widthChanged)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY locationChanged)
    Q_PROPERTY(int railIndex READ railIndex NOTIFY locationChanged)
    Q_PROPERTY(int barIndex READ barIndex NOTIFY locationChanged)
    // The rail's entries (every destination but the profile), the profile at
    // its foot, the bottom bar's five primary destinations and "more", and
    // the "more" sheet's rows (the other seven).
    Q_PROPERTY(morvet::NavItemsModel *railItems READ railItems CONSTANT)
    Q_PROPERTY(morvet::NavItemsModel *railFooter READ railFooter CONSTANT)
    Q_PROPERTY(morvet::NavItemsModel *barItems READ barItems CONSTANT)
    Q_PROPERTY(morvet::NavItemsModel *sheetItems READ sheetItems CONSTANT)
public:
    static constexpr qreal kWideFrom = 720;
    static constexpr int kMoreIndex = 5;

    struct NavItem {
        QString labelKey;
        QString icon;  // glyph of the icon font
        QString route; // the destination's location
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
    // The primary and the other destinations as maps (label, icon, route,
    // primary, index among the twelve).
    QVariantList primaryItems() const;
    QVariantList moreItems() const;

    // The wordmark's two runs: the first two characters (the whole name when
    // shorter) and the rest.
    Q_INVOKABLE static QString brandHead(const QString &name);
    Q_INVOKABLE static QString brandTail(const QString &name);

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    bool wide() const { return isWide(m_width); }
    QString location() const { return m_location; }
    void setLocation(const QString &location);
    int railIndex() const { return selectedRailIndex(m_location); }
    int barIndex() const { return selectedBarIndex(m_location); }

    NavItemsModel *railItems() { return &m_railItems; }
    NavItemsModel *railFooter() { return &m_railFooter; }
    NavItemsModel *barItems() { return &m_barItems; }
    NavItemsModel *sheetItems() { return &m_sheetItems; }

Q_SIGNALS:
    void widthChanged();
    void locationChanged();

private:
    void updateItems();
    void updateSelection();

    qreal m_width = 0;
    QString m_location;
    NavItemsModel m_railItems;
    NavItemsModel m_railFooter;
    NavItemsModel m_barItems;
    NavItemsModel m_sheetItems;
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
