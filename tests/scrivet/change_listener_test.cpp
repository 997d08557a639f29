/*
 * Replays the spans reported to a change listener on a private copy of the text and checks that
 * the copy ends up equal to the controller's text. start() loads a document and takes the copy and
 * its revision as the baseline, an edit then fills the list of rounds through the listener, and
 * follow() applies and empties that list. The last test leaves the rounds aside and compares text
 * snapshots taken before and after further edits.
 */
#include "tests/scrivet/controller_harness.h"

#include <functional>
#include <vector>

using namespace orvane;

namespace {

// Every round's span, applied to the text the previous round saw, gives the
// text now: a listener can follow the document from the spans alone.
class ChangeListenerTest : public test::ControllerHarness {
protected:
    void SetUp() override
    {
        ControllerHarness::SetUp();
        controller->addChangeListener([this](const ScrivetChange &change) { rounds.push_back(change); });
    }
    void start(const QString &text, qint64 caret)
    {
        setDocument(text, caret);
        // The listener is already registered while the document loads, so rounds from loading are
        // dropped here; the baseline below contains that text already.
        rounds.clear();
        seen = controller->text().toStdU32String();
        revision = controller->documentVersion();
    }
    // Follows the rounds since the last look and checks the result.
    void follow(const char *what)
    {
        // A round carries lengths but no text, so the inserted characters are cut out of the text
        // as it stands now. That works while no later edit has shifted them, hence a call to
        // follow() after each step.
        for (const ScrivetChange &change : rounds) {
            ASSERT_GE(change.revision, revision) << what;
            if (!change.textChanged) {
                EXPECT_EQ(change.revision, revision) << what << ": a round without a change keeps the revision";
                continue;
            }
            EXPECT_GT(change.revision, revision) << what;
            revision = change.revision;
            // The bounds are asserted first because replace() and substr() throw when the start
            // lies beyond the end. A failed ASSERT leaves this helper but not the test that called
            // it.
            ASSERT_GE(change.start, 0) << what;
            ASSERT_LE(change.start + change.removedLength, qint64(seen.size())) << what;
            const std::u32string now = controller->text().toStdU32String();
            ASSERT_LE(change.start + change.insertedLength, qint64(now.size())) << what;
            seen.replace(size_t(change.start), size_t(change.removedLength),
                         now.substr(size_t(change.start), size_t(change.insertedLength)));
        }
        rounds.clear();
        // Comparing the whole text also catches an edit for which no round was reported.
        const std::u32string now = controller->text().toStdU32String();
        ASSERT_EQ(QString::fromStdU32String(seen), QString::fromStdU32String(now)) << what;
    }

    std::vector<ScrivetChange> rounds;
    // Held as UTF-32 so that an index is a character, the unit the spans count in; in a QString an
    // emoji would shift the offsets after it by one.
    std::u32string seen;
    qint64 revision = 0;
};

TEST_F(ChangeListenerTest, EveryKindOfEditReportsTheSpanItChanged)
{
    struct Case {
        const char *name;
        std::function<void()> edit;
        qint64 start = 0;
        qint64 removed = 0;
        qint64 inserted = 0;
    };
    // The text has 11 characters, with line breaks at 3 and 7, and the caret at 6 stands before
    // the "o" of "two". Replacing 1 to 5 therefore removes 4 and inserts 2. The lambdas run later,
    // after start() has loaded the text afresh for their case.
    const Case cases[] = {
        {"a typed key in the line's buffer", [this] { type(QStringLiteral("x")); }, 6, 0, 1},
        {"Delete of the next character", [this] { controller->deleteForward(); }, 6, 1, 0},
        {"Enter", [this] { type(QStringLiteral("\n")); }, 6, 0, 1},
        {"Backspace over a line break",
         [this] {
             controller->setSelectionSilently(EditorSelection::collapsed(4));
             // Drops whatever placing the caret reported, leaving the rounds of the Backspace
             // alone.
             rounds.clear();
             controller->backspace();
         },
         3, 1, 0},
        {"a replaced range", [this] { controller->replaceRange(1, 5, QStringLiteral("ZZ")); }, 1,
         4, 2},
        {"an astral character counts as one",
         [this] { controller->replaceRange(0, 0, QStringLiteral("\U0001F600")); }, 0, 0, 1},
        {"the whole text set", [this] { controller->setText(QStringLiteral("new")); }, 0, 11, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(QStringLiteral("one\ntwo\nsix"), 6);
        c.edit();
        controller->notifyListeners();
        std::vector<ScrivetChange> changed;
        // Rounds without a text change are left out, so the first one kept is the edit's own span.
        // Further changed rounds are not compared with the table but still go through follow().
        for (const ScrivetChange &round : rounds)
            if (round.textChanged)
                changed.push_back(round);
        ASSERT_FALSE(changed.empty());
        EXPECT_EQ(changed.front().start, c.start);
        EXPECT_EQ(changed.front().removedLength, c.removed);
        EXPECT_EQ(changed.front().insertedLength, c.inserted);
        follow(c.name);
    }
}

TEST_F(ChangeListenerTest, UndoRedoMultiCursorsAndLineCommandsCanBeFollowed)
{
    start(QStringLiteral("alpha\nbeta\ngamma\ndelta"), 2);
    type(QStringLiteral("xy"));
    follow("typing");
    // Moves the clock on by the flush delay with no new key, so follow() sees what the flush
    // itself reports; the text must still match.
    clock.advance(ScrivetController::kFlushDelayMs);
    follow("the buffer's flush");
    controller->setSelection(EditorSelection::collapsed(controller->getLineStartOffset(2)));
    follow("a caret move");
    controller->duplicateLine();
    follow("a duplicated line");
    controller->moveLineUp();
    follow("a line moved up");
    controller->toggleLineComment();
    follow("a comment toggled");
    ASSERT_TRUE(undo.undo());
    follow("undo");
    ASSERT_TRUE(undo.redo());
    follow("redo");
    controller->addMultiCursor(0, 1);
    controller->addMultiCursor(3, 0);
    controller->insertAtAllCursors(QStringLiteral("#"));
    follow("a key at every cursor");
    controller->backspaceAtAllCursors();
    follow("Backspace at every cursor");
}

TEST_F(ChangeListenerTest, ASnapshotKeepsItsRevisionsTextWhileEditingGoesOn)
{
    start(QStringLiteral("one\ntwo"), 3);
    // The clock has not moved since this key, so the snapshot has to include text typed before the
    // flush delay is over.
    type(QStringLiteral("!"));
    const ScrivetTextSnapshot typed = controller->textSnapshot();
    EXPECT_EQ(typed.revision(), controller->documentVersion());
    EXPECT_EQ(typed.utf16Length(), controller->text().size());
    type(QStringLiteral("\U0001F600"));
    clock.advance(ScrivetController::kFlushDelayMs);
    controller->replaceRange(0, 3, QStringLiteral("ONE"));
    const ScrivetTextSnapshot later = controller->textSnapshot();
    EXPECT_EQ(typed.text(), QStringLiteral("one!\ntwo"));
    EXPECT_EQ(later.text(), controller->text());
    // The text is now "ONE!", the emoji, a line break and "two": 9 characters but 10 UTF-16 units,
    // so the length must not be a character count.
    EXPECT_EQ(later.utf16Length(), controller->text().size());
    EXPECT_GT(later.revision(), typed.revision());
}

} // namespace
