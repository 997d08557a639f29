/*
 * Drives the close gate with a fake window and a fake clock, while the quit steps write their name
 * and time into a journal. A close or exit request makes the gate ask through RecordingCloseSteps;
 * answerDialog finishes that question, and the gate then runs its quit steps or withdraws. Steps
 * and terminator share one journal, so a single list shows the order across them. A question must
 * have been asked before a test can answer it, and the limits on hanging steps run out when a test
 * advances the clock. The last test adds the program's session, a file on disk and a real dialog.
 */
#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/ide/ide_unsaved_changes_dialog.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/orvane_desktop_window_close_gate.h"
#include "app/platform/app_exit_state.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_window_manager.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/workbench/exit_step_journal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

using Gate = OrvaneDesktopWindowCloseGate;

// The outcome is taken by value, so the coroutine's frame keeps it alive even when the recorder
// has moved on to a newer question. A question finished without a value counts as "No".
QCoro::Task<bool> closeGateTestAnswer(std::shared_ptr<detail::SharedOutcome<bool>> answer)
{
    detail::SharedOutcomeAwaiter<bool> waiting(answer);
    co_await waiting;
    co_return answer->value.value_or(false);
}

// The gate's steps, noted in the journal; the dialog's context, the question
// and the stored prompt are the test's.
class RecordingCloseSteps final : public Gate::Steps {
public:
    explicit RecordingCloseSteps(std::shared_ptr<ExitStepJournal> journal) : m_journal(std::move(journal)) {}

    QWidget *dialogContext() override { return contextAvailable ? context : nullptr; }
    QCoro::Task<bool> confirm(QWidget *, Gate::Confirmation text) override
    {
        shown.append(text);
        // Each question gets its own outcome, open until answerDialog finishes it. The member
        // holds just the latest one, so a test answers a question before it brings up the next.
        answer = std::make_shared<detail::SharedOutcome<bool>>();
        return closeGateTestAnswer(answer);
    }
    Gate::PendingPrompt pendingPrompt() override { return prompt; }
    void keepCloudTurnOnLocalStreamDrop() override { m_journal->note(QStringLiteral("keepCloudTurn")); }
    void releaseQuitKeepsCloudTurn() override { m_journal->note(QStringLiteral("releaseKeepCloudTurn")); }
    QCoro::Task<void> letInFlightTextPromptReachTheProjectComputer() override
    {
        // Takes 3000 ms of the fake clock, so a quit that waits for it starts the page's own quit
        // at 3000 and not at 0.
        return exitJournalStep(m_journal, QStringLiteral("promptReachesMachine"), 3000);
    }
    void dismissTaskProgress() override
    {
        if (failingSteps)
            throw std::runtime_error("no overlay");
        m_journal->note(QStringLiteral("dismissTaskProgress"));
    }
    QCoro::Task<void> stopWorkspaceChildProcesses() override
    {
        // This is a plain function that returns a task, not a coroutine, so the exception leaves
        // the call itself and not a later co_await. For the exit to go on, the gate must guard the
        // call as well as the wait.
        if (failingSteps)
            throw std::runtime_error("busy");
        return exitJournalStep(m_journal, QStringLiteral("stopChildren"), 0);
    }
    // Both sessions hang: each is given 500 ms.
    QCoro::Task<void> stopEditorLockSession() override
    {
        // 60000 ms lie far beyond the limit, so the quit moves on because the gate cuts the wait,
        // and no "done" entry appears before the exit.
        return exitJournalStep(m_journal, QStringLiteral("stopLock"), 60000);
    }
    QCoro::Task<void> stopPresenceSession() override
    {
        return exitJournalStep(m_journal, QStringLiteral("stopPresence"), 60000);
    }
    QCoro::Task<void> nextFrame() override
    {
        // The context changes as soon as the frame is asked for, so the next call of dialogContext
        // sees the state after the frame. The new value also stays for later closes in the same
        // test.
        contextAvailable = contextAfterFrame;
        return exitJournalInstant(m_journal, QStringLiteral("nextFrame"));
    }

    QWidget *context = nullptr;
    bool contextAvailable = true;
    bool contextAfterFrame = false;
    // The task overlay and the workspace's processes refuse to stop.
    bool failingSteps = false;
    Gate::PendingPrompt prompt = Gate::PendingPrompt::none;
    // Gets one entry per question, so its size counts the dialogs.
    QList<Gate::Confirmation> shown;
    std::shared_ptr<detail::SharedOutcome<bool>> answer;

private:
    std::shared_ptr<ExitStepJournal> m_journal;
};

class CloseGateTest : public ::testing::Test {
protected:
    CloseGateTest()
    {
        // The exit state is static and shared by the whole test process: a quit confirmed in one
        // test would otherwise still count in the next.
        AppExitState::resetForTest();
    }
    // Steps still hanging (the sessions given 500 ms of their 60 s) end
    // before the clock goes, so their frames are not left suspended.
    ~CloseGateTest() override
    {
        // The destructor's body runs before the members are destroyed, so the hanging steps can
        // still reach the journal. 120000 ms cover the longest step twice over.
        clock.advance(120000);
        AppExitState::resetForTest();
    }

    // The program's session: with nothing waiting for a save, the gate asks
    // no more than its own question.
    ControllerIdeSession &session() { return appContainer().read<ControllerIdeSession>(); }

    std::shared_ptr<Gate::Steps> steps() { return recorded; }
    void answerDialog(bool yes)
    {
        // The value goes in before finish, because finish releases the waiting coroutine, which
        // then reads the value.
        recorded->answer->value = yes;
        recorded->answer->finish();
    }

    // The order of these members matters: the terminator and the recorded steps are built from the
    // journal, makeRecordedSteps takes the address of context, and the references at the end bind
    // to fields of recorded.
    FakeClock clock;
    std::shared_ptr<ExitStepJournal> journal = std::make_shared<ExitStepJournal>();
    FakeWindowManager window;
    RecordingTerminator terminator{journal};
    QWidget context;
    std::shared_ptr<RecordingCloseSteps> recorded = makeRecordedSteps();
    // What the steps were asked, under the names the cases read.
    bool &contextAvailable = recorded->contextAvailable;
    bool &contextAfterFrame = recorded->contextAfterFrame;
    Gate::PendingPrompt &prompt = recorded->prompt;
    QList<Gate::Confirmation> &shown = recorded->shown;

private:
    std::shared_ptr<RecordingCloseSteps> makeRecordedSteps()
    {
        auto made = std::make_shared<RecordingCloseSteps>(journal);
        made->context = &context;
        return made;
    }
};

TEST_F(CloseGateTest, QuickClosesShowOneDialogInTheStoredPromptsVariant)
{
    struct Case {
        Gate::PendingPrompt prompt;
        QString title;
        QString message;
        QString confirm;
    };
    const Case cases[] = {
        {Gate::PendingPrompt::none, QStringLiteral("Close Orvane Vivodur?"),
         QStringLiteral("Are you sure you want to close the app?"), QStringLiteral("Yes")},
        {Gate::PendingPrompt::sent, QStringLiteral("Close Orvane Vivodur?"),
         QStringLiteral("This prompt keeps running on the project computer."), QStringLiteral("Yes")},
        {Gate::PendingPrompt::uploading, QStringLiteral("Close while files are still uploading?"),
         QStringLiteral("We're still uploading your files. If you close now, this prompt stops. You can retry it "
                        "when you open Vivodur again."),
         QStringLiteral("Close anyway")},
    };
    // One gate serves all three cases, so the run also shows that a "No" leaves the gate ready to
    // ask again.
    Gate gate(window, steps(), terminator, session());
    EXPECT_TRUE(window.isPreventClose());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " / " + c.message.toStdString());
        prompt = c.prompt;
        shown.clear();
        // The recorder is shared by the cases; without clearing, the counts and entries checked
        // below would add up.
        journal->entries.clear();
        // The second and third close arrive while the first question is open. They must add
        // nothing, so three closes give one dialog and one keepCloudTurn entry.
        for (int i = 0; i < 3; ++i)
            window.closeWindow();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].title, c.title);
        EXPECT_EQ(shown[0].message, c.message);
        EXPECT_EQ(shown[0].confirmLabel, c.confirm);
        EXPECT_EQ(shown[0].cancelLabel, QStringLiteral("No"));
        EXPECT_FALSE(window.closed);

        // "No" keeps the window and withdraws the keep-running mark.
        answerDialog(false);
        EXPECT_EQ(journal->entries, (QStringList{QStringLiteral("keepCloudTurn@0"), QStringLiteral("releaseKeepCloudTurn@0")}));
        EXPECT_FALSE(gate.isConfirming());
        EXPECT_FALSE(AppExitState::appExiting());
        EXPECT_FALSE(terminator.exitCode);
    }
}

TEST_F(CloseGateTest, ConfirmingRunsTheQuitStepsInOrderWithTheirLimits)
{
    prompt = Gate::PendingPrompt::sent;
    bool confirmedWhenPageQuit = false;
    // The handler records whether the exit was already confirmed when the page's quit began, which
    // the journal alone can't show. Its 100 ms are the stretch from 3000 to 3100 in the expected
    // entries.
    AppExitState::setWorkspaceQuitHandler([this, &confirmedWhenPageQuit] {
        confirmedWhenPageQuit = AppExitState::appExitConfirmed();
        return exitJournalStep(journal, QStringLiteral("pageQuit"), 100);
    });
    Gate gate(window, steps(), terminator, session());
    // The exit request is turned down while the question is open; the same call answers exit once
    // the quit has been confirmed.
    EXPECT_EQ(gate.onExitRequested(), Gate::ExitResponse::cancel);
    ASSERT_EQ(shown.size(), 1);
    answerDialog(true);
    // Exiting and confirmed are two stages: "Yes" sets the first at once, while the second waits
    // until the prompt has had its 3000 ms.
    EXPECT_TRUE(AppExitState::appExiting());
    EXPECT_FALSE(AppExitState::appExitConfirmed());
    clock.advance(3000);
    EXPECT_TRUE(AppExitState::appExitConfirmed());
    EXPECT_EQ(gate.onExitRequested(), Gate::ExitResponse::exit);
    // The rest of the timeline: 100 ms for the page's quit, then 500 ms each for the lock and the
    // presence session, one after the other, so the exit falls at 3000 + 100 + 500 + 500 = 4100.
    clock.advance(100);
    clock.advance(500);
    clock.advance(500);

    EXPECT_TRUE(confirmedWhenPageQuit);
    // The two sessions have no "done" entry because they were cut off. stopPresence at 3600 proves
    // that it starts after the lock's limit has run out and not beside it.
    EXPECT_EQ(journal->entries, (QStringList{
                                    QStringLiteral("keepCloudTurn@0"),
                                    QStringLiteral("keepCloudTurn@0"),
                                    QStringLiteral("promptReachesMachine@0"),
                                    QStringLiteral("promptReachesMachine done@3000"),
                                    QStringLiteral("pageQuit@3000"),
                                    QStringLiteral("pageQuit done@3100"),
                                    QStringLiteral("dismissTaskProgress@3100"),
                                    QStringLiteral("stopChildren@3100"),
                                    QStringLiteral("stopChildren done@3100"),
                                    QStringLiteral("stopLock@3100"),
                                    QStringLiteral("stopPresence@3600"),
                                    QStringLiteral("requestExit@4100"),
                                    QStringLiteral("endProcess@4100"),
                                }));
    // An empty optional does not equal 0, so this also proves that the process was told to end.
    EXPECT_EQ(terminator.exitCode, 0);
    EXPECT_FALSE(window.isPreventClose());
    EXPECT_TRUE(window.calls.endsWith(QStringLiteral("destroyWindow")));
    // Quitting is settled: a late close asks nothing.
    window.closeWindow();
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(CloseGateTest, AnUploadingPromptIsNotWaitedForAndFailingStepsDoNotStopTheExit)
{
    prompt = Gate::PendingPrompt::uploading;
    recorded->failingSteps = true;
    Gate gate(window, steps(), terminator, session());
    window.closeWindow();
    answerDialog(true);
    // 1000 ms are just enough for the two session limits of 500 ms. Had the gate waited for the
    // prompt's 3000 ms as well, there would be no exit code yet.
    clock.advance(1000);
    EXPECT_EQ(terminator.exitCode, 0);
    // Searching the joined text finds the step at whatever time it was noted, as a start or as a
    // "done" entry.
    EXPECT_FALSE(journal->entries.join(QLatin1Char(' ')).contains(QStringLiteral("promptReachesMachine")));
}

TEST_F(CloseGateTest, WithoutADialogContextTheCloseIsDroppedAfterOneFrame)
{
    contextAvailable = false;
    Gate gate(window, steps(), terminator, session());
    window.closeWindow();
    EXPECT_TRUE(shown.isEmpty());
    // The frame is the first entry, so the keep-running mark is not set before the gate knows
    // whether it can ask at all.
    EXPECT_EQ(journal->entries.first(), QStringLiteral("nextFrame@0"));
    EXPECT_FALSE(gate.isConfirming());

    // A context that appears by the next frame gets the dialog.
    contextAfterFrame = true;
    // contextAvailable is still false at this point, so the gate again finds no context at first
    // and asks after the frame.
    window.closeWindow();
    EXPECT_EQ(shown.size(), 1);
    // The question is answered, so nothing waits on it once the test ends.
    answerDialog(false);
}

} // namespace

namespace {

// The parameters are copies because a coroutine can outlive its caller's arguments. A refused
// write returns before the file is opened, since Truncate would already have emptied it. On
// success the QFile closes as the body ends, before the waiting side resumes, so a later read sees
// the whole text.
QCoro::Task<bool> closeGateTestWrite(QString file, QString text, bool allowed)
{
    if (!allowed)
        co_return false;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return false;
    out.write(text.toUtf8());
    co_return true;
}

} // namespace

// With auto-save off the program's session holds an edit nothing writes
// unless asked: after "Yes" the window asks about it, and the file on disk
// gets the edit only when the user says so; keeping the edit keeps the
// window, and so does a save that was refused.
TEST_F(CloseGateTest, UnsavedEditsAreWrittenOnlyWhenTheUserSaysSo)
{
    // An empty button means the dialog is closed without a choice. Discard is the case where quits
    // and saved differ: the process ends and the old text stays. A refused save must neither quit
    // nor change the file, or the edit would be lost.
    const struct {
        const char *answer;
        std::optional<QString> button;
        bool writeAllowed;
        bool quits;
        bool saved;
    } cases[] = {
        {"save", IdeUnsavedChangesDialog::saveLabel, true, true, true},
        {"discard", IdeUnsavedChangesDialog::discardLabel, true, true, false},
        {"dismiss", std::nullopt, true, false, false},
        {"save refused", IdeUnsavedChangesDialog::saveLabel, false, false, false},
    };
    // The call needs "this->" because the new local name already hides the fixture's method in its
    // own initializer. The session belongs to the app container and outlives the test, hence the
    // reset of its editor state at the end.
    ControllerIdeSession &session = this->session();
    QTemporaryDir root;
    const QString file = QDir(root.path()).filePath(QStringLiteral("index.html"));
    session.openLocalProjectRoot(root.path());
    context.resize(900, 600);
    context.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // A case that quits leaves the exit state and the exit code set; carried over from
        // discard, they would make dismiss look like a quit.
        AppExitState::resetForTest();
        journal->entries.clear();
        terminator.exitCode.reset();
        shown.clear();
        QFile original(file);
        // The save case leaves the new text on disk, so the old one is written again each time.
        // Closing the file flushes it before the edit is scheduled.
        ASSERT_TRUE(original.open(QIODevice::WriteOnly | QIODevice::Truncate));
        original.write("<p>old</p>\n");
        original.close();
        session.scheduleDiskSave(QStringLiteral("index.html"), QStringLiteral("<p>new</p>\n"), false,
                                 [file, allowed = c.writeAllowed](QString text) {
                                     return closeGateTestWrite(file, text, allowed);
                                 });
        ASSERT_EQ(IdeUnsavedChangesDialog::pathsWaitingForSave(session), QStringList{QStringLiteral("index.html")});

        // Each case needs a new gate, because one whose quit is settled asks nothing more.
        Gate gate(window, steps(), terminator, session);
        window.closeWindow();
        // The Part's own question comes first, unchanged.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].message, QStringLiteral("Are you sure you want to close the app?"));
        answerDialog(true);
        // Unlike the recorded question, this one is a real modal route, so the test pumps events
        // until it is there.
        ASSERT_TRUE(pumpUntil([&] { return OrvaneModalRoutes::instance().topFor(&context) != nullptr; }));
        OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&context);
        QStringList texts;
        for (QLabel *label : route->findChildren<QLabel *>())
            texts.append(label->text());
        EXPECT_TRUE(texts.contains(IdeUnsavedChangesDialog::title));
        EXPECT_TRUE(texts.contains(IdeUnsavedChangesDialog::closeWindowMessage({QStringLiteral("index.html")})));
        EXPECT_FALSE(AppExitState::appExiting()) << "nothing ends before the answer";
        if (c.button) {
            QAbstractButton *pressed = nullptr;
            for (QAbstractButton *button : route->findChildren<QAbstractButton *>())
                pressed = button->text() == *c.button ? button : pressed;
            ASSERT_NE(pressed, nullptr);
            QTest::mouseClick(pressed, Qt::LeftButton);
        } else {
            route->pop();
        }
        // The quit's steps wait on the clock (the sessions are given 500 ms).
        ASSERT_TRUE(pumpUntil([&] {
            // Each poll moves the clock by 100 ms, so five polls use up one session's limit while
            // real events are still handled.
            clock.advance(100);
            return !gate.isConfirming();
        }));
        QFile disk(file);
        ASSERT_TRUE(disk.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(disk.readAll()),
                  c.saved ? QStringLiteral("<p>new</p>\n") : QStringLiteral("<p>old</p>\n"));
        EXPECT_EQ(terminator.exitCode.has_value(), c.quits);
        EXPECT_EQ(AppExitState::appExiting(), c.quits);
        if (!c.quits) {
            EXPECT_FALSE(journal->startingWith(QStringLiteral("releaseKeepCloudTurn")).isEmpty());
            EXPECT_TRUE(session.isPathDirty(QStringLiteral("index.html")));
        }
        // After dismiss or a refused save the edit is still pending. Dropping it lets the next
        // case start with its own edit alone.
        session.dropPendingEditorWrites();
    }
    session.resetEditorState();
}
