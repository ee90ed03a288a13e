/*
 * Holds the choices a view lists and marks at most one of them as selected. Replacing the choices
 * resets the model and drops the mark, so the selected row has to be set after the choices, not
 * before.
 */
#include "shared/choice_list_model.h"

#include <utility>

namespace morvet {

ChoiceListModel::ChoiceListModel(QObject *parent) : QAbstractListModel(parent) {}

void ChoiceListModel::setChoices(QList<Choice> choices) {
    beginResetModel();
    m_choices = std::move(choices);
    m_selected = -1;
    endResetModel();
    Q_EMIT countChanged();
    Q_EMIT selectedRowChanged();
}

void ChoiceListModel::setSelectedRow(int row) {
    // An out-of-range row means no selection: with three rows, 3 becomes -1.
    if (row < 0 || row >= count())
        row = -1;
    if (row == m_selected)
        return;
    const int previous = std::exchange(m_selected, row);
    // Moving the mark from 2 to 0 announces both rows; from -1 to 2 it announces row 2 alone.
    for (const int changed : {previous, row}) {
        if (changed >= 0)
            Q_EMIT dataChanged(index(changed), index(changed), {SelectedRole});
    }
    Q_EMIT selectedRowChanged();
}

int ChoiceListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant ChoiceListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const Choice &choice = m_choices.at(index.row());
    switch (role) {
    case LabelRole:
        return choice.label;
    case LabelKeyRole:
        return choice.labelKey;
    case DescriptionRole:
        return choice.description;
    case ColorRole:
        return choice.color;
    case TransparentRole:
        // An unset colour is invalid and does not count as transparent; a valid one with alpha 0
        // does.
        return choice.color.isValid() && choice.color.alpha() == 0;
    case WeightRole:
        return choice.weight;
    case SelectedRole:
        return index.row() == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChoiceListModel::roleNames() const {
    return {{LabelRole, "label"},         {LabelKeyRole, "labelKey"},
            {DescriptionRole, "description"}, {ColorRole, "swatch"},
            {TransparentRole, "transparent"}, {WeightRole, "weight"},
            {SelectedRole, "selected"}};
}

} // namespace morvet
