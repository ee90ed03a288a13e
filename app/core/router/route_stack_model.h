#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

namespace morvet {

// One side of the router's page stack (the pages inside the shell, or the
// full-screen ones over it), bottom first, as a list model of page
// descriptions (Router::describe). A change keeps the rows of the bottom
// pages that stay (same key), removes the rest and inserts the new ones, then
// says with moved(kept) how many bottom rows stayed, so that a StackView can
// follow without comparing pages itself.
class RouteStackModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router provides its page stacks")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString topLocation READ topLocation NOTIFY topLocationChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, LocationRole, NameRole, PageRole };

    explicit RouteStackModel(QObject *parent = nullptr);

    // The pages now on this side, each a description with its "key".
    void setPages(QList<QVariantMap> pages);

    int count() const { return static_cast<int>(m_pages.size()); }
    // The location of the top page, empty when there is none.
    QString topLocation() const;
    // The description of the page in that row (empty outside the rows).
    Q_INVOKABLE QVariantMap get(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // The rows from kept on were replaced (kept == count(): only removed).
    void moved(int kept);
    void countChanged();
    void topLocationChanged();

private:
    QList<QVariantMap> m_pages;
};

} // namespace morvet
