#pragma once

#include "features/player/series_queue.h"
#include "shared/choice_list_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace morvet {

// The episodes of the season the picker lists: number, title, meta line,
// plot, picture (the episode's, else the series cover) and whether it is
// the one playing.
class EpisodeRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the episode picker")
public:
    enum Role { NumberRole = Qt::UserRole + 1, TitleRole, MetaRole, PlotRole, ImageRole, CurrentRole };

    using QAbstractListModel::QAbstractListModel;

    // The rows: positions in the queue's episodes.
    void setRows(const SeriesQueue &queue, const QList<int> &positions);
    int positionAt(int row) const { return row >= 0 && row < m_positions.size() ? m_positions.at(row) : -1; }
    const QList<int> &positions() const { return m_positions; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    SeriesQueue m_queue;
    QList<int> m_positions;
};

// The episode picker sheet without pixels. open() takes the queue that
// plays: its episodes grouped by season (seasons ascending, each season's
// episodes in queue order), the season of the episode playing chosen. A row
// picked closes the sheet and, unless it is the episode playing, asks the
// screen to switch to it.
class EpisodePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen")
    Q_PROPERTY(bool opened READ opened NOTIFY openedChanged)
    Q_PROPERTY(QString seriesName READ seriesName NOTIFY seasonChanged)
    // 0: no season, 1: one season (its number in seasonNumber), 2: several
    // (the drop-down over seasons).
    Q_PROPERTY(int seasonMode READ seasonMode NOTIFY seasonChanged)
    Q_PROPERTY(int seasonNumber READ seasonNumber NOTIFY seasonChanged)
    Q_PROPERTY(morvet::ChoiceListModel *seasons READ seasons CONSTANT)
    Q_PROPERTY(morvet::EpisodeRowsModel *episodes READ episodes CONSTANT)
    // The row of the episode playing, -1 when the season shown holds none.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY seasonChanged)
public:
    explicit EpisodePickerModel(QObject *parent = nullptr);

    void open(const SeriesQueue &queue);
    Q_INVOKABLE void close();
    // The drop-down's choice: a row of seasons.
    Q_INVOKABLE void selectSeason(int row);
    // A row of episodes.
    Q_INVOKABLE void pick(int row);

    bool opened() const { return m_queue.has_value(); }
    QString seriesName() const;
    int seasonMode() const { return int(std::min<qsizetype>(m_seasonKeys.size(), 2)); }
    int seasonNumber() const { return m_selectedSeason; }
    ChoiceListModel *seasons() { return &m_seasons; }
    EpisodeRowsModel *episodes() { return &m_rows; }
    int currentRow() const;

    const QList<int> &seasonKeys() const { return m_seasonKeys; }
    const QMap<int, QList<int>> &indicesBySeason() const { return m_indicesBySeason; }
    int selectedSeason() const { return m_selectedSeason; }

Q_SIGNALS:
    void openedChanged();
    void seasonChanged();
    // Another episode than the one playing was chosen: its position.
    void episodeChosen(int position);

private:
    void showSeason(int season);

    std::optional<SeriesQueue> m_queue;
    QList<int> m_seasonKeys;
    QMap<int, QList<int>> m_indicesBySeason;
    int m_selectedSeason = 0;
    ChoiceListModel m_seasons;
    EpisodeRowsModel m_rows;
};

} // namespace morvet
