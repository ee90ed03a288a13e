#pragma once

// The setting of a test that uses app-wide services: an empty AppScope before
// and after each test, the default configuration, the standard folders inside
// a temporary folder ("support" and "docs", neither made yet) and an
// in-memory key store in the scope. A fixture that needs more derives from it
// and calls its SetUp and TearDown first and last.

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace morvet::test {

class AppScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        AppScope::resetForTesting();
        AppConfig::setInstance(AppConfig::fromName(AppConfig::kDefaultName));
        AppPaths::setRootsForTesting(m_root.filePath(QStringLiteral("support")), m_root.filePath(QStringLiteral("docs")),
                                     m_root.filePath(QStringLiteral("cache")));
        auto secrets = std::make_unique<MemorySecretStore>();
        m_secrets = secrets.get();
        AppScope::current().override<SecretStore>(std::move(secrets));
    }

    void TearDown() override {
        AppScope::resetForTesting();
        AppPaths::setRootsForTesting(QString(), QString());
        AppConfig::setInstance(AppConfig::fromName(AppConfig::kDefaultName));
    }

    // The scope's key store (until a test puts another in place).
    MemorySecretStore &secrets() { return *m_secrets; }

    QTemporaryDir m_root;
    MemorySecretStore *m_secrets = nullptr;
};

} // namespace morvet::test
