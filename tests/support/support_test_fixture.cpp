/*
 * Builds a support controller whose surroundings are in-memory fakes, so tests can drive it and
 * read back what it did. Uploads, project syncs and notifications land in lists on the desk or its
 * uploader, while the signed-in user and the projects are read from fields the test sets. The
 * document helpers supply store data in the shape of an open, free ticket of project p1.
 */
#include "tests/support/support_test_fixture.h"

#include "tests/fixtures/test_user.h"

#include "app/platform/backend/timestamp.h"

namespace orvane::test {

QCoro::Task<std::optional<QString>> FakeSupportUploader::uploadFile(QString localPath, QString, QString storagePath)
{
    // A path stays failing until the test takes it off the list, and a failed upload leaves
    // nothing in uploadedPaths.
    if (failing.contains(localPath))
        co_return std::nullopt;
    uploadedPaths.append(storagePath);
    co_return QStringLiteral("https://files.test/") + storagePath;
}

UserModel supportUser(const QString &uid, UserRole role, const QString &name) { return testUser(uid, role, name); }

// The callbacks capture this, so a desk must stay where it was built. They read user and projects
// at call time, so a test may change either after construction.
SupportDesk::SupportDesk(std::optional<UserModel> signedIn) : user(std::move(signedIn))
{
    ControllerSupport::Dependencies deps;
    deps.currentUser = [this] { return user; };
    deps.signedInUid = [] { return QString(); };
    deps.uploader = uploader;
    deps.fetchProject = [](QString id) -> QCoro::Task<std::optional<ProjectModel>> {
        ProjectModel project;
        project.uid = id;
        project.name = QStringLiteral("Project ") + id;
        co_return project;
    };
    deps.dashboardProjects = [this] { return projects; };
    deps.syncSubscriptions = [this](QString projectId) { syncedProjects.append(projectId); };
    deps.notify = [this](QString title, bool toStaff, QString) {
        notifications.append(title + (toStaff ? QStringLiteral(" -> staff") : QStringLiteral(" -> owner")));
    };
    controller = std::make_unique<ControllerSupport>(deps);
}

QVariantMap supportTicketDocument(const QString &ownerUid, qint64 updatedMs, QVariantMap extra)
{
    const QVariant time = QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(updatedMs));
    QVariantMap map{{QStringLiteral("ownerUid"), ownerUid},
                    {QStringLiteral("projectId"), QStringLiteral("p1")},
                    {QStringLiteral("projectName"), QStringLiteral("Shop")},
                    {QStringLiteral("status"), QStringLiteral("open")},
                    {QStringLiteral("tier"), QStringLiteral("free")},
                    {QStringLiteral("createdAt"), time},
                    {QStringLiteral("updatedAt"), time},
                    {QStringLiteral("unreadCount"), 0},
                    {QStringLiteral("ownerUnreadCount"), 0}};
    // Insert replaces an existing key, so extra wins over the defaults: a tier of premium
    // overwrites free.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QString supportTicketPath(const QString &ticketId)
{
    return QStringLiteral("Support/tickets/SupportTickets/") + ticketId;
}

} // namespace orvane::test
