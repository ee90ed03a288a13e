#include "core/prefs/user_preferences.h"

#include "core/config/app_paths.h"
#include "core/config/private_files.h"
#include "core/platform/secret_store.h"
#include "core/prefs/settings_file.h"
#include "core/state/app_scope.h"
#include "core/state/shared_load.h"
#include "core/state/turn_queue.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent>

#include <QCoroFuture>

namespace morvet {

namespace {

// The settings map, keys in the order in which they were first set.
// (QJsonObject sorts its keys, so it cannot hold that order itself.)
struct Entries {
    QStringList order;
    QHash<QString, QJsonValue> values;

    void set(const QString &key, const QJsonValue &value) {
        if (!values.contains(key))
            order.append(key);
        values.insert(key, value);
    }
    bool remove(const QString &key) {
        if (values.remove(key) == 0)
            return false;
        order.removeOne(key);
        return true;
    }
    std::optional<QString> text(const QString &key) const {
        const auto it = values.constFind(key);
        if (it == values.constEnd() || !it->isString())
            return std::nullopt;
        return it->toString();
    }
};

// One JSON value as compact text.
QByteArray encodeValue(const QJsonValue &value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2); // strip the [ ]
}

QByteArray encode(const Entries &entries) {
    QByteArray out("{");
    for (qsizetype i = 0; i < entries.order.size(); ++i) {
        const QString &key = entries.order.at(i);
        if (i > 0)
            out += ',';
        out += encodeValue(QJsonValue(key));
        out += ':';
        out += encodeValue(entries.values.value(key));
    }
    out += '}';
    return out;
}

// The keys of a JSON object text in the order in which they appear (the text
// is known to be a valid object).
QStringList topLevelKeys(const QByteArray &json) {
    QStringList keys;
    QSet<QString> seen;
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < json.size() && json.at(end) != '"')
                end += json.at(end) == '\\' ? 2 : 1;
            if (depth == 1 && expectKey) {
                const QByteArray token = '[' + json.mid(i, end - i + 1) + ']';
                const QString key = QJsonDocument::fromJson(token).array().at(0).toString();
                if (!seen.contains(key)) {
                    seen.insert(key);
                    keys.append(key);
                }
                expectKey = false;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            ++depth;
            if (c == '{' && depth == 1)
                expectKey = true;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

// Qt reads only an object or an array as a whole document; this tells whether
// the text is one other JSON value (a text, a number, true, false, null).
bool isLoneJsonValue(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + json + ']', &error);
    return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

struct Loaded {
    Entries entries;
    QString parseError;    // the file could not be read or decoded (logged)
    QString folderError;   // the folder could not be created
    bool keepAside = false; // the file holds something a rewrite would lose
    std::optional<SettingsDamage> damage; // the file is there but holds no settings
};

// A file that is there but could not be used: reported, and its content is
// copied aside at once (the file itself stays until the next write replaces
// it). Without a copy it is moved aside at that write.
void noteDamage(Loaded &loaded, const QString &path, bool regularFile) {
    loaded.damage = SettingsDamage{path, {}};
    if (loaded.keepAside && regularFile) {
        loaded.damage->keptAs = SettingsFile::keepCopy(path);
        if (!loaded.damage->keptAs.isEmpty())
            loaded.keepAside = false;
    }
}

// Blocking; runs on the store's file thread.
Loaded loadFile(const QString &path) {
    Loaded loaded;
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFiles::makeFolders(folder)) {
        loaded.folderError = QStringLiteral("Could not create the settings folder %1").arg(folder);
        return loaded;
    }
    SettingsFile::removeLeftovers(path);
    const SettingsFile::Contents contents = SettingsFile::read(path);
    if (!contents.exists)
        return loaded;
    if (!contents.readError.isEmpty()) {
        loaded.parseError = contents.readError;
        loaded.keepAside = contents.regularFile;
        noteDamage(loaded, path, contents.regularFile);
        return loaded;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes, &error);
    const bool blank = SettingsFile::isBlank(contents.bytes);
    if (error.error != QJsonParseError::NoError && isLoneJsonValue(contents.bytes)) {
        loaded.keepAside = true; // valid JSON, just not an object
        noteDamage(loaded, path, true);
        return loaded;
    }
    if (error.error != QJsonParseError::NoError) {
        loaded.parseError = QStringLiteral("%1 is not valid JSON (%2 at offset %3)")
                                .arg(path, error.errorString())
                                .arg(error.offset);
        loaded.keepAside = !blank;
        noteDamage(loaded, path, true);
        return loaded;
    }
    if (!document.isObject()) {
        loaded.keepAside = true;
        noteDamage(loaded, path, true);
        return loaded;
    }
    const QJsonObject object = document.object();
    for (const QString &key : topLevelKeys(contents.bytes))
        loaded.entries.set(key, object.value(key));
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        loaded.entries.set(it.key(), it.value()); // keeps order; adds anything the scan missed
    return loaded;
}

QString failureLine(const QString &what, const QString &error, const QString &where) {
    return what + QStringLiteral(" FAILED: ") + error + QLatin1Char('\n') + QStringLiteral("    at ") + where;
}

} // namespace

struct UserPreferences::Impl {
    Impl(QString filePath, SecretStore &secretStore)
        : path(std::move(filePath)), secrets(secretStore), secretsAlive(secretStore.lifetime()) {
        files.setMaxThreadCount(1); // file work in call order, never two at once
    }

    QString path;
    // This state may outlive the preferences and the key store (a read in
    // flight at the end of the run): the store is used only while it lives.
    SecretStore &secrets;
    std::weak_ptr<const bool> secretsAlive;
    QThreadPool files;
    std::optional<Entries> entries;
    SharedLoad loading;
    bool keepAside = false;
    std::optional<SettingsDamage> damage;
    TurnQueue writes;
    TurnQueue secretTurns; // key-store operations one after the other
    int fileReads = 0;

    QCoro::Task<> ensureLoaded() {
        if (entries)
            co_return;
        auto joining = loading.join();
        std::optional<SharedLoad::Run> run = co_await joining;
        if (!run)
            co_return; // loaded by the caller that came first
        auto end = qScopeGuard([this] {
            if (!entries)
                entries.emplace();
        });
        ++fileReads;
        // No capturing lambda inside the co_await: GCC 12 destroys its captures
        // wrongly. The work is started first and its future awaited by name.
        QFuture<Loaded> reading = QtConcurrent::run(&files, loadFile, path);
        Loaded loaded = co_await reading;
        if (!loaded.folderError.isEmpty()) {
            run->fail(loaded.folderError); // for the callers that waited for it
            entries.emplace();
            co_return; // this caller goes on with the empty map
        }
        if (!loaded.parseError.isEmpty())
            log::app(failureLine(QStringLiteral("prefs.parse"), loaded.parseError,
                                 QStringLiteral("UserPreferences::load")));
        keepAside = loaded.keepAside;
        damage = loaded.damage;
        entries = std::move(loaded.entries);
    }

    // Rewrites the whole file after every write before it, with the map as it
    // is when this write's turn comes.
    QCoro::Task<> writeFile() {
        auto turn = co_await writes.take();
        const QByteArray bytes = encode(*entries);
        const bool aside = keepAside;
        QFuture<SettingsFile::Written> writing =
            QtConcurrent::run(&files, &SettingsFile::writeAtomically, path, bytes, aside);
        const SettingsFile::Written written = co_await writing;
        if (written.ok()) {
            keepAside = false;
            co_return;
        }
        log::app(failureLine(QStringLiteral("prefs.write"), written.error, QStringLiteral("UserPreferences::write")));
        throw written.failure(QStringLiteral("Could not save the settings: "));
    }

    // Writes the file but only logs a failure: used when a value has already
    // gone safely into the key store and the file just drops its old copy.
    QCoro::Task<> writeFileQuietly() {
        try {
            co_await writeFile();
        } catch (const AppError &) {
            // already logged; the next write tries again
        }
    }

    void ensureKeyStore() const {
        if (secretsAlive.expired())
            throw AppError(QStringLiteral("The key store was closed"));
    }

    QCoro::Task<std::optional<QString>> readTmdbKey() {
        auto turn = co_await secretTurns.take();
        ensureKeyStore();
        const std::optional<QString> inFile = entries->text(kTmdbApiKey);
        std::optional<QString> stored;
        try {
            auto reading = secrets.read(kTmdbApiKey);
            stored = co_await reading;
        } catch (const AppError &) {
            if (inFile)
                co_return inFile; // the key store cannot be asked; the old copy still works
            throw;
        }
        if (stored) {
            if (entries->remove(kTmdbApiKey))
                co_await writeFileQuietly();
            co_return stored;
        }
        if (!inFile)
            co_return std::nullopt;
        // A value left in the file by an earlier version: move it into the key
        // store, and drop it from the file only once the key store has it.
        if (secretsAlive.expired())
            co_return inFile;
        try {
            auto moving = secrets.write(kTmdbApiKey, *inFile);
            co_await moving;
        } catch (const AppError &) {
            co_return inFile;
        }
        if (entries->remove(kTmdbApiKey))
            co_await writeFileQuietly();
        co_return inFile;
    }

    QCoro::Task<> writeTmdbKey(QString value) {
        auto turn = co_await secretTurns.take();
        ensureKeyStore();
        auto storing = value.isEmpty() ? secrets.remove(kTmdbApiKey) : secrets.write(kTmdbApiKey, value);
        co_await storing;
        if (entries->remove(kTmdbApiKey))
            co_await writeFile();
    }
};

UserPreferences::UserPreferences(QString filePath, SecretStore &secrets, QObject *parent)
    : QObject(parent), d(std::make_shared<Impl>(std::move(filePath), secrets)) {}

UserPreferences::~UserPreferences() = default;

QCoro::Task<std::optional<QString>> UserPreferences::getString(QString key) {
    // The state lives until this read ends, even when the store goes first.
    const std::shared_ptr<Impl> impl = d;
    co_await impl->ensureLoaded();
    if (key == kTmdbApiKey)
        co_return co_await impl->readTmdbKey();
    co_return impl->entries->text(key);
}

QCoro::Task<> UserPreferences::setString(QString key, std::optional<QString> value) {
    const std::shared_ptr<Impl> impl = d;
    const QPointer<UserPreferences> self(this);
    const QString trimmed = value ? value->trimmed() : QString();
    co_await impl->ensureLoaded();
    try {
        if (key == kTmdbApiKey) {
            auto storing = impl->writeTmdbKey(trimmed);
            co_await storing;
            co_return;
        }
        if (trimmed.isEmpty())
            impl->entries->remove(key);
        else
            impl->entries->set(key, trimmed);
        co_await impl->writeFile();
    } catch (const SettingsWriteError &error) {
        if (self)
            Q_EMIT self->writeFailed(error.cause());
        throw;
    }
}

QCoro::Task<std::optional<SettingsDamage>> UserPreferences::damage() {
    const std::shared_ptr<Impl> impl = d;
    co_await impl->ensureLoaded();
    co_return std::optional<SettingsDamage>(impl->damage);
}

QCoro::Task<> UserPreferences::remove(QString key) { return setString(std::move(key), std::nullopt); }

int UserPreferences::fileReads() const { return d->fileReads; }

UserPreferences &userPreferences() {
    return AppScope::current().service<UserPreferences>([] {
        return std::make_unique<UserPreferences>(AppPaths::userSettingsFile(), secretStore());
    });
}

} // namespace morvet
