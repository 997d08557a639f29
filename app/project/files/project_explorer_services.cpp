/*
 * Fills the explorer's set of replaceable functions with the real menu, dialogs, messages and
 * clipboard. withViews() supplies the parts that need only the UI; installed() adds the project
 * root, tree notices and edit notes, and hands out one shared set that new helpers copy by
 * default.
 */
#include "app/project/files/project_explorer_services.h"

#include "app/core/app_container.h"
#include "app/project/controller_project_git.h"
#include "app/project/files/project_explorer_context_menu_widget.h"
#include "app/project/files/project_new_file_dialog.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/project/project_editor_session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

namespace orvane {

namespace {

// The strings are taken by value, so they live on in the coroutine while the dialog is open.
QCoro::Task<bool> explorerConfirmDelete(QWidget *context, QString title, QString message)
{
    ConfirmDialogOptions options;
    options.cancelLabel = QStringLiteral("Cancel");
    options.tone = OrvaneDialogTone::destructive;
    const QString confirmLabel = QStringLiteral("Delete");
    co_return co_await showOrvaneConfirmDialog(context, title, message, confirmLabel, options);
}

} // namespace

ProjectExplorerServices ProjectExplorerServices::withViews()
{
    ProjectExplorerServices services;
    services.showContextMenu = [](QWidget *context, QPoint position, QList<ProjectExplorerContextMenuItem> items) {
        return ProjectExplorerContextMenuWidget::show(context, position, std::move(items));
    };
    // The orvane:: prefix is needed: inside this class the bare name would find the member of the
    // same name, not the free function.
    services.showNewFileDialog = [](QWidget *context, QString folder) {
        return orvane::showNewFileDialog(context, std::move(folder));
    };
    services.promptForName = [](QWidget *context, QString title, QString hint, QString confirmLabel) {
        return showOrvaneInputDialog(context, std::move(title), std::move(hint), std::move(confirmLabel));
    };
    services.confirmDelete = [](QWidget *context, QString title, QString message) {
        return explorerConfirmDelete(context, std::move(title), std::move(message));
    };
    services.showSnackBar = [](QWidget *context, const QString &message) {
        // Where no messenger is found for the view, the message is dropped.
        OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(context);
        if (!messenger)
            return;
        SnackBarRequest request;
        request.content = message;
        request.durationMs = 4000;
        messenger->showSnackBar(request);
    };
    services.setClipboardText = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    return services;
}

// Built once, on first use. The reference is not const, so a caller can fill or replace functions
// for helpers created afterwards.
ProjectExplorerServices &ProjectExplorerServices::installed()
{
    static ProjectExplorerServices services = [] {
        // The lambdas added below look the session up in the container at each call, not while
        // this set is built.
        ProjectExplorerServices s = withViews();
        // What the project area already reaches of the IDE session.
        s.projectRoot = [] { return appContainer().port<ProjectEditorSession>().projectRoot(); };
        s.notifyProjectTreeChanged = [](const std::optional<QStringList> &paths) {
            appContainer().port<ProjectEditorSession>().notifyProjectTreeChanged(paths);
        };
        s.noteLocalEdits = [] { appContainer().read<ControllerProjectGit>().noteLocalEdits(); };
        return s;
    }();
    return services;
}

} // namespace orvane
