/*
 * Carries out the workbench commands by passing them to the session, the settings, the last
 * focused editor, the debug controller and the page's dialogs. The host owns none of these: the
 * session, the settings and the page are held weakly, so a command that arrives after one of them
 * is gone does nothing or answers with a default.
 */
#include "app/ide/workbench/project_editor_command_host.h"

#include "app/core/app_container.h"
#include "app/ide/controller_debug.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/editor/orvane_ruruv_editor_widget.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/package_name_dialog.h"
#include "app/ui/orvane_scaffold_messenger.h"

namespace orvane {

ProjectEditorCommandHost::ProjectEditorCommandHost(ControllerIdeSession *session, ControllerIdeSettings *settings,
                                                   QWidget *context)
    : m_session(session), m_settings(settings), m_context(context)
{
}

std::optional<QString> ProjectEditorCommandHost::projectRoot() const
{
    // An empty root counts as no root, so callers such as startPreview have a single case to test.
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
    // The session is driven through a toggle here, so the state has to be tested first; toggling
    // blindly would close a panel that is already open.
    if (m_session && m_session->aiPanelCollapsed())
        m_session->toggleAiPanelCollapsed();
}

WorkbenchSurface ProjectEditorCommandHost::workbenchSurface() const
{
    // Without settings the design surface is the answer, the same one on every call.
    return m_settings ? m_settings->workbenchSurface() : WorkbenchSurface::design;
}

void ProjectEditorCommandHost::setWorkbenchSurface(WorkbenchSurface surface)
{
    if (m_settings)
        m_settings->setWorkbenchSurface(surface);
}

void ProjectEditorCommandHost::revealFindInFiles() {}

void ProjectEditorCommandHost::revealFindInFile() {}

void ProjectEditorCommandHost::formatDocument()
{
    OrvaneScaffoldMessenger *messenger = m_context ? OrvaneScaffoldMessenger::of(m_context) : nullptr;
    if (!messenger)
        return;
    SnackBarRequest request;
    // The fixed key marks repeated notes as the same one, whichever call shows them.
    request.key = QString::fromLatin1(formatUnavailableKey);
    request.content = QStringLiteral("No formatter is available in this editor.");
    messenger->showSnackBar(request);
}

void ProjectEditorCommandHost::toggleLineComment()
{
    // The target does not come from the session's active file or the page. With no such editor the
    // command has no effect.
    if (OrvaneRuruvEditorWidget *editor = OrvaneRuruvEditorWidget::lastFocusedEditor())
        editor->toggleLineComment();
}

bool ProjectEditorCommandHost::formatOnSaveEnabled() const
{
    // Settings that are gone read as off.
    return m_settings && m_settings->formatOnSaveEnabled();
}

void ProjectEditorCommandHost::setFormatOnSaveEnabled(bool enabled)
{
    if (m_settings)
        m_settings->setFormatOnSaveEnabled(enabled);
}

QCoro::Task<void> ProjectEditorCommandHost::startPreview()
{
    const std::optional<QString> root = projectRoot();
    // Without an opened root there is nothing to preview, and the command ends without a message.
    // Otherwise the task lasts as long as the start of the debug run, and an error from it reaches
    // the awaiting caller.
    if (!root)
        co_return;
    QCoro::Task<void> run = appContainer().read<ControllerDebug>().startDebug(*root);
    co_await std::move(run);
}

// The strings come by value, so they live in the coroutine's frame for as long as the dialog is
// open. None can mean a missing page as well as a dialog that gave no name; callers cannot tell
// these apart. The dialog takes its arguments in another order than this method.
QCoro::Task<std::optional<QString>> ProjectEditorCommandHost::askPackageName(QString actionLabel, QString subtitle,
                                                                             QString title)
{
    if (!m_context)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> asked = showPackageNameDialog(actionLabel, m_context, subtitle, title);
    co_return co_await std::move(asked);
}

} // namespace orvane
