#pragma once

// The setting of every library store test: the standard folders in a
// temporary folder (so databaseProvider() opens a fresh file there and the
// settings files live there), an in-memory key store, a manual clock, and an
// empty AppScope before and after each test.

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/utils/app_error.h"

#include "support/files.h"
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace morvet::test {

class LibraryTest : public ::testing::Test {
protected:
    // A whole second, so times survive the database's whole seconds.
    static constexpr qint64 kStartMs = 1'700'000'000'000;

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        AppScope::resetForTesting();
        AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
        AppPaths::setRootsForTesting(m_dir.filePath(QStringLiteral("support")), m_dir.filePath(QStringLiteral("docs")));
        ASSERT_TRUE(QDir().mkpath(AppPaths::applicationSupport()));
        auto secrets = std::make_unique<MemorySecretStore>();
        m_secrets = secrets.get();
        AppScope::current().override<SecretStore>(std::move(secrets));
        auto clock = std::make_unique<ManualClock>(kStartMs);
        m_clock = clock.get();
        AppScope::current().override<Clock>(std::move(clock));
    }

    void TearDown() override {
        AppScope::resetForTesting();
        drainEvents();
        AppPaths::setRootsForTesting(QString(), QString());
    }

    AppDatabase &db() { return databaseProvider(); }
    MemorySecretStore &secrets() { return *m_secrets; }
    ManualClock &clock() { return *m_clock; }

    // Local time of the manual clock, as the database gives it back.
    QDateTime nowSeconds() const { return QDateTime::fromSecsSinceEpoch(m_clock->nowMs() / 1000); }

    static QByteArray readFile(const QString &path) { return test::readFile(path); }
    static void writeFile(const QString &path, const QByteArray &bytes) { test::writeFile(path, bytes); }

    QTemporaryDir m_dir;
    MemorySecretStore *m_secrets = nullptr;
    ManualClock *m_clock = nullptr;
};

} // namespace morvet::test
