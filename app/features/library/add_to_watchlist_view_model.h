#pragma once

#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "features/library/watchlist_cards_model.h"
#include "shared/widgets/notices/page_notice.h"

#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace morvet {

// The add-to-watchlist sheet of one item: a row per list, ticked when the
// list holds the item (whatever its source), as the store reports it.
// Ticking adds the item, unticking takes it out, each with a short notice;
// a failed change says why and leaves the tick as the store has it. "New
// list" closes the sheet's own panel and, kNewListDelayMs later, asks for
// the editor sheet (editorWanted()).
class AddToWatchlistViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString contentId READ contentId WRITE setContentId NOTIFY inputChanged)
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY inputChanged)
    Q_PROPERTY(morvet::WatchlistCardsModel *lists READ lists CONSTANT)
    Q_PROPERTY(morvet::PageNotice *notice READ notice CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
public:
    static constexpr qint64 kNoticeMs = 2000;
    static constexpr qint64 kNewListDelayMs = 80;

    explicit AddToWatchlistViewModel(QObject *parent = nullptr);
    ~AddToWatchlistViewModel() override;

    QString contentId() const { return m_contentId; }
    void setContentId(const QString &id);
    QString sourceId() const { return m_sourceId; }
    void setSourceId(const QString &id);
    WatchlistCardsModel *lists() { return &m_lists; }
    PageNotice *notice() { return &m_notice; }
    bool loading() const;
    QString error() const;
    bool empty() const;

    // The box of that row was set to ticked.
    Q_INVOKABLE void setTicked(int row, bool ticked);
    Q_INVOKABLE void requestNewList();

Q_SIGNALS:
    void inputChanged();
    void stateChanged();
    // The editor sheet for a new list.
    void editorWanted();

private:
    void rebuild();
    void followContaining();
    QCoro::Task<> change(WatchlistInfo list, bool add);

    QString m_contentId;
    QString m_sourceId;
    std::shared_ptr<AsyncProvider<QSet<QString>>> m_containing;
    WatchlistCardsModel m_lists;
    PageNotice m_notice;
    TimerHandle m_newList;
};

} // namespace morvet
