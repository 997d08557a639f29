#include "app/platform/get_secure_storage_helper.h"

namespace orvane {

GetSecureStorageHelper &GetSecureStorageHelper::instance()
{
    static GetSecureStorageHelper helper;
    return helper;
}

QCoro::Task<void> GetSecureStorageHelper::setEmailVerificationCode(QString code)
{
    auto store = SecureStore::shared();
    co_await store->write(emailVerificationCodeKey, std::move(code));
}

QCoro::Task<std::optional<QString>> GetSecureStorageHelper::getEmailVerificationCode()
{
    auto store = SecureStore::shared();
    co_return co_await store->read(emailVerificationCodeKey);
}

QCoro::Task<void> GetSecureStorageHelper::removeEmailVerificationCode()
{
    auto store = SecureStore::shared();
    co_await store->remove(emailVerificationCodeKey);
}

QCoro::Task<void> GetSecureStorageHelper::setEmailVerificationCodeReceivedAt(QString isoDateTime)
{
    auto store = SecureStore::shared();
    co_await store->write(emailVerificationCodeReceivedAtKey, std::move(isoDateTime));
}

QCoro::Task<std::optional<QString>> GetSecureStorageHelper::getEmailVerificationCodeReceivedAt()
{
    auto store = SecureStore::shared();
    co_return co_await store->read(emailVerificationCodeReceivedAtKey);
}

QCoro::Task<void> GetSecureStorageHelper::setEmailVerificationCodeCount(QString count)
{
    auto store = SecureStore::shared();
    co_await store->write(emailVerificationCodeCountKey, std::move(count));
}

QCoro::Task<std::optional<QString>> GetSecureStorageHelper::getEmailVerificationCodeCount()
{
    auto store = SecureStore::shared();
    co_return co_await store->read(emailVerificationCodeCountKey);
}

} // namespace orvane
