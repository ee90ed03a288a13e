#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace morvet {

// One row of a list the player's settings panel picks from: a label (fixed
// text, or a translation key), an optional second line, an optional colour
// (the swatches) or weight (the weight chips), and whether it is the one in
// use. The view runs the panel's action with the row's index.
class ChoiceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player settings")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
public:
    struct Choice {
        QString label;
        QString labelKey; // translated by the view when set, instead of label
        QString description;
        QColor color;     // swatches: the colour; invalid otherwise
        int weight = 0;   // weight chips: the font weight; 0 otherwise
    };

    enum Role { LabelRole = Qt::UserRole + 1, LabelKeyRole, DescriptionRole, ColorRole, TransparentRole, WeightRole, SelectedRole };

    explicit ChoiceListModel(QObject *parent = nullptr);

    void setChoices(QList<Choice> choices);
    // The row in use; -1: none. Only the rows whose mark changes are announced.
    void setSelectedRow(int row);

    int count() const { return static_cast<int>(m_choices.size()); }
    int selectedRow() const { return m_selected; }
    const Choice &at(int row) const { return m_choices.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void selectedRowChanged();

private:
    QList<Choice> m_choices;
    int m_selected = -1;
};

} // namespace morvet
