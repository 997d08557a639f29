/*
 * Checks what choosing a preview device does to the real settings, session and debug controllers,
 * all read from the app container. A click on a segment goes through the app's toolbar sources,
 * which switch the workbench surface and expand the chat panel. The second click shows that the
 * expansion belongs to the switch and not to each choice.
 */
#include "app/core/app_container.h"
#include "app/ide/controller_debug.h"
#include "app/design/controller_design_preview.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/preview/app_preview_run_toolbar_sources.h"
#include "app/ide/preview/preview_run_cluster_widget.h"
#include "app/ide/preview/preview_target_platform_buttons.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/project/controller_project.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/scoped_env.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The run bar as the workbench builds it: a device chosen from the code
// editor's surface brings the design surface with the chat beside it.
TEST(PreviewRunDesignSurfaceTest, ChoosingADeviceFromDevShowsDesignWithTheAiPanelExpanded)
{
    QTemporaryDir dataHome;
    // Set before the container is reset and its controllers are read, so that what they keep under
    // the data home goes to the temporary folder.
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    test::FakeClock clock;
    appContainer().resetForTest();
    ControllerIdeSettings &settings = appContainer().read<ControllerIdeSettings>();
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    // Both starting values are the opposite of what the first click should produce, so the checks
    // cannot pass on defaults.
    settings.setWorkbenchSurface(WorkbenchSurface::dev);
    if (!session.aiPanelCollapsed())
        session.toggleAiPanelCollapsed();

    {
        // Lives in an inner scope because its sources are built from the container's controllers:
        // it must be gone before the container is reset.
        PreviewRunClusterWidget cluster(std::make_shared<AppPreviewRunToolbarSources>(
            appContainer().read<ControllerDebug>(), session, appContainer().read<ControllerProject>(), settings,
            appContainer().read<ControllerDesignPreview>()));
        QTest::mouseClick(cluster.targets()->segments()[1]->inkWell(), Qt::LeftButton);
        EXPECT_EQ(settings.workbenchSurface(), WorkbenchSurface::design);
        EXPECT_FALSE(session.aiPanelCollapsed());
        EXPECT_EQ(appContainer().read<ControllerDebug>().previewPlatform(), PreviewTargetPlatform::macos);

        // Already on the design surface: the user's collapsed panel stays so.
        session.toggleAiPanelCollapsed();
        QTest::mouseClick(cluster.targets()->segments()[2]->inkWell(), Qt::LeftButton);
        EXPECT_EQ(settings.workbenchSurface(), WorkbenchSurface::design);
        EXPECT_TRUE(session.aiPanelCollapsed());
        EXPECT_EQ(appContainer().read<ControllerDebug>().previewPlatform(), PreviewTargetPlatform::ios);
    }
    appContainer().resetForTest();
}

} // namespace
} // namespace orvane
