#pragma once

#include "core/state/scheduler.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>

namespace morvet {

// The view model of ImageViewer: the page shown, the counter, the keys, the
// notice and saving the current image into the user's photos folder. Its
// fixed texts are Turkish and not translated.
class ImageViewerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QString> urls READ urls WRITE setUrls NOTIFY urlsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool showCounter READ showCounter NOTIFY urlsChanged)
    Q_PROPERTY(QString counter READ counter NOTIFY indexChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString saveTooltip READ saveTooltip NOTIFY busyChanged)
    Q_PROPERTY(QString closeTooltip READ closeTooltip CONSTANT)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
public:
    // What a key press does (handleKey).
    enum KeyAction { PassOn, Consume, Close, Previous, Next };
    Q_ENUM(KeyAction)

    static constexpr qint64 kNoticeMs = 3000;

    explicit ImageViewerModel(QObject *parent = nullptr);
    ~ImageViewerModel() override;

    QStringList urls() const { return m_urls; }
    void setUrls(const QStringList &urls);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    int index() const { return m_index; }
    void setIndex(int index);
    bool showCounter() const { return m_urls.size() >= 2; }
    QString counter() const;
    bool busy() const { return m_busy; }
    QString saveTooltip() const;
    QString closeTooltip() const;
    QString notice() const { return m_notice; }

    // Escape closes; the arrows page when they can; all three are consumed
    // whether or not anything moves, and so is their auto-repeat (which
    // does nothing); every other key passes on.
    Q_INVOKABLE int handleKey(int key, bool autoRepeat) const;
    // Saves the current image (one save at a time).
    Q_INVOKABLE void save();
    // The viewer went away: a running save finishes silently.
    Q_INVOKABLE void close();

    QCoro::Task<> saveCurrent();
    // Shows a notice for 3 seconds; a new one replaces it with a full 3 seconds.
    void showNotice(const QString &text);

Q_SIGNALS:
    void urlsChanged();
    void titleChanged();
    void indexChanged();
    void busyChanged();
    void noticeChanged();

private:
    void setBusy(bool busy);

    QStringList m_urls;
    QString m_title;
    int m_index = 0;
    bool m_busy = false;
    QString m_notice;
    TimerHandle m_noticeTimer;
    // Shared with a running save: false once the viewer is gone.
    std::shared_ptr<bool> m_open = std::make_shared<bool>(true);
};

// The scheduler the shared views' timers run on (tests put a ManualScheduler
// in the AppScope).
Scheduler &viewScheduler();

} // namespace morvet
