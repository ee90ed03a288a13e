#include "core/prefs/app_prefs_store.h"

#include "core/config/app_paths.h"
#include "core/prefs/settings_file.h"
#include "core/state/app_scope.h"
#include "core/state/shared_load.h"
#include "core/state/turn_queue.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent>

#include <QCoroFuture>

namespace morvet {

namespace {

struct Loaded {
    QJsonObject map;
    bool keepAside = false; // the file holds something a rewrite would lose
};

// Blocking; runs on the store's file thread. Every problem gives an empty map.
Loaded loadFile(const QString &path) {
    Loaded loaded;
    const SettingsFile::Contents contents = SettingsFile::read(path);
    if (!contents.exists)
        return loaded;
    if (!contents.readError.isEmpty()) {
        loaded.keepAside = contents.regularFile;
        return loaded;
    }
    if (SettingsFile::isBlank(contents.bytes))
        return loaded;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        loaded.keepAside = true;
        return loaded;
    }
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
    }

    QCoro::Task<> flush() {
        auto turn = co_await writes.take();
        const QByteArray bytes = QJsonDocument(*map).toJson(QJsonDocument::Compact);
        const bool aside = keepAside;
        QFuture<QString> writing = QtConcurrent::run(&files, &SettingsFile::writeAtomically, path, bytes, aside);
        const QString error = co_await writing;
        if (error.isEmpty()) {
            keepAside = false;
            co_return;
        }
        log::app(QStringLiteral("appPrefs.write FAILED: ") + error);
        throw AppError(QStringLiteral("Could not save the settings: ") + error);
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

QCoro::Task<> AppPrefsStore::writeSection(QString name, QJsonObject section) {
    const std::shared_ptr<Impl> impl = d;
    co_await impl->ensureLoaded();
    impl->map->insert(name, section);
    co_await impl->flush();
}

AppPrefsStore &appPrefsStore() {
    return AppScope::current().service<AppPrefsStore>(
        [] { return std::make_unique<AppPrefsStore>(AppPaths::sectionedSettingsFile()); });
}

} // namespace morvet
