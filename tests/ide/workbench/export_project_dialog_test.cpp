/*
 * Plays through the export dialog with a default folder and a picker that answer only when the
 * test says so. Each source coroutine waits on a shared outcome in the script; the test sets the
 * value, calls finish(), and the dialog has moved on by the next line, without a turn of the event
 * loop. This makes the states in between, loading and picking, open to checks.
 */
#include "app/core/async.h"
#include "app/ide/workbench/export_project_dialog.h"
#include "app/ui/orvane_button.h"
#include "tests/fixtures/task_runner.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// The default folder and the picker answer when the test lets them.
struct ExportDialogScript {
    std::shared_ptr<detail::SharedOutcome<QString>> folder = std::make_shared<detail::SharedOutcome<QString>>();
    // Two optionals are nested here: the outer one tells whether there is an answer, the inner one
    // whether that answer is a folder or a cancelled picker.
    std::shared_ptr<detail::SharedOutcome<std::optional<QString>>> picked =
        std::make_shared<detail::SharedOutcome<std::optional<QString>>>();
    QStringList titles;
};

QCoro::Task<QString> exportDialogDefault(std::shared_ptr<ExportDialogScript> script)
{
    // The script is a by-value parameter, so the coroutine frame shares ownership of it while
    // suspended.
    detail::SharedOutcomeAwaiter<QString> waiting(script->folder);
    co_await waiting;
    const QString folder = script->folder->value.value_or(QString());
    co_return folder;
}

QCoro::Task<std::optional<QString>> exportDialogPick(std::shared_ptr<ExportDialogScript> script, QString title)
{
    // Noted before the wait, so a test can check the title while the picker is still open.
    script->titles.append(title);
    detail::SharedOutcomeAwaiter<std::optional<QString>> waiting(script->picked);
    co_await waiting;
    const std::optional<QString> picked = script->picked->value.value_or(std::nullopt);
    co_return picked;
}

ExportProjectDialog::Sources exportDialogSources(const std::shared_ptr<ExportDialogScript> &script)
{
    // The lambdas hand the script on as an argument, so a suspended coroutine relies on its own
    // copy and not on the lambda's capture.
    return {[script] { return exportDialogDefault(script); },
            [script](QString title) { return exportDialogPick(script, std::move(title)); }};
}

TEST(ExportProjectDialogTest, ACancelledPickerKeepsTheDefaultFolderAndBrowseComesBack)
{
    auto script = std::make_shared<ExportDialogScript>();
    ExportProjectDialog dialog(QStringLiteral("My App"), exportDialogSources(script));
    dialog.show();
    EXPECT_TRUE(dialog.loadingDefaultDirectory());
    EXPECT_FALSE(dialog.exportButton()->isEnabled());
    // Value first, then finish(): the coroutine reads the value as soon as it resumes, and an
    // unset one would turn into an empty folder.
    script->folder->value = QStringLiteral("/home/me/Documents/Orvane");
    script->folder->finish();
    EXPECT_EQ(dialog.selectedDirectory(), QStringLiteral("/home/me/Documents/Orvane"));
    EXPECT_EQ(dialog.folderLabel()->text(), QStringLiteral("Orvane"));
    EXPECT_TRUE(dialog.exportButton()->isEnabled());

    QTest::mouseClick(dialog.browseButton(), Qt::LeftButton);
    EXPECT_EQ(script->titles, QStringList{QStringLiteral("Choose where to export \"My App\"")});
    EXPECT_TRUE(dialog.picking());
    EXPECT_FALSE(dialog.browseButton()->isEnabled());
    EXPECT_FALSE(dialog.exportButton()->isEnabled());
    // An answer without a folder, as from a cancelled picker. Assigning std::nullopt instead would
    // leave the outer optional empty, meaning no answer at all.
    script->picked->value = std::optional<QString>();
    script->picked->finish();
    EXPECT_FALSE(dialog.picking());
    EXPECT_TRUE(dialog.browseButton()->isEnabled());
    // The earlier choice has to survive the cancel, since the export below submits it.
    EXPECT_EQ(dialog.selectedDirectory(), QStringLiteral("/home/me/Documents/Orvane"));

    QSignalSpy submitted(&dialog, &ExportProjectDialog::submitted);
    QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
    // An assertion that stops the test, because first() on an empty spy would be invalid.
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted.first().first().toString(), QStringLiteral("/home/me/Documents/Orvane"));
}

TEST(ExportProjectDialogTest, APickedFolderReplacesTheDefault)
{
    auto script = std::make_shared<ExportDialogScript>();
    auto dialog = std::make_unique<ExportProjectDialog>(QStringLiteral("App"), exportDialogSources(script));
    // The default has to arrive before the click, as browse is disabled while the lookup runs.
    script->folder->value = QStringLiteral("/docs");
    script->folder->finish();
    QTest::mouseClick(dialog->browseButton(), Qt::LeftButton);
    script->picked->value = std::optional<QString>(QStringLiteral("/elsewhere"));
    script->picked->finish();
    EXPECT_EQ(dialog->selectedDirectory(), QStringLiteral("/elsewhere"));
}

} // namespace
