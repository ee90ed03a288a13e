#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

namespace morvet {

// The watchlist editor sheet: a new list (no watchlistId) or the name and
// description of an existing one, taken from the store when the sheet
// opens. The name holds at most kMaxName characters, the description at
// most kMaxDescription. Saving needs a name that is not blank; while the
// store call runs the button is off; when it succeeds the sheet closes
// (closed()), when it fails the sheet says why and can save again.
class WatchlistEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString watchlistId READ watchlistId WRITE setWatchlistId NOTIFY watchlistIdChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY watchlistIdChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY textsChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY textsChanged)
    Q_PROPERTY(int maxName READ maxName CONSTANT)
    Q_PROPERTY(int maxDescription READ maxDescription CONSTANT)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
public:
    static constexpr int kMaxName = 80;
    static constexpr int kMaxDescription = 240;

    explicit WatchlistEditorViewModel(QObject *parent = nullptr);
    ~WatchlistEditorViewModel() override;

    QString watchlistId() const { return m_id; }
    // Fills the fields from that list once the lists are read.
    void setWatchlistId(const QString &id);
    bool editing() const { return !m_id.isEmpty(); }
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString description() const { return m_description; }
    void setDescription(const QString &description);
    int maxName() const { return kMaxName; }
    int maxDescription() const { return kMaxDescription; }
    bool canSave() const { return !m_busy && !m_name.trimmed().isEmpty(); }
    bool busy() const { return m_busy; }
    QString failure() const { return m_failure; }

    Q_INVOKABLE void save();

Q_SIGNALS:
    void watchlistIdChanged();
    void textsChanged();
    void stateChanged();
    void closed();

private:
    void takeStoredList();
    QCoro::Task<> run();

    QString m_id;
    QString m_name;
    QString m_description;
    bool m_taken = false;
    bool m_busy = false;
    QString m_failure;
};

} // namespace morvet
