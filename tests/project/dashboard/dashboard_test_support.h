#pragma once

#include "app/account/user_model.h"
#include "app/project/project_model.h"

#include <QString>

namespace orvane::test {

inline const QString kDashboardUser = QStringLiteral("u1");

// A project of `owner` with the given members and their roles.
ProjectModel dashboardProject(const QString &id, const QString &name,
                              const QMap<QString, QString> &roles = {{kDashboardUser, QStringLiteral("owner")}},
                              qint64 createdMs = 1767225600000 - 3600 * 1000);

UserModel dashboardUser(UserRole role, const QString &uid = kDashboardUser);

} // namespace orvane::test
