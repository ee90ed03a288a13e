#pragma once

#include "core/utils/app_error.h"

#include <QMap>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

// The key store failed or is unavailable. There is no insecure fallback: the
// action that needed the secret fails with this error.
class SecretStoreError : public AppError {
public:
    using AppError::AppError;
};

// Secrets (panel passwords, the TMDB API key) live only here.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // For a coroutine that uses the store across its waits (the store may
    // go first at the end of the run): expired once the store was destroyed.
    std::weak_ptr<const bool> lifetime() const { return m_alive; }

    // The value stored under key, or nothing when there is none.
    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    virtual QCoro::Task<> write(const QString &key, const QString &value) = 0;
    // Removing a key that does not exist succeeds.
    virtual QCoro::Task<> remove(const QString &key) = 0;

private:
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

// The system key store through QtKeychain (Secret Service on Linux). Entries
// live under the service name "<slug>".
class KeychainSecretStore final : public SecretStore {
public:
    KeychainSecretStore();
    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<> write(const QString &key, const QString &value) override;
    QCoro::Task<> remove(const QString &key) override;

private:
    QString m_service;
};

// An in-memory store for tests; it can be told to refuse every call.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<> write(const QString &key, const QString &value) override;
    QCoro::Task<> remove(const QString &key) override;

    void setFailing(bool failing) { m_failing = failing; }
    const QMap<QString, QString> &contents() const { return m_values; }
    int writeCount() const { return m_writes; }

private:
    QMap<QString, QString> m_values;
    bool m_failing = false;
    int m_writes = 0;
};

// The process-wide key store (the QtKeychain one unless a test put another in
// the AppScope under SecretStore).
SecretStore &secretStore();

} // namespace morvet
