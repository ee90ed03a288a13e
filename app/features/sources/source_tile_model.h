#pragma once

#include "shared/source_rows_model.h"

#include <QList>
#include <QQmlEngine>
#include <QString>

namespace morvet {

// The source tiles of a list: one row per source, every text ready to show.
// New rows for the same sources change the rows in place; other sources are
// a reset.
class SourceTileModel : public SourceRowsModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sources screen provides its tiles")
public:
    struct Row {
        QString sourceId;
        QString name;
        QString kindLabel; // "Xtream", "M3U" or "Direct"
        QString detail;    // the address (and user name), credentials hidden
        QString updated;   // the last-loaded line
        QString counts;    // items by kind; empty while not known
        QString failure;   // the last load's failure, empty when it did not fail
        QString failureDetail;
        QString warning;   // what the last load that ended well could not read, empty when nothing
        QString guideFailure; // the last guide fetch's failure, empty when it did not fail
        QString guideFailureDetail;
        bool loading = false; // a first load runs
        bool refreshing = false;
        bool deleting = false;

        bool operator==(const Row &) const = default;
    };
    enum Role {
        SourceIdRole = Qt::UserRole + 1,
        NameRole,
        KindLabelRole,
        DetailRole,
        UpdatedRole,
        CountsRole,
        FailureRole,
        FailureDetailRole,
        WarningRole,
        GuideFailureRole,
        GuideFailureDetailRole,
        LoadingRole,
        RefreshingRole,
        DeletingRole,
    };

    explicit SourceTileModel(QObject *parent = nullptr);

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }

    // The tiles' buttons: a delegate reaches its page through the model it
    // shows, which passes the request on.
    Q_INVOKABLE void refresh(const QString &sourceId) { Q_EMIT refreshRequested(sourceId); }
    Q_INVOKABLE void remove(const QString &sourceId) { Q_EMIT removeRequested(sourceId); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void refreshRequested(const QString &sourceId);
    void removeRequested(const QString &sourceId);

private:
    QList<Row> m_rows;
};

} // namespace morvet
