/*
 * Decides whether a preview build may go ahead while the session holds unsaved edits. The gate
 * helper gives a verdict from the pending saves and the visible dirty paths, and the code then
 * passes, flushes or prompts. The prompt reuses the general unsaved-changes dialog and translates
 * its answer into a choice about running.
 */
#include "app/ide/preview/preview_run_unsaved_dialog.h"

#include "app/ide/ide_unsaved_changes_dialog.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/toolchain/preview_run_unsaved_gate_helper.h"

#include <QPointer>

namespace orvane {

QCoro::Task<PreviewRunUnsavedChoice> showPreviewRunUnsavedDialog(QWidget *context, QStringList paths)
{
    QCoro::Task<IdeUnsavedChangesChoice> asking =
        IdeUnsavedChangesDialog::ask(context, PreviewRunUnsavedGateHelper::message(paths),
                                     QStringLiteral("Version control has changes that are not saved yet."));
    const IdeUnsavedChangesChoice choice = co_await std::move(asking);
    switch (choice) {
    case IdeUnsavedChangesChoice::save:
        co_return PreviewRunUnsavedChoice::saveAndRun;
    case IdeUnsavedChangesChoice::discard:
        co_return PreviewRunUnsavedChoice::runWithoutSaving;
    // Leaves the switch for the shared return, so whatever is neither save nor discard stops the
    // run.
    case IdeUnsavedChangesChoice::cancel:
        break;
    }
    co_return PreviewRunUnsavedChoice::cancel;
}

QCoro::Task<bool> confirmPreviewRunUnsavedSaves(QWidget *context, ControllerIdeSession &session)
{
    const QStringList visible = PreviewRunUnsavedGateHelper::visibleUnsavedPaths(session.dirtyPaths().values());
    // Watches the context across the awaits below, where it can be destroyed.
    QPointer<QWidget> guard(context);
    switch (PreviewRunUnsavedGateHelper::decide(session.hasPendingDiskSaves(), visible)) {
    case PreviewRunUnsavedDecision::runNow:
        co_return true;
    case PreviewRunUnsavedDecision::flushThenRun: {
        QCoro::Task<void> flushing = session.flushPendingDiskSaves();
        co_await std::move(flushing);
        co_return true;
    }
    case PreviewRunUnsavedDecision::prompt:
        break;
    }
    // A null context ends here too: with a prompt verdict the answer is false and no dialog is
    // shown, while the two cases above never look at the context.
    if (!guard)
        co_return false;
    QCoro::Task<PreviewRunUnsavedChoice> asking = showPreviewRunUnsavedDialog(context, visible);
    const PreviewRunUnsavedChoice choice = co_await std::move(asking);
    // A context that vanished while the dialog was open overrides the answer given in it.
    if (!guard)
        co_return false;
    if (choice == PreviewRunUnsavedChoice::saveAndRun) {
        QCoro::Task<void> flushing = session.flushPendingDiskSaves();
        co_await std::move(flushing);
        co_return true;
    }
    // Discard gives true and runs with the edits left unsaved; cancel gives false.
    co_return choice == PreviewRunUnsavedChoice::runWithoutSaving;
}

} // namespace orvane
