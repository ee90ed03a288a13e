#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

#include <utility>

namespace morvet {

// A list model of ready-to-show rows, one per source: rows for the same
// sources in the same order change in place (dataChanged on the rows whose
// value changed), other sources are a reset. `Row` has a `sourceId` and
// compares by value.
class SourceRowsModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();

protected:
    template <class Row>
    void replaceRows(QList<Row> &current, QList<Row> next) {
        bool sameSources = next.size() == current.size();
        for (qsizetype i = 0; sameSources && i < next.size(); ++i)
            sameSources = next[i].sourceId == current[i].sourceId;
        if (!sameSources) {
            const qsizetype before = current.size();
            beginResetModel();
            current = std::move(next);
            endResetModel();
            if (current.size() != before)
                Q_EMIT countChanged();
            return;
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (next[i] == current[i])
                continue;
            current[i] = std::move(next[i]);
            const QModelIndex at = index(static_cast<int>(i));
            Q_EMIT dataChanged(at, at);
        }
    }
};

} // namespace morvet
