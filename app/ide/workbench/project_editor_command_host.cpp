#include "app/ide/workbench/project_editor_command_host.h"

#include "app/ide/controller_ide_settings.h"
#include "app/ide/session/controller_ide_session.h"

namespace orvane {

ProjectEditorCommandHost::ProjectEditorCommandHost(Parts parts)
    : m_session(parts.session), m_settings(parts.settings), m_parts(std::move(parts))
{
}

std::optional<QString> ProjectEditorCommandHost::projectRoot() const
{
    if (!m_session || !m_session->projectRoot() || m_session->projectRoot()->isEmpty())
        return std::nullopt;
    return m_session->projectRoot();
}

void ProjectEditorCommandHost::toggleAiPanel()
{
    if (m_session)
        m_session->toggleAiPanelCollapsed();
}

void ProjectEditorCommandHost::ensureAiPanelExpanded()
{
    if (m_session && m_session->aiPanelCollapsed())
        m_session->toggleAiPanelCollapsed();
}

WorkbenchSurface ProjectEditorCommandHost::workbenchSurface() const
{
    return m_settings ? m_settings->workbenchSurface() : WorkbenchSurface::design;
}

void ProjectEditorCommandHost::setWorkbenchSurface(WorkbenchSurface surface)
{
    if (m_settings)
        m_settings->setWorkbenchSurface(surface);
}

void ProjectEditorCommandHost::revealFindInFiles()
{
    if (m_parts.revealFindInFiles)
        m_parts.revealFindInFiles();
}

void ProjectEditorCommandHost::revealFindInFile()
{
    if (m_parts.revealFindInFile)
        m_parts.revealFindInFile();
}

void ProjectEditorCommandHost::formatDocument()
{
    if (m_parts.formatDocument)
        m_parts.formatDocument();
}

void ProjectEditorCommandHost::toggleLineComment()
{
    if (m_parts.toggleLineComment)
        m_parts.toggleLineComment();
}

bool ProjectEditorCommandHost::formatOnSaveEnabled() const
{
    return m_settings && m_settings->formatOnSaveEnabled();
}

void ProjectEditorCommandHost::setFormatOnSaveEnabled(bool enabled)
{
    if (m_settings)
        m_settings->setFormatOnSaveEnabled(enabled);
}

QCoro::Task<void> ProjectEditorCommandHost::startPreview()
{
    if (!m_parts.startPreview)
        co_return;
    QCoro::Task<void> running = m_parts.startPreview();
    co_await std::move(running);
}

QCoro::Task<std::optional<QString>> ProjectEditorCommandHost::askPackageName(QString actionLabel, QString subtitle,
                                                                             QString title)
{
    if (!m_parts.askPackageName)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> asking =
        m_parts.askPackageName(std::move(actionLabel), std::move(subtitle), std::move(title));
    std::optional<QString> answer = co_await std::move(asking);
    co_return answer;
}

} // namespace orvane
