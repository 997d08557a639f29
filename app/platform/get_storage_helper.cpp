/*
 * Opens two key-value boxes in one folder and gives the rest of the program access to them. init()
 * or initAt() must finish first: until both boxes are bound the two accessors throw, which reads
 * pass on to their caller, while the set and clear methods catch it, log it and report it. flush()
 * waits for the saves at the end.
 */
#include "app/platform/get_storage_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/local_store_errors.h"

#include <QStandardPaths>

namespace orvane {

GetStorageHelper &GetStorageHelper::instance()
{
    static GetStorageHelper helper;
    return helper;
}

QString GetStorageHelper::_resolveStoragePath()
{
    // The private application-data folder, not the user's documents: the
    // boxes hold cached account data and must not be shared or synced.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // QStandardPaths returns an empty path when it can find no folder; init() turns this throw
    // into a log line.
    if (path.isEmpty())
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("No application data folder"));
    return path;
}

QCoro::Task<void> GetStorageHelper::init()
{
    try {
        co_await _bindStorageAtPath(_resolveStoragePath());
    } catch (...) {
        log(errorText(std::current_exception()));
    }
}

QCoro::Task<void> GetStorageHelper::initAt(QString folder)
{
    try {
        co_await _bindStorageAtPath(folder);
    } catch (...) {
        log(errorText(std::current_exception()));
    }
}

QCoro::Task<void> GetStorageHelper::_bindStorageAtPath(QString folder)
{
    // Both boxes load at once; both must succeed before either is bound.
    auto local = KeyValueBox::open(localStorageBoxName, folder);
    auto user = KeyValueBox::open(userStorageBoxName, folder);
    std::exception_ptr failure;
    std::shared_ptr<KeyValueBox> localBox;
    std::shared_ptr<KeyValueBox> userBox;
    try {
        localBox = co_await std::move(local);
    } catch (...) {
        failure = std::current_exception();
    }
    // The second box is awaited even when the first has failed, so neither opening is left
    // unattended; the first error is the one passed on.
    try {
        userBox = co_await std::move(user);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // Reached only with both boxes open, so a failed bind leaves the earlier boxes and m_isReady
    // as they were.
    m_storage = std::move(localBox);
    m_userStorage = std::move(userBox);
    m_isReady = true;
}

KeyValueBox &GetStorageHelper::getStorage() const
{
    if (!m_storage)
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("GetStorageHelper is not initialised"));
    return *m_storage;
}

KeyValueBox &GetStorageHelper::getUserStorage() const
{
    if (!m_userStorage)
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("GetStorageHelper is not initialised"));
    return *m_userStorage;
}

QVariant GetStorageHelper::getByKey(const QString &key) const { return getStorage().read(key); }

void GetStorageHelper::writeFailed(const QString &operation, std::exception_ptr error)
{
    log(QStringLiteral("GetStorageHelper.%1 failed: %2").arg(operation, errorText(error)));
    LocalStoreErrors::report(error);
}

void GetStorageHelper::setByKey(const QString &key, const QVariant &value)
{
    // getStorage() is called inside the try block so that a write before init() is handled like a
    // failed one.
    try {
        getStorage().write(key, value);
    } catch (...) {
        writeFailed(QStringLiteral("setByKey"), std::current_exception());
    }
}

std::optional<QVariantMap> GetStorageHelper::getUserModel() const
{
    const QVariant value = getUserStorage().read(userModelKey);
    // A record that is absent, cleared to null or of another type gives nullopt, so callers need
    // not tell these apart.
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

void GetStorageHelper::setUserModel(const QVariantMap &userModel)
{
    try {
        getUserStorage().write(userModelKey, userModel);
    } catch (...) {
        writeFailed(QStringLiteral("setUserModel"), std::current_exception());
    }
}

void GetStorageHelper::clearUserModel()
{
    try {
        // This variant is valid and holds null, unlike a default-built QVariant, which is invalid.
        getUserStorage().write(userModelKey, QVariant::fromValue(nullptr));
    } catch (...) {
        writeFailed(QStringLiteral("clearUserModel"), std::current_exception());
    }
}

QCoro::Task<bool> GetStorageHelper::flush()
{
    // These copies keep both boxes alive across the waits, even if a new bind replaces the members
    // meanwhile.
    const auto local = m_storage;
    const auto user = m_userStorage;
    const bool localSaved = local ? co_await local->flush() : true;
    // Runs even when the first save returned false, so that one box's failure does not skip the
    // other's save.
    const bool userSaved = user ? co_await user->flush() : true;
    co_return localSaved && userSaved;
}

} // namespace orvane
