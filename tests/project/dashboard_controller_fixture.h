#pragma once

#include "app/platform/auth_client.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/controller_dashboard.h"
#include "app/project/project_deletion_helper.h"
#include "app/project/project_export_helper.h"
#include "app/remote/embedded_functions.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane::test {

// The dashboard controller over a real in-memory store, a key-value store
// and a managed projects folder in temp folders, with the hooks of the areas
// above replaced by recorders.
class DashboardControllerFixture : public ::testing::Test {
protected:
    // The members are built before this body runs, so XDG_DATA_HOME already points at dataHome
    // when managedProjectsRoot() is asked for below. Roots cached earlier are dropped first, or
    // managedRoot could lie in another test's folder.
    DashboardControllerFixture()
    {
        ProjectExportHelper::clearCachedRoots();
        auth->setUser(FakeAuthClient::sampleUser(QStringLiteral("u1")));
        AuthClient::install(auth);
        runTask(GetStorageHelper::instance().initAt(storageDir.path()));
        previousNotice = ProjectDeletionHelper::setFailureNotice([](const QString &) {});
        EmbeddedFunctions::registerFunction(QStringLiteral("deleteProjectRemote"),
                                            [](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
                                                co_return QVariantMap{{QStringLiteral("ok"), true}};
                                            });
        managedRoot = runTask(ProjectExportHelper::managedProjectsRoot());
    }
    ~DashboardControllerFixture() override
    {
        // Every background cloud deletion ends before the store goes.
        for (const QString &id : deletedIds)
            finishBackground(id);
        ProjectExportHelper::setRemoveFolder({});
        ProjectExportHelper::clearCachedRoots();
        ProjectDeletionHelper::setFailureNotice(previousNotice);
        EmbeddedFunctions::clear();
        AuthClient::install(nullptr);
    }

    // Jumps the fake clock to the next due timer on each pass, so waits between deletion attempts
    // cost no real time. A negative nextDueIn() leaves the clock alone.
    void finishBackground(const QString &projectId)
    {
        pumpUntil([&] {
            if (clock.nextDueIn() >= 0)
                clock.advance(clock.nextDueIn());
            return !ProjectDeletionHelper::isRemoteDeleteInFlight(projectId);
        });
    }

    // With no members given, the owner and u1 are both members: project("p2", "u2") yields {u2,
    // u1}, with a role entry for u2 alone. Pass {"u2"} explicitly to get a project u1 does not
    // belong to.
    ProjectModel project(const QString &id, const QString &owner = QStringLiteral("u1"),
                         QStringList members = {}, qint64 createdMs = 1000)
    {
        ProjectModel p;
        p.uid = id;
        p.name = QStringLiteral("app_") + id;
        p.ownerUid = owner;
        if (members.isEmpty())
            members = QStringList{owner, QStringLiteral("u1")};
        // When the owner is u1 the default list is {u1, u1}, which shrinks to {u1} here.
        members.removeDuplicates();
        p.memberUids = members;
        p.memberRoles = {{owner, QStringLiteral("owner")}};
        p.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs, Qt::UTC);
        p.updatedAt = p.createdAt;
        return p;
    }

    // Stores the projects and loads them into the dashboard.
    void listProjects(ControllerDashboard &dashboard, const QList<ProjectModel> &projects)
    {
        for (const ProjectModel &p : projects)
            store.put(QStringLiteral("Projects/") + p.uid, p.toMap());
        runTask(dashboard.loadProjects());
    }

    // The lambdas capture this, so flipping online or userId affects a controller that already
    // exists. The hooks are handed over here, so set them before calling deps().
    ControllerDashboard::Deps deps()
    {
        ControllerDashboard::Deps d;
        d.currentMemberUid = [this] { return userId; };
        d.isOnline = [this] { return online; };
        d.openProjectId = [this] { return openProjectId; };
        d.clearOpenProject = [this] {
            steps.append(QStringLiteral("clearProject"));
            openProjectId.clear();
        };
        d.canDeleteProject = [this] { return accountMayDelete; };
        d.resetCursorWorkspace = [this] { steps.append(QStringLiteral("resetCursorWorkspace")); };
        d.projectDeleted = [this](bool firebase, bool local) {
            // The flags print as 1 or 0, giving for example "project_deleted 1 0".
            events.append(QStringLiteral("project_deleted %1 %2").arg(firebase).arg(local));
        };
        d.hooks = hooks;
        return d;
    }

    QString managedFolder(const QString &id) const { return managedRoot + QLatin1Char('/') + id; }
    void makeManagedFolder(const QString &id) const
    {
        // A failed ASSERT ends this helper, not the calling test, which goes on with the failure
        // recorded.
        ASSERT_TRUE(writeTestFile(managedFolder(id) + QStringLiteral("/lib/main.dart"), "void main() {}"));
    }

    QTemporaryDir dataHome;
    // Declared after dataHome because it takes its path, and destroyed before that folder goes.
    ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    FakeClock clock;
    StoreFixture store;
    QTemporaryDir storageDir;
    LogCapture logs;
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();
    ProjectDeletionHelper::Notice previousNotice;
    QString managedRoot;

    // What the controller sees as the current member; changing it leaves the FakeAuthClient user
    // at u1.
    std::optional<QString> userId = QStringLiteral("u1");
    bool online = true;
    bool accountMayDelete = true;
    QString openProjectId;
    DashboardControllerHooks hooks;
    ScopedPort<TaskProgress, FakeTaskProgress> taskProgress;
    ScopedPort<ProjectEditorSession, FakeProjectEditorSession> editorSession;
    // These references point into the fakes, so taskProgress has to be declared before them.
    QStringList &taskTitles = taskProgress->titles;
    QStringList &closingTexts = taskProgress->closingTexts;
    QList<FakeTaskProgress::Report> &progress = taskProgress->reports;
    QStringList steps;
    QStringList events;
    // A test lists the projects it deletes here, so that the destructor waits for their remote
    // deletions.
    QStringList deletedIds;
};

} // namespace orvane::test
