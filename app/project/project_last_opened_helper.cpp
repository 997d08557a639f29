/*
 * Remembers in local storage when a user last opened a project, with one entry for each pair of
 * project and user. Writing and reading build the same key, and projectIdFromStorageKey takes such
 * a key apart again.
 */
#include "app/project/project_last_opened_helper.h"

#include "app/core/clock.h"
#include "app/platform/get_storage_helper.h"

namespace orvane {

QString ProjectLastOpenedHelper::storageKeyPrefix(const QString &projectId)
{
    return keyPrefix + projectId + QLatin1Char('_');
}

// Project "p1" and user "u1" give "project_last_opened_p1_u1".
QString ProjectLastOpenedHelper::_storageKey(const QString &memberUid, const QString &projectId)
{
    return storageKeyPrefix(projectId) + memberUid;
}

std::optional<QDateTime> ProjectLastOpenedHelper::lastOpenedAt(const QString &memberUid, const QString &projectId)
{
    GetStorageHelper &storage = GetStorageHelper::instance();
    if (!storage.isReady())
        return std::nullopt;
    const std::optional<QString> text = storage.getByKey<QString>(_storageKey(memberUid, projectId));
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // The stored local time carries no offset, so it is read in the machine's current zone.
    QDateTime date = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void ProjectLastOpenedHelper::recordOpened(const QString &memberUid, const QString &projectId)
{
    if (memberUid.isEmpty() || projectId.isEmpty())
        return;
    const QString now = Clock::instance().now().toLocalTime().toString(Qt::ISODateWithMs);
    GetStorageHelper::instance().setByKey(_storageKey(memberUid, projectId), now);
}

std::optional<QString> ProjectLastOpenedHelper::projectIdFromStorageKey(const QString &key, const QString &memberUid)
{
    const QString suffix = QLatin1Char('_') + memberUid;
    // The prefix ends and the suffix begins with an underscore, so both can match the same one.
    // For user "u1", "project_last_opened_u1" has 22 characters, fewer than 20 + 3, and is
    // refused. Without the size test the length passed to mid() would be -1, which returns the
    // rest, "u1", as a project id.
    if (!key.startsWith(keyPrefix) || !key.endsWith(suffix) || key.size() < keyPrefix.size() + suffix.size())
        return std::nullopt;
    const QString id = key.mid(keyPrefix.size(), key.size() - keyPrefix.size() - suffix.size());
    if (id.trimmed().isEmpty())
        return std::nullopt;
    return id;
}

} // namespace orvane
