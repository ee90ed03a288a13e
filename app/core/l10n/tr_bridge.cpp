#include "core/l10n/tr_bridge.h"

#include "core/l10n/locale_notifier.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"

#include <QJSEngine>
#include <QLocale>

namespace morvet {

namespace {

QCoro::Task<> setLocaleLogged(LocaleNotifier &locale, QString code) {
    try {
        auto setting = locale.setLocale(code);
        co_await setting;
    } catch (const std::exception &e) {
        log::app(QStringLiteral("setLocale failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

TrBridge::TrBridge(LocaleNotifier &locale, QJSEngine *engine, QObject *parent)
    : QObject(parent), m_locale(locale) {
    if (engine) {
        QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
        const QJSValue factory = engine->evaluate(QStringLiteral(
            "(function (bridge) { return function (key, params) { return bridge.t(key, params || {}); }; })"));
        m_function = factory.call({engine->newQObject(this)});
    }
    connect(&m_locale, &LocaleNotifier::changed, this, [this] {
        ++m_revision;
        Q_EMIT languageChanged();
    });
    m_locale.ensureBuilt(); // start loading the language
}

TrBridge *TrBridge::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine) {
    Q_UNUSED(qmlEngine);
    auto *bridge = new TrBridge(localeProvider(), jsEngine);
    // The engine owns the singleton, and it must not be collected before that.
    QJSEngine::setObjectOwnership(bridge, QJSEngine::CppOwnership);
    bridge->setParent(jsEngine);
    return bridge;
}

QString TrBridge::code() const {
    const LocaleState *state = m_locale.peek().valueOrNull();
    return state ? state->code : QStringLiteral("en");
}

QStringList TrBridge::available() const {
    const LocaleState *state = m_locale.peek().valueOrNull();
    return state ? state->available : Translations::builtInCodes();
}

QString TrBridge::t(const QString &key, const QVariantMap &params) const {
    TrParams list;
    list.reserve(params.size());
    for (auto it = params.begin(); it != params.end(); ++it)
        list.append({it.key(), it.value().toString()});
    return m_locale.translations().t(key, list);
}

QString TrBridge::upper(const QString &text) const { return QLocale(code()).toUpper(text); }

void TrBridge::setLocale(const QString &code) { setLocaleLogged(m_locale, code); }

} // namespace morvet
