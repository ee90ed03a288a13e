#pragma once

#include "features/library/library_store.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace morvet {

class UserPreferences;

// The TMDB API key: the state is the key, "" when none is stored. The key
// lives in the key store under "tmdb_api_key" (UserPreferences routes that key
// there and moves a value an older version left in its file into the key
// store, dropping it from the file only once the key store has it). The key
// never goes into a log line or an error text.
class TmdbApiKeyNotifier : public LibraryStore<QString> {
    Q_OBJECT
public:
    explicit TmdbApiKeyNotifier(UserPreferences &prefs, QObject *parent = nullptr);

    // Stores the key trimmed (blank removes it), then builds the state again.
    // A failure reaches the caller and leaves the state as it was.
    QCoro::Task<> setKey(QString value);
    // Removes the key, then builds the state again.
    QCoro::Task<> clear();


private:
    QCoro::Task<QString> build();

    UserPreferences &m_prefs;
};

// The process-wide TMDB API key store; the TMDB client follows it.
TmdbApiKeyNotifier &tmdbApiKeyProvider();

} // namespace morvet
