#include "core/prefs/app_prefs_store.h"

#include "core/config/app_paths.h"
#include "core/prefs/settings_file.h"
#include "core/state/app_scope.h"
#include "core/state/shared_load.h"
#include "core/state/turn_queue.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"

#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent>

#include <QCoroFuture>

namespace morvet {

namespace {

struct Loaded {
    QJsonObject map;
    bool keepAside = false; // the file holds something a rewrite would lose
    std::optional<SettingsDamage> damage; // the file is there but holds no settings
};

// A file that is there but could not be used: reported, and its content is
// copied aside at once (the file itself stays until the next write replaces
// it). Without a copy it is moved aside at that write.
Loaded damaged(const QString &path, bool keepAside) {
    Loaded loaded;
    loaded.keepAside = keepAside;
    loaded.damage = SettingsDamage{path, {}};
    if (keepAside) {
        loaded.damage->keptAs = SettingsFile::keepCopy(path);
        if (!loaded.damage->keptAs.isEmpty())
            loaded.keepAside = false;
    }
    return loaded;
}

// Blocking; runs on the store's file thread. Every problem gives an empty map.
// Morvet never writes an empty file, so a blank one was cut short too.
Loaded loadFile(const QString &path) {
    SettingsFile::removeLeftovers(path);
    const SettingsFile::Contents contents = SettingsFile::read(path);
    if (!contents.exists)
        return {};
    if (!contents.readError.isEmpty())
        return damaged(path, contents.regularFile);
    if (SettingsFile::isBlank(contents.bytes))
        return damaged(path, false);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return damaged(path, true);
    Loaded loaded;
    loaded.map = document.object();
    return loaded;
}

} // namespace

struct AppPrefsStore::Impl {
    explicit Impl(QString filePath) : path(std::move(filePath)) {
        files.setMaxThreadCount(1); // file work in call order, never two at once
    }

    QString path;
    QThreadPool files;
    std::optional<QJsonObject> map;
    SharedLoad loading;
    bool keepAside = false;
    std::optional<SettingsDamage> damage;
    TurnQueue writes;

    QCoro::Task<> ensureLoaded() {
        if (map)
            co_return;
        auto joining = loading.join();
        const std::optional<SharedLoad::Run> run = co_await joining;
        if (!run)
            co_return; // loaded by the caller that came first
        auto end = qScopeGuard([this] {
            if (!map)
                map.emplace();
        });
        QFuture<Loaded> reading = QtConcurrent::run(&files, loadFile, path);
        Loaded loaded = co_await reading;
        // A section written in the meantime is not lost: a finished load
        // never replaces a map that is already there.
        if (!map) {
            map = std::move(loaded.map);
            keepAside = loaded.keepAside;
        }
        damage = loaded.damage;
    }

    QCoro::Task<> flush() {
        auto turn = co_await writes.take();
        const QByteArray bytes = QJsonDocument(*map).toJson(QJsonDocument::Compact);
        const bool aside = keepAside;
        QFuture<SettingsFile::Written> writing =
            QtConcurrent::run(&files, &SettingsFile::writeAtomically, path, bytes, aside);
        const SettingsFile::Written written = co_await writing;
        if (written.ok()) {
            keepAside = false;
            co_return;
        }
        log::app(QStringLiteral("appPrefs.write FAILED: ") + written.error);
        throw written.failure(QStringLiteral("Could not save the settings: "));
    }
};

AppPrefsStore::AppPrefsStore(QString filePath, QObject *parent)
    : QObject(parent), d(std::make_shared<Impl>(std::move(filePath))) {}

AppPrefsStore::~AppPrefsStore() = default;

QCoro::Task<std::optional<QJsonObject>> AppPrefsStore::readSection(QString name) {
    const std::shared_ptr<Impl> impl = d;
    co_await impl->ensureLoaded();
    const QJsonValue section = impl->map->value(name);
    if (!section.isObject())
        co_return std::nullopt;
    co_return section.toObject();
}

QCoro::Task<QJsonValue> AppPrefsStore::readValue(QString name) {
    const std::shared_ptr<Impl> impl = d;
    co_await impl->ensureLoaded();
    co_return impl->map->value(name);
}

QCoro::Task<> AppPrefsStore::writeSection(QString name, QJsonObject section) {
    const std::shared_ptr<Impl> impl = d;
    const QPointer<AppPrefsStore> self(this);
    co_await impl->ensureLoaded();
    impl->map->insert(name, section);
    try {
        co_await impl->flush();
    } catch (const SettingsWriteError &error) {
        if (self)
            Q_EMIT self->writeFailed(error.cause());
        throw;
    }
}

void AppPrefsStore::holdSection(const QString &name, const QJsonObject &section) {
    Q_ASSERT(d->map);
    if (d->map) // a map made here would stand in for the file, which was never read
        d->map->insert(name, section);
}

QCoro::Task<std::optional<SettingsDamage>> AppPrefsStore::damage() {
    const std::shared_ptr<Impl> impl = d;
    co_await impl->ensureLoaded();
    co_return std::optional<SettingsDamage>(impl->damage);
}

AppPrefsStore &appPrefsStore() {
    return AppScope::current().service<AppPrefsStore>(
        [] { return std::make_unique<AppPrefsStore>(AppPaths::sectionedSettingsFile()); });
}

} // namespace morvet
