#pragma once

// Prepares the home folder of a try run (scripts/try) through the
// application's own code: the panel as a source (its password in the key
// store), the user settings that point TMDB at the fake one, and the TMDB API
// key (in the key store). Runs inside the D-Bus session whose key store Morvet
// will use, with HOME and the XDG folders of the scratch home.

#include <QList>
#include <QString>

#include <QCoroTask>

#include <utility>

namespace morvet::trytool {

struct TryHomeSettings {
    QString panelUrl; // "http://127.0.0.1:<port>"
    QString username;
    QString password;
    // Add the panel as a source when the home has none for it yet. A source of
    // an earlier run (same user name, on 127.0.0.1) is always pointed at the
    // panel's new address.
    bool addSource = true;
    QString tmdbApiBase;
    QString tmdbImageBase;
    QString tmdbApiKey;
    // Server addresses of the previous run and this one ("http://127.0.0.1:<port>/"
    // each): the catalogue and detail rows that still name the old ones are
    // moved to the new ones.
    QList<std::pair<QString, QString>> moved;
};

struct TryHomeResult {
    QString sourceId; // empty when no source was added or found
    bool added = false;
};

QCoro::Task<TryHomeResult> seedTryHome(TryHomeSettings settings);

} // namespace morvet::trytool
