#pragma once

#include "core/state/provider.h"
#include "features/sources/iptv_source.h"
#include "features/sources/media_item.h"
#include "features/sources/source_tile_model.h"
#include "shared/widgets/notices/page_notice.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace morvet {

// The page of "/sources": every source as a tile (the new ones while their
// first load runs), the refresh and delete of a tile with their notices, and
// the notice of a new source whose first load failed.
class SourcesListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(morvet::SourceTileModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(morvet::PageNotice *notice READ notice CONSTANT)
    Q_PROPERTY(bool deleteAsked READ deleteAsked NOTIFY deleteQuestionChanged)
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY deleteQuestionChanged)
public:
    static constexpr qint64 kRefreshedMs = 3'000;
    static constexpr qint64 kRefreshFailedMs = 8'000;
    static constexpr qint64 kRemovedMs = 2'000;
    static constexpr qint64 kDeleteFailedMs = 5'000;
    static constexpr qint64 kFirstLoadFailedMs = 8'000;

    // Items of one source by kind.
    struct KindCounts {
        int live = 0;
        int movies = 0;
        int series = 0;
    };
    using CountsBySource = QHash<QString, KindCounts>;

    explicit SourcesListViewModel(QObject *parent = nullptr);
    ~SourcesListViewModel() override;

    bool loading() const;
    QString error() const;
    bool empty() const;
    SourceTileModel *tiles() { return &m_tiles; }
    PageNotice *notice() { return &m_notice; }
    bool deleteAsked() const { return !m_deleteId.isEmpty(); }
    QString deleteQuestion() const;

    // Loads the source again; a notice tells how long it took or why it
    // failed.
    Q_INVOKABLE void refresh(const QString &sourceId);
    // Asks whether to delete the source (deleteQuestion), answered by
    // answerDelete(); only a yes deletes.
    Q_INVOKABLE void askDelete(const QString &sourceId);
    Q_INVOKABLE void answerDelete(bool yes);

    // "<name> refreshed (3.4s)": whole seconds and tenths, cut, not rounded.
    static QString refreshedNotice(const QString &name, qint64 elapsedMs);
    // The catalogue's items counted by source and kind.
    static CountsBySource countBySource(const MediaItemList &items);

Q_SIGNALS:
    void stateChanged();
    void deleteQuestionChanged();

private:
    friend class SourceTileActions;
    void followSources();
    void followLibrary();
    void reportFirstLoadFailures();
    void rebuild();
    IptvSourcePtr shownSource(const QString &id) const;
    SourceTileModel::Row rowOf(const IptvSource &source) const;

    SourceTileModel m_tiles;
    PageNotice m_notice;
    QList<IptvSourcePtr> m_shown;
    QHash<QString, std::shared_ptr<AsyncProvider<std::optional<QDateTime>>>> m_updated;
    std::shared_ptr<AsyncProvider<MediaItemList>> m_library;
    std::optional<CountsBySource> m_counts;
    quint64 m_countsRun = 0;
    QSet<QString> m_loading; // sources whose load ran at the last look
    QSet<QString> m_refreshing;
    QSet<QString> m_deleting;
    QString m_deleteId;
};

} // namespace morvet
