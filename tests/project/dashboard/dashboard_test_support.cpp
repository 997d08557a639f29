#include "tests/project/dashboard/dashboard_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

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

void renderDashboardIfAsked(QWidget *widget, const QString &name)
{
    if (qEnvironmentVariableIntValue("ORVANE_RENDER_PNG") != 1 || !widget)
        return;
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/dashboard-renders");
    QDir().mkpath(folder);
    // Layout requests are posted events: let them land before the grab.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace orvane::test
