/*
 * Checks the save dialog's behaviour against a fake port, fake clock and scripted answers, with no
 * repository involved. A test sets the port's fields, opens the dialog, acts on its buttons or
 * panes, then compares the recorded port calls, the questions asked and the message shown. Delays
 * set on the port end only when the test advances the clock, so states in the middle of an
 * operation can be inspected. Changes made to the port while the history pane is open are
 * announced with notify. The branch menu is tested alone, as a widget built for a given current
 * branch.
 */
#include "app/core/after_frame.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/version/cloud_sync_branch_menu.h"
#include "app/project/version/cloud_sync_changed_files_pane.h"
#include "app/project/version/cloud_sync_dialog_questions.h"
#include "app/project/version/cloud_sync_file_diff_pane.h"
#include "app/project/version/cloud_sync_git_history_pane.h"
#include "app/project/version/cloud_sync_pending_changes_pane.h"
#include "app/project/version/cloud_sync_version_history_list_pane.h"
#include "app/project/version/project_cloud_sync_dialog.h"
#include "app/project/version/project_cloud_sync_storage_meter_chip_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_popup_menu_row.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"
#include "tests/project/version/fake_cloud_sync_view_port.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The date counts back from the installed clock, so a FakeClock must be in place before this is
// called. With minutesAgo 1 the entry is 60 seconds old, which the undo question words as "1m
// ago".
GitLogEntry savedVersion(const QString &sha, qint64 minutesAgo, int files = 1)
{
    GitLogEntry entry;
    entry.sha = sha;
    entry.author = QStringLiteral("u1");
    entry.date = Clock::instance().now().addSecs(-60 * minutesAgo);
    entry.fileCount = files;
    return entry;
}

// Replaces the process-wide dialog questions with coroutines that record what was asked and answer
// from agree, typed and carry. Those are read when the question comes, so a test can change them
// between actions.
class SaveDialogTest : public ::testing::Test {
protected:
    SaveDialogTest()
    {
        // Kept so that the destructor can put it back: the installed callbacks capture this
        // fixture and must not outlive it.
        previous = CloudSyncDialogQuestions::installed();
        CloudSyncDialogQuestions::installed().confirm = [this](QWidget *, QString title, QString message,
                                                               QString confirmLabel, bool) -> QCoro::Task<bool> {
            // Title, message and button label are joined with bars, so one string comparison
            // covers the whole question. The input question records its title alone, and the carry
            // question records both branch names.
            asked.append(title + QLatin1Char('|') + message + QLatin1Char('|') + confirmLabel);
            co_return agree;
        };
        CloudSyncDialogQuestions::installed().input = [this](QWidget *, QString title, QString, QString)
            -> QCoro::Task<std::optional<QString>> {
            asked.append(title);
            co_return typed;
        };
        CloudSyncDialogQuestions::installed().askCarryChanges = [this](QWidget *, QString current, QString target)
            -> QCoro::Task<std::optional<bool>> {
            asked.append(QStringLiteral("carry:") + current + QStringLiteral("->") + target);
            co_return carry;
        };
        project.uid = QStringLiteral("p1");
        project.name = QStringLiteral("Shop <b>");
        project.ownerUid = QStringLiteral("u1");
        port.selected = project;
        port.statusValue.isRepository = true;
        port.statusValue.branch = QStringLiteral("main");
        messenger = new OrvaneScaffoldMessenger(new QWidget, &window);
        window.resize(1200, 800);
        messenger->resize(1200, 800);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // The dialog goes before the fake port it points to. Objects queued with deleteLater are then
    // flushed by hand, because plain event processing outside a running event loop may leave them
    // waiting. The dialog may already be gone, in which case the QPointer is null and the delete
    // does nothing.
    ~SaveDialogTest() override
    {
        window.hide();
        delete dialog;
        AfterFrame::pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloudSyncDialogQuestions::installed() = previous;
    }

    // Builds the dialog widget directly, without a modal route. Tests about closing go through
    // showProjectCloudSyncDialog instead, because they need the route.
    ProjectCloudSyncDialogWidget *open()
    {
        dialog = new ProjectCloudSyncDialogWidget(project, &port, messenger);
        dialog->resize(1000, 680);
        dialog->show();
        settle();
        return dialog;
    }
    // Several rounds are run because a frame callback or event can schedule more work, which is
    // then picked up in the next round.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            AfterFrame::pump();
            QCoreApplication::processEvents();
        }
    }
    // Gives an empty string when no message is shown, so a check against a non-empty sentence
    // fails if nothing appeared.
    QString snack()
    {
        settle();
        return messenger->current() ? messenger->current()->content : QString();
    }
    // Hiding takes time on the fake clock, so it is advanced before settling. Without this step a
    // later check could read the message of an earlier action.
    void clearSnack()
    {
        if (messenger->current()) {
            messenger->hideCurrentSnackBar();
            clock.advance(400);
            settle();
        }
    }
    // Null when another tab's pane is shown; both accessors also need an open dialog.
    CloudSyncPendingChangesPane *pending() const { return qobject_cast<CloudSyncPendingChangesPane *>(dialog->pane()); }
    CloudSyncGitHistoryPane *history() const { return qobject_cast<CloudSyncGitHistoryPane *>(dialog->pane()); }

    test::FakeClock clock;
    test::FakeCloudSyncViewPort port;
    ProjectModel project;
    QWidget window;
    OrvaneScaffoldMessenger *messenger;
    // Turns null by itself when the widget is deleted, whether by the fixture, by a test or along
    // with its route.
    QPointer<ProjectCloudSyncDialogWidget> dialog;
    CloudSyncDialogQuestions previous;
    QStringList asked;
    bool agree = true;
    std::optional<QString> typed;
    // Three answers are possible: true takes the changes along, false leaves them, and an empty
    // optional means the question was cancelled.
    std::optional<bool> carry = true;
};

// The full list is compared, so it fixes the order, attach before refresh, and also that opening
// makes no other recorded call.
TEST_F(SaveDialogTest, OpeningAttachesThenRefreshesWithCleanChrome)
{
    open();
    EXPECT_EQ(port.calls, (QStringList{QStringLiteral("attach:p1:cloud://p1"), QStringLiteral("refresh:clean")}));
}

TEST_F(SaveDialogTest, AnOpenDialogRefreshesWhenItsWindowIsActiveAgain)
{
    open();
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    // Counted after the window has lost activation, so only the return to it can account for the
    // one extra refresh.
    const int before = port.scheduleRefreshCalls;
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(port.scheduleRefreshCalls, before + 1);
}

// Each row sets up one situation and lists the expected state of every header control. The row
// name is added to failure messages, as all rows run in one test.
TEST_F(SaveDialogTest, HeaderStatesFollowTheSituation)
{
    const CloudPushFileChangeView change{QStringLiteral("lib/a.dart"), CloudPushFileChangeKind::modified};
    const struct {
        const char *name;
        std::function<void(test::FakeCloudSyncViewPort &, ProjectModel &)> setUp;
        bool save;
        const char *saveTip;
        bool discard;
        bool fetch;
        bool branch;
        const char *closeTip;
    } cases[] = {
        {"view-only member",
         [&](auto &p, auto &model) {
             // A change is present, so the disabled buttons come from the role and not from an
             // empty list. The view entry is expected to win even though ownerUid is u1 too.
             model.memberRoles = QVariantMap{{QStringLiteral("u1"), QStringLiteral("view")}};
             p.changes = {change};
         },
         false, "View-only members cannot save or restore versions", false, false, false, "Close (Esc)"},
        {"nothing to save", [](auto &, auto &) {}, false, "All changes saved", false, true, true, "Close (Esc)"},
        {"unsaved changes", [&](auto &p, auto &) { p.changes = {change}; }, true, "Save this version", true, true, true,
         "Close (Esc)"},
        {"a save runs elsewhere",
         [&](auto &p, auto &) {
             p.changes = {change};
             p.busy = true;
             p.busyLabelValue = QStringLiteral("Saving a version…");
         },
         false, "Saving a version…", false, false, false, "Save continues in the background"},
        {"AI works on this project",
         [&](auto &p, auto &) {
             p.changes = {change};
             p.ai = true;
         },
         false, "AI is working", true, false, false, "Close (Esc)"},
        {"Connect Firebase runs",
         [&](auto &p, auto &) {
             p.changes = {change};
             p.firebase = true;
         },
         false, "Finishing Firebase setup…", true, false, false, "Close (Esc)"},
        {"last write failed", [](auto &p, auto &) { p.lastErrorValue = QStringLiteral("Could not save"); }, true,
         "Save this version", false, true, true, "Close (Esc)"},
    };
    for (const auto &c : cases) {
        const ProjectModel original = project;
        c.setUp(port, project);
        open();
        EXPECT_EQ(dialog->saveButton()->isEnabled(), c.save) << c.name;
        // The expected texts are read as UTF-8 because some contain an ellipsis character.
        EXPECT_EQ(dialog->saveButton()->toolTip(), QString::fromUtf8(c.saveTip)) << c.name;
        EXPECT_EQ(dialog->discardButton()->isEnabled(), c.discard) << c.name;
        EXPECT_EQ(dialog->fetchButton()->isEnabled(), c.fetch) << c.name;
        EXPECT_EQ(dialog->branchButton()->isBranchEnabled(), c.branch) << c.name;
        EXPECT_EQ(dialog->closeButton()->toolTip(), QString::fromUtf8(c.closeTip)) << c.name;
        // isVisibleTo asks whether the banner would show inside the dialog, whatever the state of
        // the windows above it.
        EXPECT_EQ(dialog->aiBanner()->isVisibleTo(dialog), port.ai) << c.name;
        EXPECT_EQ(dialog->firebaseBanner()->isVisibleTo(dialog), port.firebase) << c.name;
        EXPECT_EQ(dialog->saveButton()->isBusy(), port.busy) << c.name;
        if (port.busy) {
            EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("Saving…"));
        }
        // The dialog is deleted before the state is reset, so each row starts with a new dialog.
        // Every field a row can set is put back below, otherwise it would leak into the next row.
        delete dialog;
        project = original;
        port.changes.clear();
        port.busy = false;
        port.busyLabelValue.reset();
        port.ai = port.firebase = false;
        port.lastErrorValue.reset();
    }
}

TEST_F(SaveDialogTest, DuringDiscardAllNothingClosesTheDialog)
{
    port.changes = {{QStringLiteral("lib/a.dart"), CloudPushFileChangeKind::modified}};
    // Holds the discard open until the clock moves by 1000, which leaves time to try every way of
    // closing.
    port.writeDelayMs = 1000;
    auto shown = test::observe(showProjectCloudSyncDialog(messenger, project, &port));
    settle();
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
    ASSERT_NE(route, nullptr);
    // The dialog is owned by the route here; keeping it in the fixture's pointer makes pending()
    // work.
    dialog = route->findChild<ProjectCloudSyncDialogWidget *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->tabChipLabel(CloudSavePanelTab::changes), QStringLiteral("Changes (1)"));

    QTest::mouseClick(dialog->discardButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(dialog->isDiscarding());
    EXPECT_EQ(asked.first(), QStringLiteral("Discard unsaved changes?|This restores the last saved version. Edits you "
                                            "have not saved as a version will be lost.|Discard unsaved changes"));
    // The port still lists one change, yet the count and the list are already gone: the dialog
    // treats them as discarded as soon as the work starts.
    EXPECT_EQ(dialog->tabChipLabel(CloudSavePanelTab::changes), QStringLiteral("Changes"));
    EXPECT_EQ(pending()->contentKind(), QStringLiteral("empty"));
    EXPECT_EQ(dialog->discardButton()->text(), QStringLiteral("Discarding…"));
    EXPECT_TRUE(dialog->discardButton()->isBusy());
    EXPECT_FALSE(dialog->closeButton()->isEnabled());
    EXPECT_EQ(dialog->closeButton()->toolTip(), QStringLiteral("Finish discard to close"));

    // Three ways to close are tried: the Escape key, the close button and a tap outside the box.
    // The route and the awaiting task must both stay open.
    QTest::keyClick(route, Qt::Key_Escape);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    // A tap outside the dialog's box, on the host layer.
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    settle();
    EXPECT_FALSE(route->isClosed());
    EXPECT_FALSE(shown->done);

    // Emptied before the delay ends, so whatever the dialog reads after the discard finds no
    // changes left.
    port.changes.clear();
    clock.advance(1000);
    ASSERT_TRUE(test::pumpUntil([&] { return !dialog->isDiscarding(); }));
    EXPECT_FALSE(dialog->discardButton()->isBusy());
    EXPECT_EQ(snack(), QStringLiteral("Unsaved changes discarded — project matches the last version"));
    EXPECT_EQ(port.calls.last(), QStringLiteral("discardAll"));

    // The same tap that was ignored during the discard now closes the dialog, which shows that the
    // earlier one was blocked and had not merely missed.
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    ASSERT_TRUE(test::pumpUntil([&] { return shown->done; }));
    EXPECT_TRUE(route->isClosed());
}

TEST_F(SaveDialogTest, EscapeClosesWhenNoDiscardRuns)
{
    auto shown = test::observe(showProjectCloudSyncDialog(messenger, project, &port));
    settle();
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
    ASSERT_NE(route, nullptr);
    QTest::keyClick(route, Qt::Key_Escape);
    ASSERT_TRUE(test::pumpUntil([&] { return shown->done; }));
}

TEST_F(SaveDialogTest, AnOlderDiffReplyIsDropped)
{
    port.changes = {{QStringLiteral("lib/a.dart"), CloudPushFileChangeKind::modified},
                    {QStringLiteral("lib/b.dart"), CloudPushFileChangeKind::added}};
    // Only the first file's reply is slow. It is requested on opening, because the first change is
    // selected by default, and it is still pending when the second file is chosen.
    port.diffDelayMs.insert(QStringLiteral("lib/a.dart"), 1000);
    open();
    ASSERT_EQ(pending()->selectedPath(), QStringLiteral("lib/a.dart"));
    EXPECT_TRUE(pending()->diffLoading());
    pending()->_selectFile(port.changes.at(1));
    ASSERT_TRUE(test::pumpUntil([&] { return pending()->diff().has_value(); }));
    EXPECT_EQ(pending()->diff()->message, QStringLiteral("diff of lib/b.dart"));
    // Now the late reply for lib/a.dart arrives. Selection, stored diff and shown text must all
    // stay with lib/b.dart; without the check for stale replies the pane would show one file's
    // diff under another's name.
    clock.advance(1000);
    settle();
    EXPECT_EQ(pending()->selectedPath(), QStringLiteral("lib/b.dart"));
    EXPECT_EQ(pending()->diff()->message, QStringLiteral("diff of lib/b.dart"));
    EXPECT_EQ(pending()->diffPane()->shownText(), QStringLiteral("diff of lib/b.dart"));
}

TEST_F(SaveDialogTest, AnUnsavedEditorFileGitDoesNotListShowsAsModifiedAndCounts)
{
    // The backslash path must come out as lib/a.dart. Of the two unsaved files only lib/x.dart is
    // listed as existing, so lib/gone.dart is left out: one git change plus one edited file gives
    // a count of 2.
    port.changes = {{QStringLiteral("lib\\a.dart"), CloudPushFileChangeKind::added}};
    port.unsaved = {QStringLiteral("lib/x.dart"), QStringLiteral("lib/gone.dart")};
    port.existing = {QStringLiteral("lib/x.dart")};
    port.unsavedEdits = true;
    port.edited.insert(QStringLiteral("lib/x.dart"), QStringLiteral("edited text"));
    open();
    const QList<CloudPushFileChangeView> list = pending()->mergedChanges();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0), (CloudPushFileChangeView{QStringLiteral("lib/a.dart"), CloudPushFileChangeKind::added}));
    EXPECT_EQ(list.at(1), (CloudPushFileChangeView{QStringLiteral("lib/x.dart"), CloudPushFileChangeKind::modified}));
    EXPECT_EQ(dialog->tabChipLabel(CloudSavePanelTab::changes), QStringLiteral("Changes (2)"));
    EXPECT_EQ(dialog->derived().pendingCount, 2);
    // The diff of an edited file is asked with the editor's text.
    pending()->_selectFile(list.at(1));
    ASSERT_TRUE(test::pumpUntil([&] { return pending()->diff() && pending()->diff()->path == QLatin1String("lib/x.dart"); }));
    EXPECT_EQ(port.diffTexts.last(), QStringLiteral("edited text"));
}

TEST_F(SaveDialogTest, SaveFetchAndSingleFileDiscardReportTheirOutcome)
{
    port.changes = {{QStringLiteral("lib/a.dart"), CloudPushFileChangeKind::modified},
                    {QStringLiteral("lib/b.dart"), CloudPushFileChangeKind::modified}};
    open();
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("Saved"));
    clearSnack();
    // A set writeAnswer is the failure sentence of the next write, while an empty one means
    // success; the dialog must show the sentence unchanged.
    port.writeAnswer = QStringLiteral("Could not reach the workspace");
    QTest::mouseClick(dialog->fetchButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("Could not reach the workspace"));
    clearSnack();

    port.writeAnswer.reset();
    port.writeDelayMs = 500;
    // Started but not awaited, because the write is held for 500 on the fake clock and the state
    // during it is checked next.
    auto first = test::observe(pending()->_discardFile(port.changes.at(1)));
    settle();
    EXPECT_EQ(asked.last(), QStringLiteral("Discard changes to b.dart?|This restores the last saved version of this file. "
                                           "Edits you have not saved as a version will be lost.|Discard file"));
    // The port still holds both changes, so the count of 1 shows that the row being discarded is
    // hidden before the write has ended.
    EXPECT_EQ(pending()->mergedChanges().size(), 1);
    // A second per-row discard waits for the first.
    auto second = test::observe(pending()->_discardFile(port.changes.at(0)));
    settle();
    // The second call has already ended before the clock moves. It is turned away and not queued:
    // after the first finishes, the only discard recorded is the one for lib/b.dart.
    EXPECT_TRUE(second->done);
    clock.advance(500);
    ASSERT_TRUE(test::pumpUntil([&] { return first->done; }));
    EXPECT_EQ(port.calls.filter(QStringLiteral("discardFile:")), QStringList{QStringLiteral("discardFile:lib/b.dart")});
    EXPECT_EQ(snack(), QStringLiteral("Discarded changes to b.dart"));
}

// The epoch goes up by one for each real tab change: history makes it 1, changes 2, storage 3.
// Clicking the chip again while storage is already selected leaves it at 3.
TEST_F(SaveDialogTest, TabsRaiseThePaneEpochAndTheStorageChipSelectsStorage)
{
    port.usedBytes = 209715200;
    open();
    EXPECT_EQ(dialog->paneEpoch(), 0);
    dialog->selectTab(CloudSavePanelTab::history);
    dialog->selectTab(CloudSavePanelTab::changes);
    EXPECT_EQ(dialog->paneEpoch(), 2);
    QTest::mouseClick(dialog->meterChip(), Qt::LeftButton);
    EXPECT_EQ(dialog->tab(), CloudSavePanelTab::storage);
    EXPECT_EQ(dialog->paneEpoch(), 3);
    EXPECT_TRUE(dialog->meterChip()->isSelected());
    QTest::mouseClick(dialog->meterChip(), Qt::LeftButton);
    EXPECT_EQ(dialog->paneEpoch(), 3);
}

// ---- History and branches ------------------------------------------------------

TEST_F(SaveDialogTest, OneVersionOffersNoUndoAndTwoOfferItOnTheNewestOnly)
{
    // The log is ordered newest first, so a newer version is added with prepend. notify is what
    // makes the open dialog read the log again.
    port.logValue = {savedVersion(QStringLiteral("c1"), 5)};
    open();
    dialog->selectTab(CloudSavePanelTab::history);
    settle();
    ASSERT_NE(history(), nullptr);
    EXPECT_FALSE(history()->undoEnabled());
    ASSERT_NE(history()->versionList()->row(0), nullptr);
    EXPECT_EQ(history()->versionList()->row(0)->undoButton(), nullptr);

    port.logValue.prepend(savedVersion(QStringLiteral("c2"), 1));
    port.notify();
    settle();
    EXPECT_TRUE(history()->undoEnabled());
    EXPECT_NE(history()->versionList()->row(0)->undoButton(), nullptr);
    // Undo belongs to the newest version alone, so the older row has no button even though undo is
    // enabled.
    EXPECT_EQ(history()->versionList()->row(1)->undoButton(), nullptr);
}

TEST_F(SaveDialogTest, AViewOnlyMemberCannotUndo)
{
    project.memberRoles = QVariantMap{{QStringLiteral("u1"), QStringLiteral("view")}};
    // Two versions are given so that undo would be offered by count; only the view role can be
    // what turns it off.
    port.logValue = {savedVersion(QStringLiteral("c2"), 1), savedVersion(QStringLiteral("c1"), 5)};
    open();
    dialog->selectTab(CloudSavePanelTab::history);
    settle();
    EXPECT_FALSE(history()->undoEnabled());
}

// Selection follows the version's sha and not its row. When c3 arrives, c1 moves from the second
// row to the third and must stay selected.
TEST_F(SaveDialogTest, ASelectedVersionStaysSelectedWhenNewSavesArrive)
{
    port.logValue = {savedVersion(QStringLiteral("c2"), 1), savedVersion(QStringLiteral("c1"), 5)};
    port.commitFiles.insert(QStringLiteral("c1"), {{QStringLiteral("lib/a.dart"), CloudPushFileChangeKind::added}});
    port.commitFiles.insert(QStringLiteral("c3"), {{QStringLiteral("lib/b.dart"), CloudPushFileChangeKind::modified}});
    open();
    dialog->selectTab(CloudSavePanelTab::history);
    settle();
    ASSERT_EQ(history()->selectedSha(), QStringLiteral("c2"));
    // Arrow down from the newest selects the older version.
    history()->versionList()->setFocus();
    QTest::keyClick(history()->versionList(), Qt::Key_Down);
    settle();
    ASSERT_EQ(history()->selectedSha(), QStringLiteral("c1"));
    // The files and then the diff of the chosen version load without further clicks, so the first
    // file, lib/a.dart, is expected to be selected.
    ASSERT_TRUE(test::pumpUntil([&] { return history()->diff().has_value(); }));
    EXPECT_EQ(history()->selectedPath(), QStringLiteral("lib/a.dart"));
    EXPECT_EQ(history()->diff()->message, QStringLiteral("diff of lib/a.dart in c1"));

    port.logValue.prepend(savedVersion(QStringLiteral("c3"), 0));
    port.notify();
    settle();
    EXPECT_EQ(history()->selectedSha(), QStringLiteral("c1"));

    // Once it is gone, the newest is selected.
    port.logValue = {savedVersion(QStringLiteral("c3"), 0), savedVersion(QStringLiteral("c2"), 1)};
    port.notify();
    settle();
    EXPECT_EQ(history()->selectedSha(), QStringLiteral("c3"));
}

// A failed read must still end the loading state, leaving an empty list with its placeholder and a
// readable message.
TEST_F(SaveDialogTest, AFailedFilesReadEndsTheSpinnerWithTheSentence)
{
    port.logValue = {savedVersion(QStringLiteral("c2"), 1), savedVersion(QStringLiteral("c1"), 5)};
    port.commitFilesFail = true;
    port.commitFilesDelayMs = 100;
    open();
    dialog->selectTab(CloudSavePanelTab::history);
    settle();
    EXPECT_TRUE(history()->filesLoading());
    clock.advance(100);
    ASSERT_TRUE(test::pumpUntil([&] { return !history()->filesLoading(); }));
    EXPECT_TRUE(history()->files().isEmpty());
    EXPECT_EQ(history()->filesPane()->findChild<QWidget *>(QStringLiteral("noFileChanges")) != nullptr, true);
    // The expected sentence comes from the same helper that words gateway errors, so the test does
    // not depend on its exact text. The check that it is not empty matters: snack() is also empty
    // when no message is shown, and the comparison below would then pass for nothing.
    const QString sentence = CloudWorkspaceHelper::friendlyGatewayError(QStringLiteral("workspace_http_503"));
    EXPECT_FALSE(sentence.isEmpty());
    EXPECT_EQ(snack(), sentence);
}

TEST_F(SaveDialogTest, UndoAsksAndReportsThenSelectsTheNewestLeft)
{
    port.logValue = {savedVersion(QStringLiteral("c2"), 1), savedVersion(QStringLiteral("c1"), 5)};
    open();
    dialog->selectTab(CloudSavePanelTab::history);
    settle();
    // Kept as a value, so it still describes c2 after the log has changed.
    const CloudPushHistorySummary newest = port.historySummaries(std::nullopt).first();
    agree = false;
    test::runTask(history()->_undoPush(newest));
    // Declining the question must leave the port untouched.
    EXPECT_TRUE(port.calls.filter(QStringLiteral("undo:")).isEmpty());
    EXPECT_EQ(asked.last(), QStringLiteral("Undo this save?|This will undo the save from 1m ago and restore project "
                                           "files to how they were before it.|Undo save"));
    // Only the newest can be undone.
    agree = true;
    test::runTask(history()->_undoPush(port.historySummaries(std::nullopt).at(1)));
    EXPECT_TRUE(port.calls.filter(QStringLiteral("undo:")).isEmpty());

    // The delay keeps the undo running long enough to see which version is marked and how its
    // button reads.
    port.writeDelayMs = 200;
    auto undo = test::observe(history()->_undoPush(newest));
    settle();
    EXPECT_EQ(history()->undoingSha(), QStringLiteral("c2"));
    EXPECT_EQ(history()->versionList()->row(0)->undoButton()->text(), QStringLiteral("Undoing…"));
    // The log loses c2 while the undo is still running, before the clock lets it finish. The
    // selection must then land on c1, the newest one left.
    port.logValue.removeFirst();
    port.notify();
    clock.advance(200);
    ASSERT_TRUE(test::pumpUntil([&] { return undo->done; }));
    settle();
    EXPECT_EQ(port.calls.filter(QStringLiteral("undo:")), QStringList{QStringLiteral("undo:c2")});
    EXPECT_EQ(history()->selectedSha(), QStringLiteral("c1"));
    EXPECT_EQ(snack(), QStringLiteral("Save undone"));
}

// The menu is built once with each branch as the current one. With main current, the feature row
// offers both combine and delete; with feature current, the main row offers combine only. The
// current branch's own row offers neither.
TEST(SaveBranchMenu, RowsActionsAndMainNeverOffersDelete)
{
    QList<SaveBranchMenuResult> answers;
    auto record = [&](SaveBranchMenuResult result) { answers.append(result); };
    for (const QString &current : {QStringLiteral("main"), QStringLiteral("feature")}) {
        std::unique_ptr<QWidget> menu(
            buildCloudSyncBranchMenu({QStringLiteral("main"), QStringLiteral("feature")}, current, record));
        const QList<OrvanePopupMenuRow *> rows = menu->findChildren<OrvanePopupMenuRow *>(QStringLiteral("branchRow"));
        ASSERT_EQ(rows.size(), 2);
        for (OrvanePopupMenuRow *row : rows) {
            // The row carries its branch name as a property, so the checks do not depend on the
            // order of the rows.
            const QString name = row->property("branch").toString();
            const bool isCurrent = name == current;
            EXPECT_EQ(row->isSelected(), isCurrent) << name.toStdString();
            EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("combineBranch")) != nullptr, !isCurrent);
            EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("deleteBranch")) != nullptr,
                      !isCurrent && name != QLatin1String("main"));
            if (!isCurrent) {
                // The direction matters: the row's branch is brought into the current one. With
                // feature current, the main row reads "Bring main into feature".
                EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("combineBranch"))->toolTip(),
                          QStringLiteral("Bring ") + name + QStringLiteral(" into ") + current);
            }
        }
        EXPECT_NE(menu->findChild<OrvanePopupMenuActionRow *>(QStringLiteral("newBranchRow")), nullptr);
    }
}

TEST_F(SaveDialogTest, EveryBranchActionEndsWithTheControllersSentence)
{
    port.branches = {QStringLiteral("main"), QStringLiteral("feature")};
    open();
    const struct {
        SaveBranchMenuKind kind;
        const char *branch;
        const char *call;
    } actions[] = {{SaveBranchMenuKind::switchTo, "feature", "switchVersion"},
                   {SaveBranchMenuKind::combine, "feature", "combineWith"},
                   {SaveBranchMenuKind::create, "", "createVersion"},
                   {SaveBranchMenuKind::remove, "feature", "createVersion"}};
    typed = QStringLiteral("  spike  ");
    for (const auto &action : actions) {
        // Opening and earlier actions also leave entries, so the list is cleared to prove that
        // this action makes exactly one call.
        port.calls.clear();
        test::runTask(dialog->_onBranchMenuResult(int(action.kind), QLatin1String(action.branch)));
        EXPECT_EQ(port.calls, QStringList{QLatin1String(action.call)});
        EXPECT_EQ(snack(), port.branchAnswer);
        // Every action expects the same sentence, so the old message has to go first, otherwise it
        // could pass for the next one's.
        clearSnack();
    }
    // The name main in this question comes from the status branch set in the fixture's
    // constructor.
    EXPECT_TRUE(asked.contains(QStringLiteral("Combine into main?|Stay on main and bring in the work from feature.|Combine")));
    EXPECT_TRUE(asked.contains(QStringLiteral("Delete feature?|This removes feature. Work that was never combined into "
                                              "another branch may be lost.|Delete branch")));
}

TEST_F(SaveDialogTest, AWorkspaceOfOneBranchSaysSoBeforeAskingTheName)
{
    port.branchRefusal = QStringLiteral("This cloud workspace uses a single main branch.");
    // Local edits and a ready name are set up so that the carry and name questions could both
    // arise. The refusal has to come before either, which the unchanged question count shows.
    port.localEdits = true;
    open();
    port.calls.clear();
    const qsizetype questions = asked.size();
    typed = QStringLiteral("spike");
    test::runTask(dialog->_onBranchMenuResult(int(SaveBranchMenuKind::create), QString()));
    EXPECT_EQ(snack(), *port.branchRefusal);
    EXPECT_EQ(asked.size(), questions);
    EXPECT_TRUE(port.calls.isEmpty());
}

// Covers three ways to end a branch action early: a cancelled carry question, a name made only of
// spaces, and choosing the branch that is already current.
TEST_F(SaveDialogTest, CancelInTheCarryQuestionAndABlankNameCallNothing)
{
    port.branches = {QStringLiteral("main"), QStringLiteral("feature")};
    port.localEdits = true;
    open();
    port.calls.clear();
    // An empty answer means cancel, which differs from false: false declines to carry the changes
    // but still switches, as the last step checks.
    carry.reset();
    test::runTask(dialog->_changeBranch(QStringLiteral("feature")));
    EXPECT_EQ(asked.last(), QStringLiteral("carry:main->feature"));
    typed = QStringLiteral("   ");
    test::runTask(dialog->_createBranch());
    // The current branch changes nothing and asks nothing.
    const int questions = int(asked.size());
    test::runTask(dialog->_changeBranch(QStringLiteral("main")));
    EXPECT_EQ(asked.size(), questions);
    // Checked once for all three attempts above, because the list has not been cleared between
    // them.
    EXPECT_TRUE(port.calls.isEmpty());

    carry = false;
    test::runTask(dialog->_changeBranch(QStringLiteral("feature")));
    EXPECT_EQ(port.calls, QStringList{QStringLiteral("switchVersion")});
}

} // namespace
} // namespace orvane
