/*
 * Checks what the export dialog shows while its default folder is looked up, when the lookup fails
 * or gives a blank, and how a path is turned into a label. The dialog takes two coroutine sources,
 * one for the default folder and one for the picker, and each test supplies sources with a fixed
 * outcome.
 */
#include "app/core/async.h"
#include "app/ide/workbench/export_project_dialog.h"
#include "app/ui/orvane_button.h"
#include "tests/fixtures/task_runner.h"

#include <QLabel>

#include <stdexcept>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QCoro::Task<QString> exportStatesNoDocuments()
{
    throw std::runtime_error("no writable Documents folder");
    // Never reached, but it makes the function a coroutine: the exception is then kept in the task
    // and rethrown to whoever awaits it, instead of leaving the call itself.
    co_return QString();
}

QCoro::Task<QString> exportStatesBlankFolder()
{
    // Not empty, only blank, so a bare isEmpty() check would take it for a folder.
    co_return QStringLiteral("   ");
}

QCoro::Task<QString> exportStatesNeverAnswers(std::shared_ptr<detail::SharedOutcome<QString>> outcome)
{
    // The outcome is held by value in this frame, so it lives as long as the wait does.
    detail::SharedOutcomeAwaiter<QString> waiting(outcome);
    co_await waiting;
    co_return QString();
}

QCoro::Task<std::optional<QString>> exportStatesNoPick(QString)
{
    co_return std::nullopt;
}

} // namespace

TEST(ExportProjectDialogStates, WhileLoadingBothButtonsAreOffAndNoProjectFolderShows)
{
    auto pending = std::make_shared<detail::SharedOutcome<QString>>();
    ExportProjectDialog dialog(QStringLiteral("My App"),
                               {[pending] { return exportStatesNeverAnswers(pending); }, exportStatesNoPick});
    dialog.show();
    EXPECT_FALSE(dialog.browseButton()->isEnabled());
    EXPECT_FALSE(dialog.exportButton()->isEnabled());
    EXPECT_EQ(dialog.folderLabel()->text(), QStringLiteral("Loading default folder…"));
    // isHidden() tells whether the section itself is hidden, whatever the state of its parents.
    EXPECT_TRUE(dialog.projectFolderSection()->isHidden());
    // The lookup answers at last, so that its waiting frame ends with the test.
    pending->value = QString();
    // The value has to be in place before finish() wakes the waiting coroutine.
    pending->finish();
    test::processEvents();
}

TEST(ExportProjectDialogStates, NoDefaultFolderOrABlankOneWaitsForBrowse)
{
    // A thrown error and a blank answer must end in the same state: loading is over, browse works
    // and there is nothing to export to yet.
    for (auto source : {exportStatesNoDocuments, exportStatesBlankFolder}) {
        ExportProjectDialog dialog(QStringLiteral("My App"), {source, exportStatesNoPick});
        dialog.show();
        test::processEvents();
        EXPECT_FALSE(dialog.loadingDefaultDirectory());
        EXPECT_TRUE(dialog.browseButton()->isEnabled());
        EXPECT_FALSE(dialog.exportButton()->isEnabled());
        EXPECT_FALSE(dialog.exportPath().has_value());
        EXPECT_TRUE(dialog.projectFolderSection()->isHidden());
    }
    // This dialog is never shown, so the lookup can't depend on show().
    ExportProjectDialog failed(QStringLiteral("My App"), {exportStatesNoDocuments, exportStatesNoPick});
    test::processEvents();
    EXPECT_EQ(failed.folderLabel()->text(), QStringLiteral("Could not resolve a default folder"));
}

TEST(ExportProjectDialogStates, AFolderIsLabelledByItsOwnName)
{
    // Outer spaces and a trailing separator of either kind are ignored before the last part is
    // taken. A root or an empty path has no last part and gets the general label.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("C:\\Users\\me\\Documents\\Exports\\"), QStringLiteral("Exports")},
        {QStringLiteral("/home/me/Documents/Orvane Exports/"), QStringLiteral("Orvane Exports")},
        {QStringLiteral("  /srv/out  "), QStringLiteral("out")},
        {QStringLiteral("/"), QStringLiteral("Selected folder")},
        {QString(), QStringLiteral("Selected folder")},
    };
    for (const auto &[path, label] : cases)
        EXPECT_EQ(ExportProjectDialog::folderLabelFor(path), label) << path.toStdString();
}
