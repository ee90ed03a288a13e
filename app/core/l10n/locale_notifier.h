#pragma once

#include "core/l10n/translations.h"
#include "core/state/provider.h"

#include <QObject>
#include <QStringList>

#include <QCoroTask>

namespace morvet {

class UserPreferences;

// The chosen language, its texts and the codes that can be chosen.
struct LocaleState {
    QString code;
    Translations translations;
    QStringList available;
};

// Holds the language for the whole run: built from the saved "locale"
// preference, changed only through setLocale().
class LocaleNotifier : public AsyncProvider<LocaleState> {
public:
    explicit LocaleNotifier(UserPreferences &prefs, QObject *parent = nullptr);

    // The current texts; an empty English table until a state exists. Never
    // starts the build.
    Translations translations() const;

    // Switches the language (the previous one stays until the new texts are
    // loaded), then saves the choice. A failed save reaches the caller after
    // the language has changed.
    QCoro::Task<> setLocale(QString code);

private:
    QCoro::Task<LocaleState> build();

    UserPreferences &m_prefs;
};

// The process-wide language state holder.
LocaleNotifier &localeProvider();

// The texts of the current language (an empty English table while the
// language is loading or failed).
Translations currentTranslations();

// Marks a literal as a translation key where it is not looked up at once
// (tables of keys), so the key check finds it.
constexpr const char *trKey(const char *key) { return key; }

// The lookup for C++ code: currentTranslations().t(key, params). Views that
// show its result listen to localeProvider().changed() to refresh.
QString tr(const QString &key, const TrParams &params = {});
// The same for an entry that holds a count: the form of count
// (Translations::plural); params carry the count as the text shows it.
QString trCount(const QString &key, qint64 count, const TrParams &params = {});

} // namespace morvet
