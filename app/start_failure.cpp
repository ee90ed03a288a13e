/*
 * Explains a failed start to the user in a window of its own. show loads texts in the saved
 * language, describe picks the reason and hint from the step and the error, and a QML window made
 * by a private engine displays them. The StartFailure object links both sides: the window reads
 * its properties and calls copyDetails and quit, and the finished signal lets show complete. Where
 * no window can be had, show gives false and the caller goes on without it.
 */
#include "start_failure.h"

#include "core/config/app_config.h"
#include "core/prefs/user_preferences.h"
#include "core/utils/log.h"
#include "core/utils/redact.h"
#include "features/player/engine/libmpv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroSignal>

#include <memory>

namespace morvet {

namespace {

const QUrl kWindowUrl(QStringLiteral("qrc:/qt/qml/Morvet/StartFailureWindow.qml"));

// The name of a QML module that the engine could not find, from its error
// ("...: module "QtQuick.Controls" is not installed").
QString missingQmlModule(const QString &error) {
    static const QRegularExpression missing(QStringLiteral(R"re(module "([A-Za-z0-9_.]+)" is not installed)re"));
    const QRegularExpressionMatch match = missing.match(error);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The built-in table of code with its English fallback; the user's own
// translation files are not read.
Translations builtInTranslations(const QString &code) {
    auto english = std::make_shared<const Translations>(QStringLiteral("en"),
                                                        Translations::readFlatTable(QStringLiteral("en"), QString()));
    if (code == QStringLiteral("en"))
        return Translations(code, english->table());
    // English is shared with the result, so the fallback table lives as long as the translations
    // that use it. For "en" itself, above, no fallback is needed.
    return Translations(code, Translations::readFlatTable(code, QString()), english);
}

} // namespace

StartFailure::Texts StartFailure::describe(const QString &step, const QString &error,
                                           const Translations &translations, const QString &appName) {
    const TrParams app{{QStringLiteral("app"), appName}};
    auto install = [&](const QString &package) {
        return translations.t(QStringLiteral("startFailure.installHint"),
                              {{QStringLiteral("package"), package}, {QStringLiteral("app"), appName}});
    };
    Texts texts;
    texts.title = translations.t(QStringLiteral("startFailure.title"), app);
    const QString module = missingQmlModule(error);
    // The step decides before the error text does: a player or instance failure keeps its own
    // reason even when its error happens to name a missing module. Only other steps are judged by
    // the module.
    if (step == QStringLiteral("player")) {
        texts.reason = translations.t(QStringLiteral("startFailure.playerReason"), app);
        texts.hint = install(libmpvPackage());
    } else if (step == QStringLiteral("instance")) {
        texts.reason = translations.t(QStringLiteral("startFailure.instanceReason"), app);
        texts.hint = translations.t(QStringLiteral("startFailure.instanceHint"), app);
    } else if (!module.isEmpty()) {
        texts.reason = translations.t(QStringLiteral("startFailure.moduleReason"),
                                      {{QStringLiteral("app"), appName}, {QStringLiteral("module"), module}});
        texts.hint = install(packageOfQmlModule(module));
    } else {
        texts.reason = translations.t(QStringLiteral("startFailure.otherReason"), app);
        texts.hint = translations.t(QStringLiteral("startFailure.reinstallHint"), app);
    }
    // The details are both shown and copied to the clipboard, so credentials are taken out here,
    // once for both uses.
    texts.details = redact(error);
    texts.detailsLabel = translations.t(QStringLiteral("startFailure.details"));
    texts.copy = translations.t(QStringLiteral("startFailure.copy"));
    texts.copied = translations.t(QStringLiteral("startFailure.copied"));
    texts.quit = translations.t(QStringLiteral("startFailure.quit"));
    return texts;
}

QString StartFailure::packageOfQmlModule(const QString &module) {
    QString name = module;
    static const QRegularExpression controlsStyle(QStringLiteral(R"(^QtQuick\.Controls\.[A-Za-z]+$)"));
    // A style is folded into its parent module before the name is built: "QtQuick.Controls.Basic"
    // becomes "QtQuick.Controls", then lower case with dashes for dots.
    if (controlsStyle.match(name).hasMatch())
        name = QStringLiteral("QtQuick.Controls");
    return QStringLiteral("qml6-module-") + name.toLower().replace(QLatin1Char('.'), QLatin1Char('-'));
}

QString StartFailure::libmpvPackage() {
    // Debian names a library's package by its file: libmpv.so.2 is in libmpv2.
    const QString file = QString::fromLatin1(LibMpv::fileName());
    // For "libmpv.so.2" the match is at 6: the left part is "libmpv", the text from 10 on is "2",
    // together "libmpv2". Of a longer version such as "2.1.0" only the first number is kept.
    const qsizetype so = file.indexOf(QStringLiteral(".so."));
    return file.left(so) + file.mid(so + 4).section(QLatin1Char('.'), 0, 0);
}

QCoro::Task<Translations> StartFailure::savedLanguageTexts() {
    QString code = QStringLiteral("en");
    // Only the reading of the setting is covered; an exception while the tables load still reaches
    // the caller.
    try {
        QCoro::Task<std::optional<QString>> reading = userPreferences().getString(UserPreferences::kLocale);
        const std::optional<QString> saved = co_await reading;
        if (saved)
            code = *saved;
    } catch (...) {
        // Without the settings the window speaks English.
    }
    // The tables are read on a pool thread, with code copied into the call.
    QFuture<Translations> loading = QtConcurrent::run(&builtInTranslations, code);
    const Translations translations = co_await loading;
    co_return translations;
}

StartFailure::StartFailure(Texts texts, QObject *parent) : QObject(parent), m_texts(std::move(texts)) {}

void StartFailure::copyDetails() {
    QGuiApplication::clipboard()->setText(m_texts.details);
    // Every call fills the clipboard, but the label changes once and then stays at "copied", so
    // the signal is sent for the first call only.
    if (!m_copied) {
        m_copied = true;
        Q_EMIT copiedChanged();
    }
}

// Resumes show, which waits for this signal and nothing else once the window is up.
void StartFailure::quit() { Q_EMIT finished(); }

QCoro::Task<bool> StartFailure::show(QString step, QString error) {
    const QString platform = QGuiApplication::platformName();
    // These platforms put nothing on a screen: nobody could close the window, and the wait for
    // finished would never end.
    if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal"))
        co_return false;

    QCoro::Task<Translations> loading = savedLanguageTexts();
    const Translations translations = co_await loading;
    StartFailure failure(describe(step, error, translations, AppConfig::instance().appName));

    // The order of these locals matters. They are destroyed in reverse, so the window goes first,
    // then the component and the engine, and last the failure object whose properties the window
    // reads.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, kWindowUrl);
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({{QStringLiteral("failure"), QVariant::fromValue(&failure)}}));
    auto *window = qobject_cast<QQuickWindow *>(made.get());
    // Null when the QML did not compile, and also when its root is not a window; in that case made
    // still frees the object.
    if (!window) {
        QStringList errors;
        for (const QQmlError &each : component.errors())
            errors.append(each.toString());
        log::app(QStringLiteral("the start-up failure window could not be made: ") + errors.join(QLatin1Char('\n')));
        co_return false;
    }
    log::app(QStringLiteral("start-up failed; the reason is shown in a window"));
    window->show();
    window->requestActivate();
    // No event loop turn lies between showing the window and this wait, so a click on quit cannot
    // come too early to be noticed.
    auto closed = qCoro(&failure, &StartFailure::finished);
    co_await closed;
    co_return true;
}

} // namespace morvet
