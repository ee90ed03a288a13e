#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

namespace morvet {

// The navigation items of one place of the shell (the rail, its foot, the
// bottom bar, the "more" sheet) with the selected one marked. A new
// selection changes the two rows concerned, new labels (another language)
// change the rows in place.
class NavItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell model provides its navigation items")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Item {
        QString label;
        QString icon;  // glyph of the icon font
        QString route; // the location it goes to; empty for "more"
        int position;  // what the selection is compared with
        bool more = false;
    };
    enum Role { LabelRole = Qt::UserRole + 1, IconRole, RouteRole, SelectedRole, MoreRole };

    explicit NavItemsModel(QObject *parent = nullptr);

    void setItems(QList<Item> items);
    // Marks the item at that position (none when no item has it).
    void setSelected(int position);

    int count() const { return static_cast<int>(m_items.size()); }
    const QList<Item> &items() const { return m_items; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void changedAt(int position, const QList<int> &roles);

    QList<Item> m_items;
    int m_selected = -1;
};

} // namespace morvet
