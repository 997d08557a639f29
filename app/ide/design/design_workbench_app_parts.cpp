/*
 * Builds the design surface from controllers read out of the app container: first the canvas, then
 * the run bar and the browser button, and last the workbench that takes in all three. The
 * controllers are handed on by pointer or reference, while the canvas's project object is shared.
 */
#include "app/ide/design/design_workbench_app_parts.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/design/controller_design_preview.h"
#include "app/ide/controller_debug.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/design/app_design_canvas_project.h"
#include "app/ide/design/design_canvas_widget.h"
#include "app/ide/design/design_workbench_widget.h"
#include "app/ide/preview/preview_open_in_browser_button.h"
#include "app/ide/preview/preview_run_cluster_widget.h"
#include "app/ide/preview/app_preview_run_toolbar_sources.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/project/controller_project.h"

namespace orvane {

ProjectEditorDesignSurface *DesignWorkbenchAppParts::build(bool aiOnLeft)
{
    DesignCanvasWidget::Parts canvas;
    // The canvas parts keep plain pointers, so these controllers must outlive the canvas.
    canvas.debug = &appContainer().read<ControllerDebug>();
    canvas.preview = &appContainer().read<ControllerDesignPreview>();
    canvas.settings = &appContainer().read<ControllerIdeSettings>();
    canvas.session = &appContainer().read<ControllerIdeSession>();
    canvas.project = std::make_shared<AppDesignCanvasProject>(
        appContainer().read<ControllerAiAssistant>(), appContainer().read<ControllerDebug>(),
        appContainer().read<ControllerIdeSession>(), appContainer().read<ControllerIdeSettings>(),
        appContainer().read<ControllerProject>());
    auto *canvasWidget = new DesignCanvasWidget(std::move(canvas));
    ControllerDebug &debug = appContainer().read<ControllerDebug>();
    auto *runBar = new PreviewRunClusterWidget(std::make_shared<AppPreviewRunToolbarSources>(
        debug, appContainer().read<ControllerIdeSession>(), appContainer().read<ControllerProject>(),
        appContainer().read<ControllerIdeSettings>(), appContainer().read<ControllerDesignPreview>()));
    auto *open = new PreviewOpenInBrowserButton(&debug);
    // The three widgets have no parent until this call, which places them in the workbench's board
    // and so gives them an owner.
    auto *workbench = new DesignWorkbenchWidget(aiOnLeft, canvasWidget, runBar, open,
                                                appContainer().read<ControllerDesignPreview>(),
                                                &appContainer().read<ControllerIdeSession>());
    // If the surface is not active yet, this only stores the assistant and its tab state and
    // connects to its changes; the later setActive(true) schedules the first conversation check.
    workbench->keepConversationOpen(appContainer().read<ControllerAiAssistant>());
    return workbench;
}

} // namespace orvane
