#pragma once

#include "core/router/router.h"
#include "core/state/provider.h"
#include "features/sources/media_item.h"
#include "shared/media_list_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

#include <memory>

namespace morvet {

// The page title of a tag list: "<Genres>: <tag>", "<Cast>: <tag>",
// "<Director>: <tag>", the tag alone for a category or any other type.
QString tagBrowseTitle(const QString &tag, const QString &tagType);
// Whether a tag list of that type starts the detail backfill (genre, cast
// and director lists do; category lists do not).
bool tagTypeStartsBackfill(const QString &tagType);

// The page of "/tag/:tagType/:tag": the library items carrying one tag,
// heaviest first, without the excluded item, following the related-titles
// index (and the backfill's progress). Opening a genre, cast or director
// list starts the detail backfill, so titles whose details were never
// fetched join it while it is open.
class TagBrowseViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString tag READ tag WRITE setTag NOTIFY inputsChanged)
    Q_PROPERTY(QString tagType READ tagType WRITE setTagType NOTIFY inputsChanged)
    Q_PROPERTY(QString exclude READ exclude WRITE setExclude NOTIFY inputsChanged)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(morvet::MediaListModel *items READ items CONSTANT)
public:
    explicit TagBrowseViewModel(QObject *parent = nullptr);
    ~TagBrowseViewModel() override;

    const QString &tag() const { return m_tag; }
    const QString &tagType() const { return m_tagType; }
    // The id of the item to leave out; "" for none.
    const QString &exclude() const { return m_exclude; }
    void setTag(const QString &tag);
    void setTagType(const QString &tagType);
    void setExclude(const QString &exclude);
    Router *router() const { return m_router; }
    void setRouter(Router *router);
    QString title() const { return tagBrowseTitle(m_tag, m_tagType); }

    bool loading() const;
    QString error() const;
    bool empty() const;
    MediaListModel *items() { return &m_items; }

    // Follows the tag list (also on completion) and, after this turn of the
    // event loop, starts the backfill where the tag type asks for it.
    void start();
    // A card: the movie or series page, or the player for a live channel.
    Q_INVOKABLE void open(int row);

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void inputsChanged();
    void stateChanged();

private:
    void show();

    QString m_tag;
    QString m_tagType;
    QString m_exclude;
    QPointer<Router> m_router;
    bool m_started = false;
    std::shared_ptr<AsyncProvider<MediaItemList>> m_list;
    MediaListModel m_items;
};

} // namespace morvet
