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
// filter's setting applied), in position order, for its three tabs:
// "discover" (where every new page starts), "channels" and "schedule" (the
// guide timeline). Only the current tab's view exists. While the list loads
// the page shows that it loads; without any channel it says so and offers to
// add a source; a failed read shows its error.
class LiveTvViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::MediaListModel *channels READ channels CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QString tab READ tab NOTIFY tabChanged)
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

    // The current tab; "discover" when the page is made.
    QString tab() const { return m_tab; }
    // Makes a tab current: "discover", "channels" or "schedule" (anything
    // else changes nothing).
    Q_INVOKABLE void selectTab(const QString &tab);

Q_SIGNALS:
    void stateChanged();
    void tabChanged();

private:
    void follow();

    std::shared_ptr<AsyncProvider<MediaItemList>> m_live;
    MediaListModel m_channels;
    QString m_tab = QStringLiteral("discover");
};

} // namespace morvet
