#pragma once

#include "core/l10n/translations.h"

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

namespace morvet {

class LocaleNotifier;

// The translation lookup behind QML's `Tr` (Tr.qml, next to this file):
//
//     Text { text: Tr.tr("nav.home") }
//     Text { text: Tr.tr("router.notFoundMsg", { location: path }) }
//
// `tr` is a property holding a function, so reading it makes the binding
// depend on the language: when the language changes the property notifies
// and every text that called tr(...) is evaluated again. QML files call the
// `Tr` singleton's function instead, which the QML linter can check.
class TrBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TrCore)
    QML_SINGLETON
    Q_PROPERTY(QJSValue tr READ trFunction NOTIFY languageChanged)
    Q_PROPERTY(QString code READ code NOTIFY languageChanged)
    Q_PROPERTY(QStringList available READ available NOTIFY languageChanged)
    Q_PROPERTY(int revision READ revision NOTIFY languageChanged)
    // Whether the language is read from the right: the whole window is then
    // laid out mirrored.
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageChanged)
public:
    TrBridge(LocaleNotifier &locale, QJSEngine *engine, QObject *parent = nullptr);
    static TrBridge *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    QJSValue trFunction() const { return m_function; }
    QString code() const;
    QStringList available() const;
    int revision() const { return m_revision; }
    bool rightToLeft() const;

    // The plain lookup behind `tr` (params: name -> value; a number is
    // written by the language's LocaleFormat).
    Q_INVOKABLE QString t(const QString &key, const QVariantMap &params = {}) const;
    // The lookup of an entry that holds a count, in the form of count.
    Q_INVOKABLE QString plural(const QString &key, qint64 count, const QVariantMap &params = {}) const;

    // An arrow or chevron glyph of the icon font turned to point the same
    // way in the reading direction: "back" points right in Arabic. Other
    // glyphs come back as they are.
    Q_INVOKABLE QString arrow(const QString &glyph) const;

    // The text in capitals by the rules of the user's language (a Turkish
    // "i" becomes "İ"), for captions set in capitals.
    Q_INVOKABLE QString upper(const QString &text) const;

    // Switches the language; a failed save is logged.
    Q_INVOKABLE void setLocale(const QString &code);

Q_SIGNALS:
    void languageChanged();

private:
    LocaleNotifier &m_locale;
    QJSValue m_function;
    int m_revision = 0;
};

} // namespace morvet
