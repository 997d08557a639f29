/*
 * Checks the preview's current pane, the screen id derived from it and the change signal, first
 * through setPane and then through activateTool, which moves the same pane state.
 */
#include "app/design/controller_design_preview.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;

TEST(ControllerDesignPreviewTest, PaneAndSelectedScreen)
{
    ControllerDesignPreview preview;
    EXPECT_EQ(preview.pane(), DesignCanvasPane::styleGuide);
    EXPECT_EQ(preview.selectedScreenId(), std::optional<QString>(QStringLiteral("__style_guide__")));
    QSignalSpy changes(&preview, &ChangeNotifier::changed);

    preview.setPane(DesignCanvasPane::styleGuide);
    // Setting the current pane again is silent, so listeners are not told of a change that did not
    // happen.
    EXPECT_EQ(changes.count(), 0);

    preview.setPane(DesignCanvasPane::live);
    EXPECT_EQ(changes.count(), 1);
    // The live pane has no screen id; the fixed id belongs to the style guide.
    EXPECT_EQ(preview.selectedScreenId(), std::nullopt);

    preview.setPane(DesignCanvasPane::styleGuide);
    EXPECT_EQ(preview.selectedScreenId(), std::optional<QString>(QStringLiteral("__style_guide__")));
    EXPECT_EQ(changes.count(), 2);

    preview.dispose();
    preview.setPane(DesignCanvasPane::live);
    // After dispose the pane still changes but no signal goes out, so the count stays at 2.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(preview.pane(), DesignCanvasPane::live);
}

TEST(ControllerDesignPreviewTest, ToolsSelectPanes)
{
    ControllerDesignPreview preview;
    EXPECT_TRUE(preview.isToolSelected(DesignCanvasTool::palette));
    EXPECT_FALSE(preview.isToolSelected(DesignCanvasTool::image));
    preview.activateTool(DesignCanvasTool::image);
    EXPECT_EQ(preview.pane(), DesignCanvasPane::live);
    EXPECT_TRUE(preview.isToolSelected(DesignCanvasTool::image));
    preview.activateTool(DesignCanvasTool::select);
    // The select tool leaves the pane alone and does not show as selected.
    EXPECT_EQ(preview.pane(), DesignCanvasPane::live);
    EXPECT_FALSE(preview.isToolSelected(DesignCanvasTool::select));
    preview.activateTool(DesignCanvasTool::palette);
    EXPECT_EQ(preview.pane(), DesignCanvasPane::styleGuide);
}
