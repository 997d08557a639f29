/*
 * Reads and writes three fixed entries of the secret store. The named setters and getters choose a
 * key and hand over to writeKey() and readKey(), which wait for the store's answer; the texts pass
 * through without a check of their form.
 */
#include "app/platform/get_secure_storage_helper.h"

namespace orvane {

GetSecureStorageHelper &GetSecureStorageHelper::instance()
{
    static GetSecureStorageHelper helper;
    return helper;
}

QCoro::Task<void> GetSecureStorageHelper::writeKey(QString key, QString value)
{
    // Held in the coroutine's frame, so that installing another store during the wait does not
    // pull this one away.
    auto store = SecureStore::shared();
    co_await store->write(std::move(key), std::move(value));
}

QCoro::Task<std::optional<QString>> GetSecureStorageHelper::readKey(QString key)
{
    auto store = SecureStore::shared();
    std::optional<QString> value = co_await store->read(std::move(key));
    co_return value;
}

QCoro::Task<void> GetSecureStorageHelper::setEmailVerificationCode(QString code)
{
    // The task is handed on without awaiting it, which spares a second coroutine; the strings live
    // on in writeKey()'s own parameters.
    return writeKey(emailVerificationCodeKey, std::move(code));
}

QCoro::Task<std::optional<QString>> GetSecureStorageHelper::getEmailVerificationCode()
{
    return readKey(emailVerificationCodeKey);
}

QCoro::Task<void> GetSecureStorageHelper::removeEmailVerificationCode()
{
    // Removes the code alone; its time and the count stay stored.
    auto store = SecureStore::shared();
    co_await store->remove(emailVerificationCodeKey);
}

QCoro::Task<void> GetSecureStorageHelper::setEmailVerificationCodeReceivedAt(QString isoDateTime)
{
    return writeKey(emailVerificationCodeReceivedAtKey, std::move(isoDateTime));
}

QCoro::Task<std::optional<QString>> GetSecureStorageHelper::getEmailVerificationCodeReceivedAt()
{
    return readKey(emailVerificationCodeReceivedAtKey);
}

QCoro::Task<void> GetSecureStorageHelper::setEmailVerificationCodeCount(QString count)
{
    return writeKey(emailVerificationCodeCountKey, std::move(count));
}

QCoro::Task<std::optional<QString>> GetSecureStorageHelper::getEmailVerificationCodeCount()
{
    return readKey(emailVerificationCodeCountKey);
}

} // namespace orvane
