#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>

#include "shared/media_list_model.h"

namespace morvet {

// A run of consecutive rows of another list model (count rows from first),
// with the same roles plus "row", the row in the source. One line of a grid
// drawn as a list of lines uses one: a delegate that is reused for another
// line keeps its tiles, which only see their roles change.
class MediaListSlice : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::MediaListModel *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int first READ first WRITE setFirst NOTIFY firstChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
public:
    explicit MediaListSlice(QObject *parent = nullptr);

    MediaListModel *source() const { return m_source; }
    void setSource(MediaListModel *source);
    int first() const { return m_first; }
    void setFirst(int first);
    int count() const { return m_count; }
    void setCount(int count);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void sourceChanged();
    void firstChanged();
    void countChanged();

private:
    // The rows shown: count, cut to what the source has from first.
    int shownRows() const;
    void resize(int before);
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    QPointer<MediaListModel> m_source;
    int m_first = 0;
    int m_count = 0;
    int m_rowRole = 0;
    int m_shown = 0;
};

} // namespace morvet
