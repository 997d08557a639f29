/*
 * Connects the preview run controls to the session, project, settings and design preview
 * controllers. The getters read through to a controller on each call, so they follow later changes
 * without a signal. The two dialog calls are coroutines: a caller that awaits one goes on only
 * after the dialog's own task has finished.
 */
#include "app/ide/preview/app_preview_run_toolbar_sources.h"

#include "app/design/controller_design_preview.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/preview/preview_run_unsaved_dialog.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_workbench_surface_helper.h"
#include "app/project/controller_project.h"
#include "app/project/machine/project_machine_dialogs.h"

namespace orvane {

// The base class keeps debug for the stored preview platform. The other four are kept here as
// references, so they must outlive this object.
AppPreviewRunToolbarSources::AppPreviewRunToolbarSources(ControllerDebug &debug, ControllerIdeSession &session,
                                                         ControllerProject &project, ControllerIdeSettings &settings,
                                                         ControllerDesignPreview &designPreview)
    : PreviewRunToolbarSources(debug), m_session(session), m_project(project), m_settings(settings),
      m_designPreview(designPreview)
{
}

std::optional<QString> AppPreviewRunToolbarSources::projectRoot() const
{
    return m_session.projectRoot();
}

std::optional<ProjectModel> AppPreviewRunToolbarSources::openProject() const
{
    return m_project.project();
}

QCoro::Task<bool> AppPreviewRunToolbarSources::confirmUnsavedSaves(QWidget *context)
{
    QCoro::Task<bool> confirming = confirmPreviewRunUnsavedSaves(context, m_session);
    const bool proceed = co_await std::move(confirming);
    co_return proceed;
}

void AppPreviewRunToolbarSources::showDesignSurface()
{
    IdeWorkbenchSurfaceHelper::revealDesignForHostedPreview(m_designPreview, m_session, m_settings);
}

bool AppPreviewRunToolbarSources::isDesignSurface() const
{
    return m_settings.isDesignWorkbench();
}

// The project is taken by value, so the coroutine frame owns its copy and the caller's model may
// change or go away while the dialog is open.
QCoro::Task<void> AppPreviewRunToolbarSources::showOutOfMemoryDialog(QWidget *context, ProjectModel project)
{
    QCoro::Task<void> offering = showProjectMachineOutOfMemoryDialog(context, std::move(project));
    co_await std::move(offering);
}

} // namespace orvane
