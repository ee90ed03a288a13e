/*
 * Presents a window of a source model's rows as a list of its own by shifting row numbers; no item
 * is copied. Row changes in the source reset the slice, while moving or resizing the window adds
 * or removes rows only at its end and announces the rest as changed data. The announced row count
 * is kept apart from the wanted count, so that views hear of each change in the order Qt's model
 * protocol asks for.
 */
#include "shared/widgets/browse/media_list_slice.h"

#include <algorithm>

namespace morvet {

MediaListSlice::MediaListSlice(QObject *parent) : QAbstractListModel(parent) {}

void MediaListSlice::setSource(MediaListModel *source) {
    if (m_source == source)
        return;
    beginResetModel();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    // Zero stands for no source; a real value is worked out below.
    m_rowRole = 0;
    if (m_source) {
        const auto reset = [this] {
            beginResetModel();
            m_shown = shownRows();
            endResetModel();
        };
        connect(m_source, &QAbstractItemModel::modelReset, this, reset);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, reset);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, reset);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, reset);
        connect(m_source, &QAbstractItemModel::rowsMoved, this, reset);
        connect(m_source, &QAbstractItemModel::dataChanged, this, &MediaListSlice::onSourceDataChanged);
        // QObject emits destroyed from its own destructor, when the model part of the source is
        // already gone, so the count is set to 0 without asking the source.
        connect(m_source, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_shown = 0;
            endResetModel();
        });
        const QHash<int, QByteArray> roles = m_source->roleNames();
        // One above the highest source role, so "row" can't collide with a role that is passed
        // through.
        m_rowRole = roles.isEmpty() ? Qt::UserRole + 1 : *std::max_element(roles.keyBegin(), roles.keyEnd()) + 1;
    }
    m_shown = shownRows();
    endResetModel();
    Q_EMIT sourceChanged();
}

void MediaListSlice::setFirst(int first) {
    first = std::max(0, first);
    if (first == m_first)
        return;
    // The old count has to be taken before the window moves, since resize() compares it with the
    // new one.
    const int before = m_shown;
    m_first = first;
    resize(before);
    Q_EMIT firstChanged();
}

void MediaListSlice::setCount(int count) {
    count = std::max(0, count);
    if (count == m_count)
        return;
    const int before = m_shown;
    m_count = count;
    resize(before);
    Q_EMIT countChanged();
}

int MediaListSlice::shownRows() const {
    if (!m_source)
        return 0;
    // With 10 source rows, first 8 and count 4 give 2 rows; first 12 gives -2, raised to 0.
    return std::clamp(std::min(m_count, m_source->rowCount() - m_first), 0, m_count);
}

void MediaListSlice::resize(int before) {
    const int after = shownRows();
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_shown = after;
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_shown = after;
        endInsertRows();
    }
    // The rows that stayed now show other items of the source.
    const int kept = std::min(before, after);
    // Going from first 0 to 8 with count 4 over 10 rows removes rows 2 and 3, then announces rows
    // 0 and 1 as changed.
    if (kept > 0)
        Q_EMIT dataChanged(index(0), index(kept - 1));
}

void MediaListSlice::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QList<int> &roles) {
    // Cuts the changed range to the window and shifts it: for first 4 with 4 rows shown, source
    // rows 3 to 9 become 0 to 3. Rows 0 to 2 give 0 to -2, an empty range that is not announced.
    const int from = std::max(topLeft.row(), m_first) - m_first;
    const int to = std::min(bottomRight.row(), m_first + m_shown - 1) - m_first;
    if (from <= to)
        Q_EMIT dataChanged(index(from), index(to), roles);
}

int MediaListSlice::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shown; }

QVariant MediaListSlice::data(const QModelIndex &index, int role) const {
    if (!m_source || !index.isValid() || index.row() >= m_shown)
        return {};
    const int row = m_first + index.row();
    if (role == m_rowRole)
        return row;
    return m_source->data(m_source->index(row, 0), role);
}

QHash<int, QByteArray> MediaListSlice::roleNames() const {
    QHash<int, QByteArray> roles = m_source ? m_source->roleNames() : QHash<int, QByteArray>();
    roles.insert(m_rowRole ? m_rowRole : Qt::UserRole + 1, "row");
    return roles;
}

} // namespace morvet
