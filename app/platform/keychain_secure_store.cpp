#include "app/platform/keychain_secure_store.h"

#include "app/core/errors.h"
#include "app/core/log.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

namespace orvane {

namespace {

// Errors that mean "there is no keychain to talk to" rather than "the
// keychain said no". Without a session bus QtKeychain reports OtherError
// ("Could not open wallet: ... D-Bus is not running").
bool keychainUnreachable(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
           || error == QKeychain::OtherError;
}

OrvaneError keychainError(const QString &operation, const QKeychain::Job &job)
{
    // The job's text names the key at most, never the value.
    return OrvaneError(QStringLiteral("secure_store_%1_failed: %2").arg(operation, job.errorString()));
}

template<typename JobT>
QCoro::Task<void> runKeychainJob(JobT &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString serviceName) : m_serviceName(std::move(serviceName)) {}

void KeychainSecureStore::fallBack(const QString &reason)
{
    if (m_fallback)
        return;
    log(QStringLiteral("SecureStore: no keychain service reachable (%1); secrets are kept in memory for this "
                       "session")
            .arg(reason));
    m_fallback = std::make_unique<MemorySecureStore>();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    if (m_fallback) {
        m_fallback->writeNow(key, value);
        co_return;
    }
    QKeychain::WritePasswordJob job(m_serviceName);
    job.setKey(key);
    job.setTextData(value);
    co_await runKeychainJob(job);
    if (job.error() == QKeychain::NoError)
        co_return;
    if (keychainUnreachable(job.error())) {
        fallBack(job.errorString());
        m_fallback->writeNow(key, value);
        co_return;
    }
    throw keychainError(QStringLiteral("write"), job);
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    if (m_fallback)
        co_return m_fallback->readNow(key);
    QKeychain::ReadPasswordJob job(m_serviceName);
    job.setKey(key);
    co_await runKeychainJob(job);
    switch (job.error()) {
    case QKeychain::NoError:
        co_return job.textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        break;
    }
    if (keychainUnreachable(job.error())) {
        fallBack(job.errorString());
        co_return m_fallback->readNow(key);
    }
    throw keychainError(QStringLiteral("read"), job);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    if (m_fallback) {
        m_fallback->removeNow(key);
        co_return;
    }
    QKeychain::DeletePasswordJob job(m_serviceName);
    job.setKey(key);
    co_await runKeychainJob(job);
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
        co_return;
    if (keychainUnreachable(job.error())) {
        fallBack(job.errorString());
        m_fallback->removeNow(key);
        co_return;
    }
    throw keychainError(QStringLiteral("remove"), job);
}

} // namespace orvane
