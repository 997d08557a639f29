#include "app/ide/design/design_workbench_app_parts.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/design/controller_design_preview.h"
#include "app/ide/controller_debug.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/design/design_canvas_widget.h"
#include "app/ide/design/design_workbench_widget.h"
#include "app/ide/preview/preview_open_in_browser_button.h"
#include "app/ide/preview/preview_run_cluster_widget.h"
#include "app/ide/preview/preview_run_toolbar_sources.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_workbench_surface_helper.h"
#include "app/project/controller_project.h"

namespace orvane {
namespace {

QCoro::Task<void> askAiToFixPreview()
{
    ControllerDebug &debug = appContainer().read<ControllerDebug>();
    const QString prompt = debug.session().agentFixPrompt.value_or(QString()).trimmed();
    if (prompt.isEmpty())
        co_return;
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    if (session.aiPanelCollapsed())
        session.toggleAiPanelCollapsed();
    ControllerAiAssistant &assistant = appContainer().read<ControllerAiAssistant>();
    QCoro::Task<std::optional<QString>> creating = assistant.createChat(false, QStringLiteral("Fix web preview"));
    const std::optional<QString> chatId = co_await std::move(creating);
    if (!chatId)
        co_return;
    QCoro::Task<std::optional<QString>> sending = assistant.sendPrompt(prompt);
    co_await std::move(sending);
}

void openPreviewErrorLocation(const HostedPreviewErrorLocation &location)
{
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    IdeWorkbenchSurfaceHelper::revealDev(appContainer().read<ControllerIdeSettings>());
    const QString path = session.resolveEditorRelativePath(location.path);
    session.revealPathInExplorer(path);
    session.openFileAtLine(path, int(location.line), int(location.column));
}

} // namespace

ProjectEditorDesignSurface *DesignWorkbenchAppParts::build(bool aiOnLeft)
{
    DesignCanvasWidget::Parts canvas;
    canvas.debug = &appContainer().read<ControllerDebug>();
    canvas.preview = &appContainer().read<ControllerDesignPreview>();
    canvas.settings = &appContainer().read<ControllerIdeSettings>();
    canvas.session = &appContainer().read<ControllerIdeSession>();
    canvas.files = [] {
        QList<QPair<QString, QString>> files;
        for (const FileModel &file : appContainer().read<ControllerAiAssistant>().effectiveFileModels())
            files.append({file.path, file.content});
        return files;
    };
    canvas.projectName = [] {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        return project ? project->name : QString();
    };
    canvas.openLocation = &openPreviewErrorLocation;
    canvas.askAiToFix = &askAiToFixPreview;
    auto *canvasWidget = new DesignCanvasWidget(std::move(canvas));
    const PreviewRunToolbarSources sources = PreviewRunToolbarSources::fromContainer();
    auto *runBar = new PreviewRunClusterWidget(sources);
    auto *open = new PreviewOpenInBrowserButton(sources.debug);
    auto *workbench = new DesignWorkbenchWidget(aiOnLeft, canvasWidget, runBar, open,
                                                appContainer().read<ControllerDesignPreview>(),
                                                &appContainer().read<ControllerIdeSession>());
    workbench->keepConversationOpen(appContainer().read<ControllerAiAssistant>());
    return workbench;
}

} // namespace orvane
