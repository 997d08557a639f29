#pragma once

#include "app/core/map_readers.h"
#include "app/platform/key_value_box.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <type_traits>

namespace orvane {

// The local key-value store: the box "localStorage" for everything the
// system remembers between runs, and "userStorage" for the cached record of
// the signed-in user. Bound once during start-up by init(); reads before
// that fail with a StateError, writes before that are logged and dropped.
class GetStorageHelper {
public:
    static inline const QString localStorageBoxName = QStringLiteral("localStorage");
    static inline const QString userStorageBoxName = QStringLiteral("userStorage");
    static inline const QString userModelKey = QStringLiteral("user_model");

    // The process-wide helper.
    static GetStorageHelper &instance();

    GetStorageHelper() = default;

    // Binds both boxes in the private application-data folder. Never fails:
    // a failure is logged and leaves the helper not ready.
    QCoro::Task<void> init();
    // The same in a given folder.
    QCoro::Task<void> initAt(QString folder);

    bool isReady() const { return m_isReady; }

    // The bound boxes; throw a StateError until init() has bound them.
    KeyValueBox &getStorage() const;
    KeyValueBox &getUserStorage() const;

    // The value under `key` in "localStorage"; an invalid QVariant when absent.
    QVariant getByKey(const QString &key) const;
    // Typed read: none when the key is absent, null, or holds another type.
    template<typename T>
    std::optional<T> getByKey(const QString &key) const;
    void setByKey(const QString &key, const QVariant &value);

    std::optional<QVariantMap> getUserModel() const;
    void setUserModel(const QVariantMap &userModel);
    // Leaves "user_model" present with the value null.
    void clearUserModel();

    // Waits until both boxes have saved what was written (for an orderly
    // exit); true when both saves succeeded or nothing is bound.
    QCoro::Task<bool> flush();

private:
    static QString _resolveStoragePath();
    QCoro::Task<void> _bindStorageAtPath(QString folder);
    // Logs a failed write and hands it to the disk and memory watchers.
    static void writeFailed(const QString &operation, std::exception_ptr error);

    std::shared_ptr<KeyValueBox> m_storage;
    std::shared_ptr<KeyValueBox> m_userStorage;
    bool m_isReady = false;
};

template<typename T>
std::optional<T> GetStorageHelper::getByKey(const QString &key) const
{
    const QVariantMap one{{key, getByKey(key)}};
    if constexpr (std::is_same_v<T, QString>)
        return readString(one, key);
    else if constexpr (std::is_same_v<T, bool>)
        return readBool(one, key);
    else if constexpr (std::is_integral_v<T>) {
        const auto v = readInt(one, key);
        return v ? std::optional<T>(T(*v)) : std::nullopt;
    } else if constexpr (std::is_same_v<T, double>)
        return readDouble(one, key);
    else if constexpr (std::is_same_v<T, QVariantMap>)
        return readMap(one, key);
    else if constexpr (std::is_same_v<T, QVariantList>)
        return readList(one, key);
    else if constexpr (std::is_same_v<T, QStringList>)
        return readStringList(one, key);
    else
        static_assert(!sizeof(T), "getByKey reads JSON types only");
}

} // namespace orvane
