#pragma once

#include "core/l10n/translations.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace morvet {

// What a start that ended early shows its user: a small window of its own
// (StartFailureWindow.qml) with the reason, what to install, and the error,
// instead of a silent exit. Its texts come from the built-in translation
// tables of the saved language, since start-up may end before the user's
// translations or the language are loaded.
class StartFailure : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by a start that failed")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString reason READ reason CONSTANT)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString details READ details CONSTANT)
    Q_PROPERTY(QString detailsLabel READ detailsLabel CONSTANT)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY copiedChanged)
    Q_PROPERTY(QString quitLabel READ quitLabel CONSTANT)

public:
    struct Texts {
        QString title;
        QString reason;  // what failed, in a person's words
        QString hint;    // what to do about it
        QString details; // the error itself, without credentials
        QString detailsLabel;
        QString copy;
        QString copied;
        QString quit;
    };

    // The texts for a start that stopped at step with error: libmpv that
    // cannot start (the player step) and a QML module that is not installed
    // name the package to install; anything else asks for a new install.
    static Texts describe(const QString &step, const QString &error, const Translations &translations,
                          const QString &appName);

    // The Debian package of a QML module: "QtQuick.Layouts" is in
    // "qml6-module-qtquick-layouts"; a style of the controls
    // ("QtQuick.Controls.Basic") is in "qml6-module-qtquick-controls".
    static QString packageOfQmlModule(const QString &module);
    // The Debian package of the libmpv this program opens ("libmpv2").
    static QString libmpvPackage();

    // The built-in texts of the saved language (English when none is saved
    // or the settings cannot be read), with English as their fallback; the
    // user's own translation files are not read.
    static QCoro::Task<Translations> savedLanguageTexts();

    explicit StartFailure(Texts texts, QObject *parent = nullptr);

    QString title() const { return m_texts.title; }
    QString reason() const { return m_texts.reason; }
    QString hint() const { return m_texts.hint; }
    QString details() const { return m_texts.details; }
    QString detailsLabel() const { return m_texts.detailsLabel; }
    QString copyLabel() const { return m_copied ? m_texts.copied : m_texts.copy; }
    QString quitLabel() const { return m_texts.quit; }

    // Puts the details on the clipboard.
    Q_INVOKABLE void copyDetails();
    // The user is done: the window closes and the program ends.
    Q_INVOKABLE void quit();

    // Shows the window for a start that stopped at step with error and
    // completes once the user has closed it. False, at once, where nothing
    // can be shown (a platform without a screen) or the window cannot be
    // made; the log line of the failure is then all there is.
    static QCoro::Task<bool> show(QString step, QString error);

Q_SIGNALS:
    void copiedChanged();
    void finished();

private:
    Texts m_texts;
    bool m_copied = false;
};

} // namespace morvet
