/*
 * Gives QML its text lookups and language state on top of the locale notifier. Lookups convert QML
 * parameters to text first, then ask the current translations. A change in the notifier raises the
 * revision and emits one signal, which makes bindings on the properties evaluate again. Switching
 * the language runs as a detached task whose failures end in the log.
 */
#include "core/l10n/tr_bridge.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"

#include <QJSEngine>
#include <QLocale>

#include <cmath>
#include <optional>

namespace morvet {

namespace {

// QML's parameters as texts; a number as the language of texts writes it.
TrParams paramsOf(const QVariantMap &params, const Translations &texts) {
    TrParams list;
    list.reserve(params.size());
    // Made at the first whole number, so lookups without one do not build a format.
    std::optional<LocaleFormat> format;
    const auto integer = [&](qint64 value) {
        if (!format)
            format.emplace(texts);
        return format->integer(value);
    };
    for (auto it = params.begin(); it != params.end(); ++it) {
        const QVariant &value = it.value();
        QString text;
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            text = integer(value.toLongLong());
            break;
        case QMetaType::Double: {
            const double d = value.toDouble();
            // A double without a fraction is written as an integer, so 3.0 appears as "3" and
            // 12345.0 is grouped. The 1e15 limit keeps the conversion to qint64 exact and in
            // range; fractions, infinities and NaN keep QVariant's own text.
            text = std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15 ? integer(qint64(d)) : value.toString();
            break;
        }
        default:
            text = value.toString();
        }
        list.append({it.key(), text});
    }
    return list;
}

// Takes the code by value because the caller's string may be gone by the time the task resumes.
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
        // Set before the object is wrapped for JavaScript; otherwise the engine could take
        // ownership of a bridge without a parent and collect it.
        QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
        const QJSValue factory = engine->evaluate(QStringLiteral(
            "(function (bridge) { return function (key, params) { return bridge.t(key, params || {}); }; })"));
        // The returned function keeps the bridge in its closure, so QML can call it as a plain
        // function; params left out become an empty object.
        m_function = factory.call({engine->newQObject(this)});
    }
    connect(&m_locale, &LocaleNotifier::changed, this, [this] {
        // Raised before the signal, so bindings that run in response read the new number.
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

// The texts are fetched once, so that the entry and the numbers inside it come from the same
// language.
QString TrBridge::t(const QString &key, const QVariantMap &params) const {
    const Translations texts = m_locale.translations();
    return texts.t(key, paramsOf(params, texts));
}

QString TrBridge::plural(const QString &key, qint64 count, const QVariantMap &params) const {
    const Translations texts = m_locale.translations();
    return texts.plural(key, count, paramsOf(params, texts));
}

bool TrBridge::rightToLeft() const { return Translations::isRightToLeft(code()); }

QString TrBridge::arrow(const QString &glyph) const {
    if (!rightToLeft() || glyph.size() != 1)
        return glyph;
    // arrow_back / arrow_forward, chevron_left / chevron_right
    static const QList<std::pair<char16_t, char16_t>> pairs = {{u'\ue5c4', u'\ue5c8'}, {u'\ue5cb', u'\ue5cc'}};
    const char16_t c = glyph.at(0).unicode();
    for (const auto &[a, b] : pairs) {
        if (c == a)
            return QString(QChar(b));
        if (c == b)
            return QString(QChar(a));
    }
    return glyph;
}

QString TrBridge::upper(const QString &text) const { return QLocale(code()).toUpper(text); }

// Returns without waiting: the task carries on by itself, and the language changes once its texts
// are loaded.
void TrBridge::setLocale(const QString &code) { setLocaleLogged(m_locale, code); }

} // namespace morvet
