/*
 * Serves the stored key as the state and changes it only through the preferences: each operation
 * awaits its write, then invalidates the state so that build() reads the key back.
 */
#include "features/library/tmdb_api_key_notifier.h"

#include "core/prefs/user_preferences.h"

namespace morvet {

TmdbApiKeyNotifier::TmdbApiKeyNotifier(UserPreferences &prefs, QObject *parent)
    : LibraryStore([this] { return build(); }, parent), m_prefs(prefs) {}

QCoro::Task<QString> TmdbApiKeyNotifier::build() {
    auto reading = m_prefs.getString(UserPreferences::kTmdbApiKey);
    const std::optional<QString> key = co_await reading;
    co_return key.value_or(QString());
}

QCoro::Task<> TmdbApiKeyNotifier::setKey(QString value) {
    const Alive alive = this->alive();
    auto storing = m_prefs.setString(UserPreferences::kTmdbApiKey, value);
    co_await storing;
    // The token taken before the await is checked before the state is touched.
    ensureAlive(alive);
    invalidate();
}

QCoro::Task<> TmdbApiKeyNotifier::clear() {
    const Alive alive = this->alive();
    auto removing = m_prefs.remove(UserPreferences::kTmdbApiKey);
    co_await removing;
    ensureAlive(alive);
    invalidate();
}

} // namespace morvet
