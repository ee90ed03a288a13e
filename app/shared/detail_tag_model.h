#pragma once

#include "core/state/provider.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <memory>

namespace morvet {

// The chips of one tag section of a detail page: each tag and the text it
// shows. A cast member shows the Latin form of the name once TMDB gave it
// (and leads to the person page under it), the name itself until then.
class DetailTagModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the detail pages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString kind READ kind CONSTANT)
public:
    enum Role { ValueRole = Qt::UserRole + 1, ShownRole };

    explicit DetailTagModel(QString kind, QObject *parent = nullptr);

    QString kind() const { return m_kind; }
    // A list equal to the one shown changes nothing.
    void setTags(const QStringList &tags);
    int count() const { return int(m_tags.size()); }
    QString shownAt(int row) const;
    // The item the tag pages leave out.
    void setItemId(const QString &id) { m_itemId = id; }

    // Asks for the chip's page: a cast member's person page under the shown
    // name, else the tag page (see tagLocation).
    Q_INVOKABLE void open(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void openRequested(const QString &location);

private:
    struct Tag {
        QString value;
        QString latin; // the Latin form, once known
        std::shared_ptr<AsyncProvider<QString>> lookup;
    };

    QString m_kind;
    QString m_itemId;
    QList<Tag> m_tags;
};

} // namespace morvet
