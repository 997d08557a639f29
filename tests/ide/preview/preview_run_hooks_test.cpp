/*
 * Checks that the stop offered to the project area ends the same preview run that the app's debug
 * controller started. The project's file is written first, then the controller builds and serves
 * it, and last the hooks stop it and both sides are compared.
 */
#include "app/core/app_container.h"
#include "app/ide/controller_debug.h"
#include "app/shell/feature_project_ports.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/embedded_workspace_web_build.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The project area's stop reaches the app's one preview run, here built by
// the embedded workspace from a project with a ready site.
TEST(PreviewRunHooksTest, TheProjectStopEndsTheRunningPreview)
{
    QTemporaryDir dataHome;
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    test::FakeClock clock;
    appContainer().resetForTest();
    const QString projectId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The folder is asked for after the data home is redirected. The random project id keeps it
    // apart from other projects.
    ASSERT_TRUE(test::writeTestFile(EmbeddedWorkspaceTransport::projectFolder(projectId) + QStringLiteral("/index.html"),
                                    "<p>hi</p>"));
    ControllerDebug &debug = appContainer().read<ControllerDebug>();
    test::runTask(debug.startDebug(QStringLiteral("cloud://") + projectId));
    ASSERT_EQ(debug.session().state, DebugSessionState::running) << debug.session().errorMessage.value_or("").toStdString();
    EXPECT_TRUE(debug.session().previewUrl.value_or(QString()).startsWith("http://127.0.0.1:"));

    // Built without being given a controller, so it has to reach the running one by itself.
    FeatureProjectDebugSession hooks;
    EXPECT_TRUE(hooks.isDebugRunning());
    test::runTask(hooks.stopDebug());
    EXPECT_EQ(debug.session().state, DebugSessionState::stopped);
    EXPECT_FALSE(hooks.isDebugRunning());
    // Ends the embedded builds before the container that holds their controllers is reset.
    EmbeddedWorkspaceWebBuild::stopAll();
    appContainer().resetForTest();
}

} // namespace
} // namespace orvane
