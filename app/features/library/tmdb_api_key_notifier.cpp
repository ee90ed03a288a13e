#include "features/library/tmdb_api_key_notifier.h"

#include "core/prefs/user_preferences.h"

namespace morvet {

TmdbApiKeyNotifier::TmdbApiKeyNotifier(UserPreferences &prefs, QObject *parent)
    : QObject(parent), LibraryStore([this] { return build(); }), m_prefs(prefs) {
    connect(&m_provider, &ProviderBase::changed, this, &TmdbApiKeyNotifier::changed);
}

QCoro::Task<QString> TmdbApiKeyNotifier::build() {
    auto reading = m_prefs.getString(UserPreferences::kTmdbApiKey);
    const std::optional<QString> key = co_await reading;
    co_return key.value_or(QString());
}

QCoro::Task<> TmdbApiKeyNotifier::setKey(QString value) {
    auto storing = m_prefs.setString(UserPreferences::kTmdbApiKey, value);
    co_await storing;
    m_provider.invalidate();
}

QCoro::Task<> TmdbApiKeyNotifier::clear() {
    auto removing = m_prefs.remove(UserPreferences::kTmdbApiKey);
    co_await removing;
    m_provider.invalidate();
}

} // namespace morvet
