#pragma once

#include "core/l10n/translations.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace morvet {

class DamagedDatabaseError;

// What a start shows when the library file cannot be read (damaged, cut
// short, or another program's file): one window of its own
// (LibraryDamageWindow.qml) saying so and where the file is, with two
// choices. "Start with an empty library" moves the file (with its journal
// files) aside under a dated name in the same folder, never over another
// file and never deleting it, and the start goes on with a new library;
// "Quit" ends the program and leaves everything as it is. Until the choice,
// nothing writes to the file. Its texts come from the built-in tables of the
// saved language, as the start failure's do.
class LibraryDamage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by a start that found the library file damaged")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString reason READ reason CONSTANT)
    Q_PROPERTY(QString locationLabel READ locationLabel CONSTANT)
    Q_PROPERTY(QString location READ location CONSTANT)
    Q_PROPERTY(QString startEmptyLabel READ startEmptyLabel CONSTANT)
    Q_PROPERTY(QString startEmptyNote READ startEmptyNote CONSTANT)
    Q_PROPERTY(QString quitLabel READ quitLabel CONSTANT)
    Q_PROPERTY(QString quitNote READ quitNote CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY errorChanged)

public:
    enum class Choice { StartEmpty, Quit };
    Q_ENUM(Choice)

    struct Texts {
        QString title;
        QString reason;
        QString locationLabel;
        QString startEmptyLabel;
        QString startEmptyNote; // names the dated file
        QString quitLabel;
        QString quitNote;
    };

    // Asks the user and completes with the choice; none when nobody can be
    // asked (no display). Tests answer in its place.
    using Asker = std::function<QCoro::Task<std::optional<Choice>>(LibraryDamage &)>;

    static Texts describe(const QString &keptAs, const Translations &translations, const QString &appName);

    // Where the file is kept: "<name>.damaged-<yyyy-MM-dd-HHmmss>.<suffix>"
    // beside it ("morvet.sqlite" -> "morvet.damaged-2025-03-01-142530.sqlite",
    // so its journal files keep SQLite's names), "-2", "-3", ... added when a
    // file of that name (or of its journals) is there already. Blocking.
    static QString keptName(const QString &databaseFile, const QDateTime &when);
    // Moves the file and its journal files to keptAs; nothing is replaced.
    // Returns the reason of a failure (what was moved is moved back), or an
    // empty text. Blocking.
    static QString keepAside(const QString &databaseFile, const QString &keptAs);

    // The start's check of the library: opens it; a damaged file is shown
    // through ask. Returns when the start goes on (the library opened, it
    // failed for another reason the pages tell, or a new library was begun);
    // throws StartupStopped when the user quits (status 0) or nobody can be
    // asked (status 1, the file untouched).
    static QCoro::Task<> checkAtStart(Asker ask);
    // The real asker: the window, on a display (none elsewhere); it stays
    // open while the asker lives.
    static Asker windowAsker();

    // SQLite's own words about the file stay in the log: the window says
    // what happened in the user's language.
    LibraryDamage(QString location, Texts texts, QObject *parent = nullptr);

    QString title() const { return m_texts.title; }
    QString reason() const { return m_texts.reason; }
    QString locationLabel() const { return m_texts.locationLabel; }
    QString location() const { return m_location; }
    QString startEmptyLabel() const { return m_texts.startEmptyLabel; }
    QString startEmptyNote() const { return m_texts.startEmptyNote; }
    QString quitLabel() const { return m_texts.quitLabel; }
    QString quitNote() const { return m_texts.quitNote; }
    QString error() const { return m_error; }
    bool busy() const { return m_busy; }

    // A move aside that failed: the window stays and says why.
    void setError(const QString &error);
    void setBusy(bool busy);

    Q_INVOKABLE void startEmpty();
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void chosen(morvet::LibraryDamage::Choice choice);
    void errorChanged();

private:
    QString m_location;
    Texts m_texts;
    QString m_error;
    bool m_busy = false;
};

} // namespace morvet
