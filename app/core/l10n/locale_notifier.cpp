/*
 * Loads the chosen language at start and replaces it on request, publishing code, texts and
 * available codes together as one state. The build tolerates a failed user folder or unreadable
 * preferences and falls back to a default code. The free lookup functions read whatever state is
 * current at the moment of the call, so they never wait for loading.
 */
#include "core/l10n/locale_notifier.h"

#include "core/prefs/user_preferences.h"
#include "core/state/app_scope.h"
#include "core/utils/app_error.h"

#include <QPointer>

namespace morvet {

LocaleNotifier::LocaleNotifier(UserPreferences &prefs, QObject *parent)
    : AsyncProvider([this] { return build(); }, parent), m_prefs(prefs) {}

Translations LocaleNotifier::translations() const {
    if (const LocaleState *current = peek().valueOrNull())
        return current->translations;
    return Translations();
}

QCoro::Task<LocaleState> LocaleNotifier::build() {
    // The notifier may go (the scope is reset) while this build waits.
    QPointer<LocaleNotifier> self(this);
    try {
        co_await Translations::ensureUserDir();
    } catch (const AppError &) {
        // The built-in texts still apply; start-up logs this failure itself.
    }
    // Must come before m_prefs is used, since that member is gone once the notifier is destroyed.
    if (!self)
        throw AppError(QStringLiteral("language settings closed"));
    std::optional<QString> saved;
    try {
        auto reading = m_prefs.getString(UserPreferences::kLocale);
        saved = co_await reading;
    } catch (const AppError &) {
        // Settings that cannot be read leave the default language.
    }
    // From here on only locals and static functions are used, so self needs no second check.
    const QStringList available = co_await Translations::availableCodes();
    QString code;
    if (saved && !saved->isEmpty())
        code = *saved; // used as saved, even when that language is gone
    else if (available.contains(QStringLiteral("en")) || available.isEmpty())
        code = QStringLiteral("en");
    else
        code = available.first();
    auto loading = Translations::load(code);
    Translations translations = co_await loading;
    co_return LocaleState{code, std::move(translations), available};
}

QCoro::Task<> LocaleNotifier::setLocale(QString code) {
    QPointer<LocaleNotifier> self(this);
    const QStringList available = co_await Translations::availableCodes();
    auto loading = Translations::load(code);
    Translations translations = co_await loading;
    // If the notifier went away during loading, the new texts are dropped and the choice is not
    // saved.
    if (!self)
        co_return;
    setData(LocaleState{code, std::move(translations), available});
    auto saving = m_prefs.setString(UserPreferences::kLocale, code);
    co_await saving;
}

LocaleNotifier &localeProvider() {
    return AppScope::current().service<LocaleNotifier>(
        [] { return std::make_unique<LocaleNotifier>(userPreferences()); });
}

Translations currentTranslations() { return localeProvider().translations(); }

QString tr(const QString &key, const TrParams &params) { return currentTranslations().t(key, params); }

QString trCount(const QString &key, qint64 count, const TrParams &params) {
    return currentTranslations().plural(key, count, params);
}

} // namespace morvet
