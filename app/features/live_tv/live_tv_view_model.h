#pragma once

#include "core/state/provider.h"
#include "features/sources/media_item.h"
#include "shared/media_list_model.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <memory>

namespace morvet {

// The page of "/live": the live channels of the catalogue (the adult
// filter's setting applied), in position order, for the guide timeline. While
// the list loads the page shows that it loads; without any channel it says so
// and offers to add a source; a failed read shows its error.
class LiveTvViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::MediaListModel *channels READ channels CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
public:
    // On libraryItemsProvider() of the live kind.
    explicit LiveTvViewModel(QObject *parent = nullptr);
    explicit LiveTvViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> live, QObject *parent = nullptr);
    ~LiveTvViewModel() override;

    MediaListModel *channels() { return &m_channels; }
    // Nothing read yet.
    bool loading() const;
    // Why the list could not be read, when there is no list to show.
    QString error() const;
    // The list was read and holds no channel.
    bool empty() const;

Q_SIGNALS:
    void stateChanged();

private:
    void follow();

    std::shared_ptr<AsyncProvider<MediaItemList>> m_live;
    MediaListModel m_channels;
};

} // namespace morvet
