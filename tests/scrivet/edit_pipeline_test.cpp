/*
 * Drives a controller with typed keys, raw deltas and range replacements, and checks text, caret,
 * version, change flags, undo steps and the moment the rope is written. Tests set a document with
 * a known caret, act, and move the harness clock by hand, so the 100 ms flush and the 450 ms
 * editing window are probed one millisecond before their limit and at it. Single-line edits
 * collect in a buffer above the rope, and queries must answer the same before and after the flush.
 * Offsets count Unicode scalars, so an emoji takes one position.
 */
#include "tests/scrivet/controller_harness.h"

using namespace orvane;

namespace {

class EditPipelineTest : public test::ControllerHarness {};

} // namespace

// Typing an opener adds its partner behind the caret, and typing the closer in front of that
// partner only moves the caret. For "[x]" the bracket gives "[]" with the caret at 1, x makes
// "[x]" with the caret at 2, and the typed "]" moves to 3 without adding a second one.
TEST_F(EditPipelineTest, BracketPairsAndStepsOverClosers)
{
    struct Case {
        const char *typed;
        const char *text;
        qint64 caret;
    };
    const Case cases[] = {
        {"(", "()", 1},
        {"()", "()", 2},
        {"[x]", "[x]", 3},
        {"{", "{}", 1},
        // A quote types a pair; the closing quote steps over its partner.
        {"\"abc\"", "\"abc\"", 5},
        {"'a'", "'a'", 3},
    };
    for (const Case &c : cases) {
        setDocument(QString(), 0);
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(controller->text(), QString::fromUtf8(c.text)) << c.typed;
        EXPECT_EQ(controller->selection(), EditorSelection::collapsed(c.caret)) << c.typed;
    }
}

// Keys fall at 0, 9, ... 81 ms and the loop ends at 90 ms. A flush timed from the first key would
// fire at 100 ms, so an unchanged rope at 180 ms shows that each key restarts the delay.
TEST_F(EditPipelineTest, TenKeysWithinTheFlushDelayMakeOneRopeWrite)
{
    // "line one" and its break take offsets 0 to 8, so 13 is the caret right after the second
    // "line".
    setDocument(QStringLiteral("line one\nline two\n"), 13);
    const quint64 before = ropeRevision();
    const qint64 version = controller->documentVersion();
    for (int i = 0; i < 10; ++i) {
        type(QString(QChar('a' + i)));
        clock.advance(9);
    }
    // The version counts accepted edits, not rope writes, so it moves with each key while the rope
    // revision stands still.
    EXPECT_EQ(controller->documentVersion(), version + 10);
    EXPECT_EQ(ropeRevision(), before);
    // Text, line text and length must already include the buffered letters: 18 characters plus 10
    // gives 28.
    EXPECT_EQ(controller->text(), QStringLiteral("line one\nlineabcdefghij two\n"));
    EXPECT_EQ(controller->getLineText(1), QStringLiteral("lineabcdefghij two"));
    EXPECT_EQ(controller->length(), 28);
    // The flush falls 100 ms after the last key, not before.
    clock.advance(100 - 9 - 1);
    EXPECT_EQ(ropeRevision(), before);
    clock.advance(1);
    EXPECT_GT(ropeRevision(), before);
    const quint64 flushed = ropeRevision();
    // A second later nothing more is written, so the flush timer does not repeat.
    clock.advance(1000);
    EXPECT_EQ(ropeRevision(), flushed);
    EXPECT_EQ(controller->rope().getText(), QStringLiteral("line one\nlineabcdefghij two\n"));
    // Moving the buffer into the rope changes no content and must not count as a new version.
    EXPECT_EQ(controller->documentVersion(), version + 10);
    // Ten letters within the merge window are one undo step.
    ASSERT_EQ(undo.undoStack().size(), 1);
    EXPECT_EQ(undo.undoStack().front()->toString(), QStringLiteral("Insert(13, \"abcdefghij\")"));
}

// The same line and offset queries run first over the buffer and then over the flushed rope. The
// inserted emoji would shift each later offset by one if either side counted UTF-16 units: the
// third line starts at 9 and the length is 11.
TEST_F(EditPipelineTest, BufferedLineQueriesAgreeWithTheFlushedRope)
{
    setDocument(QStringLiteral("ab\ncd\nef"), 4);
    type(QStringLiteral("x\U0001F600y"));
    std::vector<std::tuple<qint64, qint64, qint64>> buffered;
    // The end offset is included, since a caret may stand behind the last character.
    for (qint64 o = 0; o <= controller->length(); ++o)
        buffered.emplace_back(controller->getLineAtOffset(o), 0, 0);
    std::vector<qint64> starts;
    for (qint64 l = 0; l < controller->lineCount(); ++l)
        starts.push_back(controller->getLineStartOffset(l));
    // Saved before the clock moves, because the flush replaces the state these numbers describe.
    const qint64 length = controller->length();
    clock.advance(100);
    EXPECT_EQ(controller->length(), length);
    for (qint64 o = 0; o <= length; ++o)
        EXPECT_EQ(controller->getLineAtOffset(o), std::get<0>(buffered[size_t(o)])) << o;
    for (qint64 l = 0; l < controller->lineCount(); ++l)
        EXPECT_EQ(controller->getLineStartOffset(l), starts[size_t(l)]) << l;
    EXPECT_EQ(controller->text(), QStringLiteral("ab\ncx\U0001F600yd\nef"));
}

// Enter copies the indentation of the current line and adds a tab after an opener or a colon.
// Directly between an opener and its closer it also puts the closer on its own line, as in
// "\tcall()" at 6, where the caret lands at 9 behind the two new tabs. With x after the bracket no
// extra line is made.
TEST_F(EditPipelineTest, EnterRepeatsIndentationAndOpensBlocks)
{
    struct Case {
        QString before;
        qint64 caret;
        QString after;
        qint64 caretAfter;
    };
    const Case cases[] = {
        {QStringLiteral("\tcall()"), 6, QStringLiteral("\tcall(\n\t\t\n\t)"), 9},
        {QStringLiteral("\tcall(x)"), 6, QStringLiteral("\tcall(\n\t\tx)"), 9},
        {QStringLiteral("\tif (a) {}"), 9, QStringLiteral("\tif (a) {\n\t\t\n\t}"), 12},
        {QStringLiteral("  plain"), 7, QStringLiteral("  plain\n  "), 10},
        {QStringLiteral("key:"), 4, QStringLiteral("key:\n\t"), 6},
    };
    for (const Case &c : cases) {
        setDocument(c.before, c.caret);
        type(QStringLiteral("\n"));
        EXPECT_EQ(controller->text(), c.after) << c.before.toStdString();
        EXPECT_EQ(controller->selection(), EditorSelection::collapsed(c.caretAfter)) << c.before.toStdString();
        EXPECT_TRUE(controller->lineStructureChanged);
    }
}

// Each row performs one kind of edit on the same document and compares the record it leaves.
// Ranges describe the new text: replacing 4 to 6 by the four characters of "XY\nZ" yields 4 to 8,
// and removing the break at 3 yields the empty range 3 to 3.
TEST_F(EditPipelineTest, ChangeRecordOfEachPath)
{
    struct Case {
        const char *name;
        std::function<void()> act;
        qint64 versionDelta;
        std::optional<qint64> dirtyLine;
        std::optional<EditorRange> dirtyRange;
        bool lineStructure;
        bool buffered;
    };
    // The text is captured by value because the returned closure runs after the argument is gone.
    auto key = [this](const QString &t) { return [this, t] { type(t); }; };
    const Case cases[] = {
        {"replaceRange", [this] { controller->replaceRange(4, 6, QStringLiteral("XY\nZ")); }, 1, 1,
         EditorRange(4, 8), true, false},
        {"insertion with a break", key(QStringLiteral("\n")), 1, 1, EditorRange(5, 6), true, false},
        {"insertion opening a buffer", key(QStringLiteral("q")), 1, 1, std::nullopt, false, true},
        {"closing-character skip", [this] {
             // Puts a closer into the document, moves the caret in front of it and clears the
             // flags this left, so the record shows the skip alone.
             controller->replaceRange(5, 5, QStringLiteral(")"));
             controller->setSelectionSilently(EditorSelection::collapsed(5));
             controller->clearDirtyRegion();
             controller->bufferedLineEdited = false;
             type(QStringLiteral(")"));
         }, 1, std::nullopt, std::nullopt, false, false},
        {"deletion in the rope", [this] {
             // Offset 4 is the start of the second line, so the deletion takes the line break and
             // joins the lines, which the buffer cannot hold.
             controller->setSelectionSilently(EditorSelection::collapsed(4));
             controller->clearDirtyRegion();
             controller->updateEditingValueWithDeltas({deletionBefore()});
         }, 1, 0, EditorRange(3, 3), true, false},
        {"replacement", [this] {
             TextEditingDelta d = insertion(QStringLiteral("Q"));
             d.kind = TextEditingDelta::Kind::Replacement;
             // Two characters give way to one, so the dirty range ends at 5.
             d.range = EditorRange(4, 6);
             d.selection = EditorSelection::collapsed(5);
             controller->updateEditingValueWithDeltas({d});
         }, 1, 1, EditorRange(4, 5), false, false},
    };
    for (const Case &c : cases) {
        setDocument(QStringLiteral("abc\ndefg\nhij"), 5);
        // Reset here so that the value checked below comes from this row's edit.
        controller->bufferedLineEdited = false;
        const qint64 version = controller->documentVersion();
        c.act();
        // The skip changes no content; the version delta above counts the
        // set-up edit of that row.
        EXPECT_EQ(controller->documentVersion() - version, c.versionDelta) << c.name;
        EXPECT_EQ(controller->dirtyLine, c.dirtyLine) << c.name;
        EXPECT_EQ(controller->dirtyRange, c.dirtyRange) << c.name;
        EXPECT_EQ(controller->lineStructureChanged, c.lineStructure) << c.name;
        EXPECT_EQ(controller->bufferedLineEdited, c.buffered) << c.name;
    }
}

TEST_F(EditPipelineTest, BufferedEditsAndTheirFlush)
{
    setDocument(QStringLiteral("abc\ndefg"), 6);
    type(QStringLiteral("x"));
    // Opening the buffer marked the line dirty. Clearing that now lets the checks below see what a
    // key into an already open buffer adds.
    controller->clearDirtyRegion();
    // Into the active buffer: nothing but the buffered flag, no notification
    // beyond the batch's own.
    notifications = 0;
    type(QStringLiteral("y"));
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(controller->dirtyLine.has_value());
    EXPECT_TRUE(controller->bufferedLineEdited);
    // Deletion inside the buffer.
    controller->updateEditingValueWithDeltas({deletionBefore()});
    EXPECT_EQ(controller->text(), QStringLiteral("abc\ndexfg"));
    EXPECT_FALSE(controller->dirtyRange.has_value());
    // The flush notifies and names the line.
    notifications = 0;
    clock.advance(100);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(controller->dirtyLine, 1);
}

// A single edit opens the window. It still holds at 449 ms and closes at 450 ms, and closing it is
// what raises the semantic refresh request.
TEST_F(EditPipelineTest, ActiveEditingLastsExactly450Ms)
{
    setDocument(QStringLiteral("abc"), 0);
    controller->replaceRange(0, 0, QStringLiteral("z"));
    EXPECT_TRUE(controller->isActiveEditing());
    EXPECT_TRUE(controller->shouldDeferExpensiveLspWork());
    clock.advance(449);
    EXPECT_TRUE(controller->isActiveEditing());
    EXPECT_FALSE(controller->semanticRefreshRequested);
    clock.advance(1);
    EXPECT_FALSE(controller->isActiveEditing());
    EXPECT_FALSE(controller->shouldDeferExpensiveLspWork());
    EXPECT_TRUE(controller->semanticRefreshRequested);
}

// Offsets are clamped to the document, and an end before the start is raised to the start, not
// swapped. So 4..2 inserts at 4 and gives "abcdXef", where a swap would have given "abXef".
TEST_F(EditPipelineTest, ReplaceRangeClampsItsOffsets)
{
    struct Case {
        qint64 start, end;
        QString expected;
    };
    const Case cases[] = {
        {-5, 2, QStringLiteral("Xcdef")},
        {4, 2, QStringLiteral("abcdXef")},
        {3, 1000, QStringLiteral("abcX")},
        {1000, 2000, QStringLiteral("abcdefX")},
    };
    for (const Case &c : cases) {
        setDocument(QStringLiteral("abcdef"), 0);
        controller->replaceRange(c.start, c.end, QStringLiteral("X"));
        EXPECT_EQ(controller->text(), c.expected) << c.start << ".." << c.end;
    }
    // Offsets out of range from other entry points clamp as well.
    controller->insertText(QStringLiteral("!"), 99, 99);
    EXPECT_TRUE(controller->text().endsWith(QLatin1Char('!')));
    EXPECT_EQ(controller->getLineText(-3), controller->getLineText(0));
    EXPECT_EQ(controller->getLineAtOffset(1 << 30), controller->lineCount() - 1);
}

// The listener runs from inside the undo and tries to edit there. The edit must be dropped without
// a trace in text or history, or the text would no longer match what the undo restored.
TEST_F(EditPipelineTest, NothingReachesTheDocumentWhileAnUndoIsApplied)
{
    setDocument(QStringLiteral("abc"), 3);
    controller->replaceRange(3, 3, QStringLiteral("d"));
    bool tried = false;
    controller->addListener([&] {
        // The second condition keeps the listener to one attempt.
        if (!undo.isApplying() || tried)
            return;
        tried = true;
        controller->replaceRange(0, 0, QStringLiteral("nope"));
    });
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(tried);
    EXPECT_EQ(controller->text(), QStringLiteral("abc"));
    EXPECT_FALSE(undo.canUndo());
}
