/*
 * Builds project and user models for the dashboard tests. The owner is taken from the role map,
 * and one timestamp serves as both creation and update time.
 */
#include "tests/project/dashboard/dashboard_test_support.h"

namespace orvane::test {

ProjectModel dashboardProject(const QString &id, const QString &name, const QMap<QString, QString> &roles,
                              qint64 createdMs)
{
    ProjectModel project;
    project.uid = id;
    project.name = name;
    project.typeId = QStringLiteral("flutter_app");
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        project.memberUids.append(it.key());
        project.memberRoles.insert(it.key(), it.value());
        // QMap iterates by key, so with two owners the greater uid ends up in ownerUid; with none
        // the field keeps its default.
        if (it.value() == QStringLiteral("owner"))
            project.ownerUid = it.key();
    }
    project.localDiskPath = QStringLiteral("cloud://") + id;
    project.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs, Qt::UTC);
    project.updatedAt = project.createdAt;
    return project;
}

UserModel dashboardUser(UserRole role, const QString &uid)
{
    UserModel user;
    user.userProvider = UserProvider{uid, QStringLiteral("Ada"), QString("ada@example.com"), true, false, std::nullopt};
    user.userRole = role;
    return user;
}

} // namespace orvane::test
