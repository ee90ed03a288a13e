#pragma once

#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "features/profile/profile_card_model.h"
#include "features/profile/profile_entries.h"
#include "shared/widgets/notices/page_notice.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <memory>
#include <optional>

namespace morvet {

// The page of "/profile": the application banner and one card per source
// with its panel account, and the refresh that reloads every source and asks
// the panels again. The accounts live as long as the page.
class ProfileViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(morvet::ProfileCardModel *cards READ cards CONSTANT)
    Q_PROPERTY(morvet::PageNotice *notice READ notice CONSTANT)
    Q_PROPERTY(QString appTitle READ appTitle CONSTANT)
    Q_PROPERTY(QString buildLine READ buildLine CONSTANT)
public:
    static constexpr qint64 kRefreshedMs = 2'000;
    static constexpr qint64 kErrorMs = 4'000;
    // How often the relative times are written again.
    static constexpr qint64 kTickMs = 30'000;

    explicit ProfileViewModel(QObject *parent = nullptr);
    ~ProfileViewModel() override;

    bool loading() const;
    QString error() const;
    bool empty() const;
    bool busy() const { return m_busy; }
    ProfileCardModel *cards() { return &m_cards; }
    PageNotice *notice() { return &m_notice; }
    QString appTitle() const;
    QString buildLine() const;

    // Reloads every source, then asks every panel again; a second press
    // while one runs does nothing.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void stateChanged();
    void busyChanged();

private:
    friend class ProfileRefresh;
    void followEntries();
    void rebuild();
    void setBusy(bool busy);
    ProfileCardModel::Row rowOf(const ProfileEntry &entry, const QDateTime &now) const;

    ProfileCardModel m_cards;
    PageNotice m_notice;
    std::shared_ptr<AsyncProvider<QList<ProfileEntry>>> m_entries;
    QHash<QString, std::shared_ptr<AsyncProvider<std::optional<QDateTime>>>> m_updated;
    TimerHandle m_ticker;
    bool m_busy = false;
    bool m_keepCards = false; // a refresh asks again: the cards stay meanwhile
};

} // namespace morvet
