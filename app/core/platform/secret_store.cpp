/*
 * Reads, writes and removes secrets as coroutines, in the system key store or in a map in memory.
 * Each keychain operation checks the key, makes a job, lets runJob wait for it and then turns the
 * job's error code into a result or a SecretStoreError. The memory store keeps to the same rules
 * for empty and missing keys, so callers see the same outcomes from both.
 */
#include "core/platform/secret_store.h"

#include "core/config/app_config.h"
#include "core/state/app_scope.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

#include <memory>

namespace morvet {

namespace {

// Jobs are owned here (not auto-deleted), so their result can be read after
// the coroutine resumes, whenever that is.
template <class J>
using JobPtr = std::unique_ptr<J, void (*)(J *)>;

template <class J>
JobPtr<J> makeJob(const QString &service, const QString &key) {
    // The coroutine can resume from within the job's finished signal, so the deleter hands the job
    // to the event loop; a plain delete could destroy the sender while it is still emitting.
    JobPtr<J> job(new J(service), [](J *j) { j->deleteLater(); });
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and waits for its end. The wait is set up before start(),
// so a job that finishes at once is not missed.
QCoro::Task<> runJob(QKeychain::Job *job) {
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

// The job's own text comes first, and the error code is put into words only when that text is
// empty.
QString describe(const QString &action, const QString &key, const QKeychain::Job &job) {
    QString reason = job.errorString();
    if (reason.isEmpty()) {
        switch (job.error()) {
        case QKeychain::AccessDeniedByUser:
        case QKeychain::AccessDenied:
            reason = QStringLiteral("access denied");
            break;
        case QKeychain::NoBackendAvailable:
            reason = QStringLiteral("no key store service is available");
            break;
        case QKeychain::NotImplemented:
            reason = QStringLiteral("not supported on this system");
            break;
        default:
            reason = QStringLiteral("error %1").arg(static_cast<int>(job.error()));
            break;
        }
    }
    return QStringLiteral("The key store could not %1 \"%2\": %3").arg(action, key, reason);
}

// The check runs inside the coroutines, so the exception reaches the caller when it awaits the
// task.
void checkKey(const QString &key) {
    if (key.isEmpty())
        throw SecretStoreError(QStringLiteral("The key store needs an entry name"));
}

} // namespace

// ---- KeychainSecretStore ----

KeychainSecretStore::KeychainSecretStore() : m_service(AppConfig::instance().slug) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(const QString &key) {
    const QString name = key; // the caller's reference may not outlive the wait
    checkKey(name);
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, name);
    auto running = runJob(job.get());
    co_await running;
    // A missing entry is an answer, not a failure: the caller gets nullopt, while a stored empty
    // text comes back as an optional that holds an empty string.
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw SecretStoreError(describe(QStringLiteral("read"), name, *job));
    }
}

QCoro::Task<> KeychainSecretStore::write(const QString &key, const QString &value) {
    const QString name = key;
    checkKey(name);
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, name);
    // The value is handed over before the first wait, so unlike the key it needs no copy of its
    // own.
    job->setTextData(value);
    auto running = runJob(job.get());
    co_await running;
    if (job->error() != QKeychain::NoError)
        throw SecretStoreError(describe(QStringLiteral("store"), name, *job));
}

QCoro::Task<> KeychainSecretStore::remove(const QString &key) {
    const QString name = key;
    checkKey(name);
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, name);
    auto running = runJob(job.get());
    co_await running;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecretStoreError(describe(QStringLiteral("delete"), name, *job));
}

// ---- MemorySecretStore ----

namespace {
SecretStoreError refused(const QString &action, const QString &key) {
    return SecretStoreError(
        QStringLiteral("The key store could not %1 \"%2\": the key store is unavailable").arg(action, key));
}
} // namespace

QCoro::Task<std::optional<QString>> MemorySecretStore::read(const QString &key) {
    // Nothing in this store waits, so the key is used by reference, without the copy the keychain
    // store takes.
    checkKey(key);
    if (m_failing)
        throw refused(QStringLiteral("read"), key);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretStore::write(const QString &key, const QString &value) {
    checkKey(key);
    // The refusal comes before the map is touched, so a refused write changes neither the contents
    // nor the count.
    if (m_failing)
        throw refused(QStringLiteral("store"), key);
    m_values.insert(key, value);
    // Counts calls, not entries: writing one key twice leaves one entry and a count of 2.
    ++m_writes;
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(const QString &key) {
    checkKey(key);
    if (m_failing)
        throw refused(QStringLiteral("delete"), key);
    m_values.remove(key);
    co_return;
}

SecretStore &secretStore() {
    return AppScope::current().service<SecretStore>([] { return std::make_unique<KeychainSecretStore>(); });
}

} // namespace morvet
