#pragma once

#include "shared/source_rows_model.h"

#include <QColor>
#include <QList>
#include <QQmlEngine>
#include <QString>

namespace morvet {

// The cards of the profile screen, every text ready to show. An information
// row whose value is empty is not shown. New rows for the same sources change
// the rows in place; other sources are a reset.
class ProfileCardModel : public SourceRowsModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The profile screen provides its cards")
public:
    struct Row {
        QString sourceId;
        QString name;
        QString kindLabel; // "Xtream", "M3U" or "URL"
        bool hasAccount = false;
        QString chipText; // empty: no chip
        QColor chipColor;
        QString username;
        QString expiry;
        QString connections;
        QString formats;
        QString server;
        QString timezone;
        QString message; // without an account: why, or that the source has none
        QString detail;  // the failure's own (redacted) message
        bool failed = false;
        QString updated; // the last-loaded line, empty when never loaded

        bool operator==(const Row &) const = default;
    };
    enum Role {
        SourceIdRole = Qt::UserRole + 1,
        NameRole,
        KindLabelRole,
        HasAccountRole,
        ChipTextRole,
        ChipColorRole,
        UsernameRole,
        ExpiryRole,
        ConnectionsRole,
        FormatsRole,
        ServerRole,
        TimezoneRole,
        MessageRole,
        DetailRole,
        FailedRole,
        UpdatedRole,
    };

    explicit ProfileCardModel(QObject *parent = nullptr);

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

} // namespace morvet
