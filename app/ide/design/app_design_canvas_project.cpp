/*
 * Carries the design canvas's requests over to the controllers: it reads file texts and the
 * project name, opens error places in the editor and sends the fix prompt to the assistant. It
 * keeps no state beyond the controller references, so each call reads their current values.
 * Opening a place and asking for a fix both change what the workbench shows before they act.
 */
#include "app/ide/design/app_design_canvas_project.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ide/controller_debug.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_workbench_surface_helper.h"
#include "app/project/controller_project.h"

namespace orvane {

AppDesignCanvasProject::AppDesignCanvasProject(ControllerAiAssistant &assistant, ControllerDebug &debug,
                                               ControllerIdeSession &session, ControllerIdeSettings &settings,
                                               ControllerProject &project)
    : m_assistant(assistant), m_debug(debug), m_session(session), m_settings(settings), m_project(project)
{
}

QList<QPair<QString, QString>> AppDesignCanvasProject::fileTexts() const
{
    QList<QPair<QString, QString>> files;
    for (const FileModel &file : m_assistant.effectiveFileModels())
        files.append({file.path, file.content});
    return files;
}

QString AppDesignCanvasProject::projectName() const
{
    const std::optional<ProjectModel> &project = m_project.project();
    return project ? project->name : QString();
}

void AppDesignCanvasProject::openLocation(const HostedPreviewErrorLocation &location)
{
    IdeWorkbenchSurfaceHelper::revealDev(m_settings);
    // The error's path is resolved once, so the explorer and the editor are given the same file.
    const QString path = m_session.resolveEditorRelativePath(location.path);
    m_session.revealPathInExplorer(path);
    m_session.openFileAtLine(path, int(location.line), int(location.column));
}

QCoro::Task<void> AppDesignCanvasProject::askAiToFix()
{
    // A missing prompt and one of only whitespace both end up empty, and then no panel opens and
    // no chat is made.
    const QString prompt = m_debug.session().agentFixPrompt.value_or(QString()).trimmed();
    if (prompt.isEmpty())
        co_return;
    // The call is a toggle, so without this check it would close a panel that is already open.
    if (m_session.aiPanelCollapsed())
        m_session.toggleAiPanelCollapsed();
    QCoro::Task<std::optional<QString>> creating = m_assistant.createChat(false, QStringLiteral("Fix web preview"));
    const std::optional<QString> chatId = co_await std::move(creating);
    // The id is only tested for presence; sendPrompt doesn't take it, so the chat has to be
    // created first.
    if (!chatId)
        co_return;
    QCoro::Task<std::optional<QString>> sending = m_assistant.sendPrompt(prompt);
    co_await std::move(sending);
}

} // namespace orvane
