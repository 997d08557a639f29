#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvane {

// When each user last opened each project on this machine, kept in the local
// key-value store as local ISO-8601 date-times.
class ProjectLastOpenedHelper {
public:
    static inline const QString keyPrefix = QStringLiteral("project_last_opened_");

    // "project_last_opened_" + projectId + "_".
    static QString storageKeyPrefix(const QString &projectId);
    static QString _storageKey(const QString &memberUid, const QString &projectId);
    static std::optional<QDateTime> lastOpenedAt(const QString &memberUid, const QString &projectId);
    static void recordOpened(const QString &memberUid, const QString &projectId);
    // The project id inside one of this user's keys.
    static std::optional<QString> projectIdFromStorageKey(const QString &key, const QString &memberUid);
};

} // namespace orvane
