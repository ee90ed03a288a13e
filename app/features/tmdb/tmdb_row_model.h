#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

namespace morvet {

// A list of ready-to-show text rows for the TMDB screens: search hits, a
// person's facts, best-known titles and acting credits. Every text is plain
// text as TMDB gave it or as the view model formed it; a new list is a reset.
//
// Roles: title, detail (a second line, "" when none), poster (an image
// address, "" when none), year ("" when none), vote ("" when none), badge
// ("" when none), pickable (a hit can be chosen) and lines (the detail cut
// at its line breaks, for a list of names that each read in their own
// direction).
class TmdbRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The rows come from the TMDB screens' view models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Row {
        QString title;
        QString detail;
        QString poster;
        QString year;
        QString vote;
        QString badge;
        bool pickable = true;
        bool operator==(const Row &) const = default;
    };
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DetailRole,
        PosterRole,
        YearRole,
        VoteRole,
        BadgeRole,
        PickableRole,
        LinesRole
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    int count() const { return static_cast<int>(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

} // namespace morvet
