#include "app/ide/ide_project_view_hooks.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/project/version/cloud_sync_view_port.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;

// An open save dialog rebuilds on its port's change: the lock's session
// starting or ending and its edit right changing reach it, nothing else of
// the lock does.
TEST(IdeProjectViewHooksTest, TheSaveDialogRebuildsWhenTheEditLockChanges)
{
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.ownerUid = QStringLiteral("owner");
    project.memberRoles = {{QStringLiteral("viewer"), QStringLiteral("view")},
                           {QStringLiteral("editor"), QStringLiteral("edit")}};
    ControllerProjectEditorLock lock;
    IdeProjectViewHooks::followEditorLock(lock);
    CloudSyncViewPort *port = CloudSyncViewPort::app();
    ASSERT_NE(port, nullptr);
    QSignalSpy rebuilds(port, &CloudSyncViewPort::changed);

    lock.startSession(QStringLiteral("viewer"), project, false, UserRole::member);
    EXPECT_EQ(rebuilds.count(), 1) << "a session started";
    lock.startSession(QStringLiteral("editor"), project, false, UserRole::member);
    // A new session ends the old one first: the dialog sees the end, then
    // the edit right.
    EXPECT_EQ(rebuilds.count(), 3) << "the edit right came";
    lock.notifyListeners();
    EXPECT_EQ(rebuilds.count(), 3) << "nothing the dialog shows changed";
    lock.stopSession();
    EXPECT_EQ(rebuilds.count(), 4) << "the session ended";
}
