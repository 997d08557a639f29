/*
 * Calls the controller's editing methods directly and checks deletion, copy, cut, paste, insertion
 * at the caret, indenting and their limits at document edges, on folded lines and in read-only
 * mode. A test sets a document, selects silently and sets any folds, then runs the command and
 * compares text, selection and often the undo history. Deletions of one character within a line go
 * to the buffer and reach the rope after the flush delay; those that remove a line break are
 * written at once.
 */
#include "tests/scrivet/controller_harness.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace orvane;

namespace {

// The clipboard helpers use the application-wide clipboard, which outlasts a test and needs a
// running QGuiApplication. A test that reads it should first set or copy what it expects to find.
class EditingCommandsTest : public test::ControllerHarness {
protected:
    void select(qint64 base, qint64 extent) { controller->setSelectionSilently(EditorSelection(base, extent)); }
    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }
    static void setClipboardText(const QString &text) { QGuiApplication::clipboard()->setText(text); }
};

} // namespace

// With nothing before offset 0 or behind the last character, the commands must leave no undo step,
// or the user would later undo a change that never happened.
TEST_F(EditingCommandsTest, BackspaceAndDeleteAtTheEdgesDoNothing)
{
    setDocument(QStringLiteral("ab"), 0);
    controller->backspace();
    controller->setSelectionSilently(EditorSelection::collapsed(2));
    // Set after the caret has moved, so the count covers the forward deletion alone.
    notifications = 0;
    controller->deleteForward();
    EXPECT_EQ(controller->text(), QStringLiteral("ab"));
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(notifications, 0);
}

// Each row makes one deletion and compares its record. A selection or a line break gives an empty
// dirty range at the join and marks the line structure; a character within a line opens the
// buffer. There the two directions differ: backspace reports the range 5 to 5, while a forward
// deletion reports none.
TEST_F(EditingCommandsTest, ChangeRecordOfBackspaceAndDelete)
{
    struct Case {
        const char *name;
        EditorSelection selection;
        bool forward;
        QString text;
        EditorSelection caret;
        std::optional<qint64> dirtyLine;
        std::optional<EditorRange> dirtyRange;
        bool lineStructure;
        bool buffered;
    };
    // "ab\ncd\U0001F600e"
    const Case cases[] = {
        {"backspace, selection", {1, 4}, false, QStringLiteral("ad\U0001F600e"), EditorSelection::collapsed(1), 0,
         EditorRange(1, 1), true, false},
        {"backspace, line break", EditorSelection::collapsed(3), false, QStringLiteral("abcd\U0001F600e"),
         EditorSelection::collapsed(2), 0, EditorRange(2, 2), true, false},
        {"backspace, buffer opened", EditorSelection::collapsed(6), false, QStringLiteral("ab\ncde"),
         EditorSelection::collapsed(5), 1, EditorRange(5, 5), false, true},
        {"delete, selection", {4, 1}, true, QStringLiteral("ad\U0001F600e"), EditorSelection::collapsed(1), 0,
         EditorRange(1, 1), true, false},
        {"delete, line break", EditorSelection::collapsed(2), true, QStringLiteral("abcd\U0001F600e"),
         EditorSelection::collapsed(2), 0, EditorRange(2, 2), true, false},
        {"delete, buffer opened", EditorSelection::collapsed(5), true, QStringLiteral("ab\ncde"),
         EditorSelection::collapsed(5), 1, std::nullopt, false, true},
    };
    for (const Case &c : cases) {
        setDocument(QStringLiteral("ab\ncd\U0001F600e"), 0);
        select(c.selection.baseOffset, c.selection.extentOffset);
        // Setting up the document and the selection may leave marks, so both records are cleared
        // before the deletion is measured.
        controller->clearDirtyRegion();
        controller->bufferedLineEdited = false;
        const qint64 version = controller->documentVersion();
        c.forward ? controller->deleteForward() : controller->backspace();
        EXPECT_EQ(controller->text(), c.text) << c.name;
        EXPECT_EQ(controller->selection(), c.caret) << c.name;
        EXPECT_EQ(controller->documentVersion(), version + 1) << c.name;
        EXPECT_EQ(controller->dirtyLine, c.dirtyLine) << c.name;
        EXPECT_EQ(controller->dirtyRange, c.dirtyRange) << c.name;
        EXPECT_EQ(controller->lineStructureChanged, c.lineStructure) << c.name;
        EXPECT_EQ(controller->bufferedLineEdited, c.buffered) << c.name;
        // The clock never moves in this test, so in the buffered rows the undo has to work before
        // the delayed flush has come.
        ASSERT_TRUE(undo.undo()) << c.name;
        EXPECT_EQ(controller->text(), QStringLiteral("ab\ncd\U0001F600e")) << c.name;
    }
}

// A backspace on freshly typed text stays in the open buffer, so the rope sees only the net result
// "xa". In the history it is still a step of its own: a went to 1 and b to 2, hence Delete(2,
// "b").
TEST_F(EditingCommandsTest, TypedCharactersAndABackspaceStayInTheBuffer)
{
    setDocument(QStringLiteral("x\ny"), 1);
    const quint64 revision = ropeRevision();
    type(QStringLiteral("ab"));
    controller->backspace();
    EXPECT_EQ(controller->text(), QStringLiteral("xa\ny"));
    EXPECT_EQ(ropeRevision(), revision);
    EXPECT_EQ(undo.undoStack().back()->toString(), QStringLiteral("Delete(2, \"b\")"));
    clock.advance(100);
    EXPECT_GT(ropeRevision(), revision);
    EXPECT_EQ(controller->rope().getText(), QStringLiteral("xa\ny"));
}

TEST_F(EditingCommandsTest, CaretOnACollapsedHeaderRemovesTheWholeFold)
{
    const QString text = QStringLiteral("keep\nhead {\n  body\n}\nafter");
    for (bool forward : {false, true}) {
        setDocument(text, 8);
        controller->setFoldings({{1, FoldRange::make(1, 3, true)}});
        forward ? controller->deleteForward() : controller->backspace();
        EXPECT_EQ(controller->text(), QStringLiteral("keep\nafter"));
        EXPECT_TRUE(controller->foldings().empty());
        ASSERT_EQ(undo.undoStack().size(), 1);
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(controller->text(), text);
    }
}

// The range from 1 to 5 covers only the break and "hea". Since it touches a collapsed header, its
// end grows to the break after the last hidden line, while its start stays. Copy, cut and
// backspace must agree on this, or lines the user cannot see would be left behind or lost.
TEST_F(EditingCommandsTest, SelectionTouchingACollapsedHeaderTakesTheHiddenLines)
{
    const QString text = QStringLiteral("a\nhead\n  hidden\nz");
    setDocument(text, 0);
    controller->setFoldings({{1, FoldRange::make(1, 2, true)}});
    // Ends one character before the end of the header: the fold comes along.
    select(1, 5);
    controller->copy();
    EXPECT_EQ(clipboardText(), QStringLiteral("\nhead\n  hidden\n"));
    controller->cut();
    EXPECT_EQ(controller->text(), QStringLiteral("az"));
    ASSERT_TRUE(undo.undo());
    // The fold has to be set again with the text, because the backspace needs a collapsed header
    // just as the cut did.
    setDocument(text, 0);
    controller->setFoldings({{1, FoldRange::make(1, 2, true)}});
    select(1, 5);
    controller->backspace();
    EXPECT_EQ(controller->text(), QStringLiteral("az"));
}

// Copy without a selection leaves the clipboard alone, and read-only allows copying but neither
// cutting nor pasting.
TEST_F(EditingCommandsTest, ClipboardRules)
{
    setDocument(QStringLiteral("one two"), 0);
    setClipboardText(QStringLiteral("before"));
    controller->copy();
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));
    controller->readOnly = true;
    select(0, 3);
    controller->copy();
    EXPECT_EQ(clipboardText(), QStringLiteral("one"));
    setClipboardText(QStringLiteral("X"));
    controller->cut();
    test::runTask(controller->paste());
    EXPECT_EQ(controller->text(), QStringLiteral("one two"));
    // The refused cut must not copy either, so the X placed before it is still there.
    EXPECT_EQ(clipboardText(), QStringLiteral("X"));
    controller->readOnly = false;

    setClipboardText(QStringLiteral("\U0001F600!"));
    select(4, 7);
    test::runTask(controller->paste());
    EXPECT_EQ(controller->text(), QStringLiteral("one \U0001F600!"));
    // The pasted text counts as two positions, which puts the caret at 4 + 2 = 6; counted in
    // UTF-16 units it would be 7.
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(6));
    setClipboardText(QString());
    test::runTask(controller->paste());
    EXPECT_EQ(controller->text(), QStringLiteral("one \U0001F600!"));

    controller->selectAll();
    EXPECT_EQ(controller->selection(), EditorSelection(0, 6));
    EXPECT_TRUE(controller->skipNextCaretReveal);
}

// With the second argument true, the word before the caret gives way to the inserted text. The
// word ends at a dot or an emoji, so "x.pri" keeps its "x.". A run that begins with a digit is not
// taken as a word, so "9ab" stays and the text is appended.
TEST_F(EditingCommandsTest, InsertAtCursorWithTypedWordReplacement)
{
    struct Case {
        QString before;
        QString after;
    };
    const Case cases[] = {
        {QStringLiteral("pri"), QStringLiteral("print")},
        {QStringLiteral("x.pri"), QStringLiteral("x.print")},
        {QStringLiteral("9ab"), QStringLiteral("9abprint")},
        {QStringLiteral("a \U0001F600pri"), QStringLiteral("a \U0001F600print")},
    };
    for (const Case &c : cases) {
        // The length is taken in scalars, because QString's own size counts an emoji twice and
        // would put the caret too far.
        setDocument(c.before, ScalarText::length(c.before));
        controller->insertAtCurrentCursor(QStringLiteral("print"), true);
        EXPECT_EQ(controller->text(), c.after);
        EXPECT_EQ(controller->selection(), EditorSelection::collapsed(ScalarText::length(c.after)));
    }
    // On a hidden line the caret only goes to the end.
    setDocument(QStringLiteral("h\nhidden\nz"), 3);
    controller->setFoldings({{0, FoldRange::make(0, 1, true)}});
    controller->insertAtCurrentCursor(QStringLiteral("q"));
    EXPECT_EQ(controller->text(), QStringLiteral("h\nhidden\nz"));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(10));
}

// A caret gets a tab at its own position, while a selection indents each line it touches,
// including one where it merely ends at the line start. Unindent takes one tab or the leading
// spaces, four in these rows, and leaves a tab that follows spaces.
TEST_F(EditingCommandsTest, IndentAndUnindent)
{
    struct Case {
        const char *name;
        QString text;
        EditorSelection selection;
        bool unindent;
        QString after;
        EditorSelection selectionAfter;
    };
    // Each end moves by the characters added or removed before it. In the three-line row {1, 6}
    // becomes {2, 9}, one tab before the first end and three before the second. In the clamped row
    // the extent 4 is column 1 of a line that loses four spaces, so it stops at that line's start,
    // 3, and does not slip into the line above.
    const Case cases[] = {
        {"tab at caret", QStringLiteral("ab"), EditorSelection::collapsed(1), false, QStringLiteral("a\tb"),
         EditorSelection::collapsed(2)},
        {"three lines, last empty", QStringLiteral("ab\ncd\n"), {1, 6}, false, QStringLiteral("\tab\n\tcd\n\t"), {2, 9}},
        {"from offset 0", QStringLiteral("ab\ncd"), {0, 4}, false, QStringLiteral("\tab\n\tcd"), {1, 6}},
        {"ends at a line start", QStringLiteral("ab\ncd"), {1, 3}, false, QStringLiteral("\tab\n\tcd"), {2, 5}},
        // A backward selection keeps its direction: the base is its end.
        {"backward", QStringLiteral("ab\ncd"), {4, 1}, false, QStringLiteral("\tab\n\tcd"), {6, 2}},
        {"four spaces", QStringLiteral("    x"), EditorSelection::collapsed(5), true, QStringLiteral("x"),
         EditorSelection::collapsed(1)},
        {"two tabs", QStringLiteral("\t\tx"), EditorSelection::collapsed(3), true, QStringLiteral("\tx"),
         EditorSelection::collapsed(2)},
        {"spaces then tab", QStringLiteral("  \tx"), EditorSelection::collapsed(4), true, QStringLiteral("\tx"),
         EditorSelection::collapsed(2)},
        {"no blanks", QStringLiteral("x\U0001F600"), EditorSelection::collapsed(1), true,
         QStringLiteral("x\U0001F600"), EditorSelection::collapsed(1)},
        {"block", QStringLiteral("\tab\n    cd"), {1, 10}, true, QStringLiteral("ab\ncd"), {0, 5}},
        {"block backward", QStringLiteral("\tab\n    cd"), {10, 1}, true, QStringLiteral("ab\ncd"), {5, 0}},
        // Each end stays on its own line even when its line lost more than
        // the caret's column.
        {"end clamped to its line", QStringLiteral("ab\n    cd"), {1, 4}, true, QStringLiteral("ab\ncd"), {1, 3}},
        {"backward, base on a deep line", QStringLiteral("\tab\n    cd"), {5, 2}, true, QStringLiteral("ab\ncd"),
         {3, 1}},
    };
    for (const Case &c : cases) {
        setDocument(c.text, 0);
        select(c.selection.baseOffset, c.selection.extentOffset);
        c.unindent ? controller->unindent() : controller->indent();
        EXPECT_EQ(controller->text(), c.after) << c.name;
        EXPECT_EQ(controller->selection(), c.selectionAfter) << c.name;
    }
}

// The caret at 1 has a character on both sides, so each of these calls would change the text if it
// were let through. Typed deltas and direct commands enter by different routes, and both have to
// respect the flag.
TEST_F(EditingCommandsTest, ReadOnlyRefusesEditsSilently)
{
    setDocument(QStringLiteral("abc"), 1);
    controller->readOnly = true;
    controller->backspace();
    controller->deleteForward();
    controller->insertAtCurrentCursor(QStringLiteral("x"));
    type(QStringLiteral("y"));
    EXPECT_EQ(controller->text(), QStringLiteral("abc"));
    EXPECT_FALSE(undo.canUndo());
}
