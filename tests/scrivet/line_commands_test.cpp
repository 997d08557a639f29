/*
 * Runs the controller's line commands (comment, duplicate, move up, move down) on small documents
 * and checks text, selection and undo steps. Each case goes through open(), which binds a path,
 * loads the text and sets the selection, so that the path can decide the comment prefix. Offsets
 * count Unicode scalars, so an emoji is one position. A command that changes something must leave
 * exactly one undo step, and a refused one must leave none.
 */
#include "tests/scrivet/controller_harness.h"

using namespace orvane;

namespace {

class LineCommandsTest : public test::ControllerHarness {
protected:
    // The selection comes last because its offsets refer to the new text. Callers reuse one
    // controller for many cases and count undo steps, so opening has to leave no steps from the
    // case before; the duplicate test relies on this, as it never undoes.
    void open(const QString &path, const QString &text, EditorSelection selection)
    {
        controller->bindOpenedFile(path);
        setDocument(text, 0);
        controller->setSelectionSilently(selection);
    }
};

const QString kLinesPyFile = QStringLiteral("/srv/app/main.py");
const QString kLinesDartFile = QStringLiteral("/srv/app/lib/main.dart");

} // namespace

// Upper-case extensions match too, and both slash and backslash end a folder name. Names without a
// known extension get "//".
TEST_F(LineCommandsTest, CommentPrefixFollowsTheFileExtension)
{
    struct Case {
        QString path;
        QString prefix;
    };
    const Case cases[] = {
        {kLinesPyFile, QStringLiteral("#")},
        {QStringLiteral("/srv/app/.gitignore"), QStringLiteral("#")},
        {QStringLiteral("/srv/app/deploy/.dockerignore"), QStringLiteral("#")},
        {QStringLiteral("/srv/app/ci.YML"), QStringLiteral("#")},
        {QStringLiteral("/srv/app/run.zsh"), QStringLiteral("#")},
        {QStringLiteral("/srv/app/schema.SQL"), QStringLiteral("--")},
        {kLinesDartFile, QStringLiteral("//")},
        {QStringLiteral("/srv/app/Makefile"), QStringLiteral("//")},
        // The dot is in a folder name, not the file's.
        {QStringLiteral("/srv/my.py/Makefile"), QStringLiteral("//")},
        {QStringLiteral("C:\\work\\tools\\build.sh"), QStringLiteral("#")},
    };
    // Before a file is bound the prefix is already "//".
    EXPECT_EQ(controller->lineCommentPrefix(), QStringLiteral("//"));
    for (const Case &c : cases) {
        controller->bindOpenedFile(c.path);
        EXPECT_EQ(controller->lineCommentPrefix(), c.prefix) << c.path.toStdString();
    }
}

// If every non-blank line in the block is commented, one prefix and at most one space after it are
// removed; otherwise every non-blank line gets a prefix after its indentation. The selection then
// spans the rewritten lines. In the mixed case they hold 8 + 5 + 1 + 8 = 22 scalars, although the
// emoji makes it 23 UTF-16 units.
TEST_F(LineCommandsTest, ToggleCommentRewritesTheBlockAndSelectsIt)
{
    struct Case {
        const char *name;
        QString path;
        QString text;
        EditorSelection selection;
        QString after;
        EditorSelection selectionAfter;
    };
    const Case cases[] = {
        {"python caret line", kLinesPyFile, QStringLiteral("x = 1"), EditorSelection::collapsed(2),
         QStringLiteral("# x = 1"), EditorSelection(0, 7)},
        {"python uncomment", kLinesPyFile, QStringLiteral("# x = 1"), EditorSelection::collapsed(0),
         QStringLiteral("x = 1"), EditorSelection(0, 5)},
        {"uncomment keeps indentation, one space goes", kLinesDartFile,
         QStringLiteral("  //a\n\n    // b\n  \t\n//  c"), EditorSelection(0, 24),
         QStringLiteral("  a\n\n    b\n  \t\n c"), EditorSelection(0, 17)},
        {"mixed block gets the prefix on every non-blank line", kLinesDartFile,
         QStringLiteral("// a\nb\n\n  \U0001F600 c"), EditorSelection(1, 12),
         QStringLiteral("// // a\n// b\n\n  // \U0001F600 c"), EditorSelection(0, 22)},
        {"a selection ending at a line start leaves that line", kLinesDartFile, QStringLiteral("a\nb\nc\nd"),
         EditorSelection(2, 6), QStringLiteral("a\n// b\n// c\nd"), EditorSelection(2, 11)},
        {"only the caret's line", QStringLiteral("/srv/q.sql"), QStringLiteral("select 1;\nselect 2;"),
         EditorSelection::collapsed(12), QStringLiteral("select 1;\n-- select 2;"), EditorSelection(10, 22)},
    };
    for (const Case &c : cases) {
        open(c.path, c.text, c.selection);
        controller->toggleLineComment();
        EXPECT_EQ(controller->text(), c.after) << c.name;
        EXPECT_EQ(controller->selection(), c.selectionAfter) << c.name;
        // However many lines were rewritten, a single undo has to bring all of them back.
        ASSERT_EQ(undo.undoStack().size(), 1) << c.name;
        ASSERT_TRUE(undo.undo()) << c.name;
        EXPECT_EQ(controller->text(), c.text) << c.name;
    }
}

// The note is already a comment, but the block is mixed, so it gets a second prefix. The next
// toggle finds every line commented and removes one layer only, which leaves the note as it was.
// This works because the first toggle leaves the block selected.
TEST_F(LineCommandsTest, TogglingTwiceRestoresTheLines)
{
    const QString text = QStringLiteral("def f():\n    return 1\n\n    # note");
    open(kLinesPyFile, text, EditorSelection(0, ScalarText::length(text)));
    controller->toggleLineComment();
    EXPECT_EQ(controller->text(), QStringLiteral("# def f():\n    # return 1\n\n    # # note"));
    controller->toggleLineComment();
    EXPECT_EQ(controller->text(), text);
}

// With no line to comment the command must not make an empty edit: the version, the undo stack and
// the selection all stay the same.
TEST_F(LineCommandsTest, ABlockOfBlankLinesStaysAsItIsWithoutAnUndoStep)
{
    const QString text = QStringLiteral("  \n\n\t");
    open(kLinesDartFile, text, EditorSelection::collapsed(1));
    controller->setSelectionSilently(EditorSelection(0, 5));
    const qint64 version = controller->documentVersion();
    controller->toggleLineComment();
    EXPECT_EQ(controller->text(), text);
    EXPECT_EQ(controller->documentVersion(), version);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(controller->selection(), EditorSelection(0, 5));
}

// A caret duplicates its line and lands at the start of the copy. A selection is copied right
// after itself, with the caret at the end of the copy. If it spans lines, a line break goes in
// front: "b\nc" inserted at 4 takes 1 + 3 positions, so the caret ends at 8.
TEST_F(LineCommandsTest, DuplicateLineOrSelection)
{
    struct Case {
        const char *name;
        QString text;
        EditorSelection selection;
        QString after;
        qint64 caret;
    };
    const Case cases[] = {
        {"caret line", QStringLiteral("x\ny\nz\nabc\nw"), EditorSelection::collapsed(7),
         QStringLiteral("x\ny\nz\nabc\nabc\nw"), 10},
        {"caret on the last line", QStringLiteral("a\n\U0001F600b"), EditorSelection::collapsed(3),
         QStringLiteral("a\n\U0001F600b\n\U0001F600b"), 5},
        {"inside one line, backwards", QStringLiteral("wxyz\n"), EditorSelection(3, 1), QStringLiteral("wxyxyz\n"), 5},
        {"over two lines", QStringLiteral("ab\ncd\nef"), EditorSelection(1, 4),
         QStringLiteral("ab\nc\nb\ncd\nef"), 8},
    };
    for (const Case &c : cases) {
        open(kLinesDartFile, c.text, c.selection);
        controller->duplicateLine();
        EXPECT_EQ(controller->text(), c.after) << c.name;
        EXPECT_EQ(controller->selection(), EditorSelection::collapsed(c.caret)) << c.name;
        ASSERT_EQ(undo.undoStack().size(), 1) << c.name;
    }
}

// The selection moves with its lines by the length of the line they pass plus its break, and keeps
// its direction: passing the emoji line shifts (7, 4) by 3 to (4, 1). Unlike commenting, a
// selection that ends at a line start includes that line.
TEST_F(LineCommandsTest, MoveLinesUpAndDown)
{
    struct Case {
        const char *name;
        bool down;
        QString text;
        EditorSelection selection;
        QString after;
        EditorSelection selectionAfter;
    };
    const Case cases[] = {
        {"up under an empty first line", false, QStringLiteral("\nab\ncd"), EditorSelection::collapsed(2),
         QStringLiteral("ab\n\ncd"), EditorSelection::collapsed(1)},
        {"up, a block keeps its direction", false, QStringLiteral("\U0001F600z\nab\ncd\nef"), EditorSelection(7, 4),
         QStringLiteral("ab\ncd\n\U0001F600z\nef"), EditorSelection(4, 1)},
        {"down from offset 0", true, QStringLiteral("ab\ncd\nef"), EditorSelection::collapsed(0),
         QStringLiteral("cd\nab\nef"), EditorSelection::collapsed(3)},
        {"down, selection ending at a line start takes that line", true, QStringLiteral("a\nb\nc\nd"),
         EditorSelection(0, 2), QStringLiteral("c\na\nb\nd"), EditorSelection(2, 4)},
    };
    for (const Case &c : cases) {
        open(kLinesDartFile, c.text, c.selection);
        c.down ? controller->moveLineDown() : controller->moveLineUp();
        EXPECT_EQ(controller->text(), c.after) << c.name;
        EXPECT_EQ(controller->selection(), c.selectionAfter) << c.name;
        ASSERT_EQ(undo.undoStack().size(), 1) << c.name;
        ASSERT_TRUE(undo.undo()) << c.name;
        EXPECT_EQ(controller->text(), c.text) << c.name;
    }
}

// A move with nowhere to go and any command on a read-only document must leave text, caret and
// undo stack alone. A final empty line is no place to move down to.
TEST_F(LineCommandsTest, RefusalsChangeNothing)
{
    struct Case {
        const char *name;
        QString text;
        qint64 caret;
        bool readOnly;
        void (ScrivetController::*command)();
    };
    const Case cases[] = {
        {"up on the first line", QStringLiteral("ab\ncd"), 1, false, &ScrivetController::moveLineUp},
        {"down on the last line", QStringLiteral("ab\ncd"), 4, false, &ScrivetController::moveLineDown},
        {"down before a final empty line", QStringLiteral("ab\ncd\n"), 4, false, &ScrivetController::moveLineDown},
        {"read-only comment", QStringLiteral("ab"), 1, true, &ScrivetController::toggleLineComment},
        {"read-only duplicate", QStringLiteral("ab"), 1, true, &ScrivetController::duplicateLine},
        {"read-only up", QStringLiteral("ab\ncd"), 4, true, &ScrivetController::moveLineUp},
        {"read-only down", QStringLiteral("ab\ncd"), 1, true, &ScrivetController::moveLineDown},
    };
    for (const Case &c : cases) {
        open(kLinesDartFile, c.text, EditorSelection::collapsed(c.caret));
        // Set after open() and cleared at the end of the loop, so each document is loaded while
        // the controller is writable.
        controller->readOnly = c.readOnly;
        (controller.get()->*c.command)();
        EXPECT_EQ(controller->text(), c.text) << c.name;
        EXPECT_EQ(controller->selection(), EditorSelection::collapsed(c.caret)) << c.name;
        EXPECT_FALSE(undo.canUndo()) << c.name;
        controller->readOnly = false;
    }
}

// Commands work on the real lines of the text, not on the folded view. Moving the header takes
// only the header along, and moving the line above down passes only the header, so both give the
// same text. The hidden lines must still be there afterwards.
TEST_F(LineCommandsTest, ACollapsedFoldUnderTheCommandKeepsItsHiddenLines)
{
    struct Case {
        const char *name;
        void (ScrivetController::*command)();
        qint64 caret;
        QString after;
    };
    // Line 1 heads a collapsed fold over lines 2 and 3.
    const QString text = QStringLiteral("a\nif {\n  b\n}\nc");
    const Case cases[] = {
        {"comment the header", &ScrivetController::toggleLineComment, 3, QStringLiteral("a\n// if {\n  b\n}\nc")},
        {"move the header up", &ScrivetController::moveLineUp, 3, QStringLiteral("if {\na\n  b\n}\nc")},
        {"move the line above down", &ScrivetController::moveLineDown, 0, QStringLiteral("if {\na\n  b\n}\nc")},
    };
    for (const Case &c : cases) {
        open(kLinesDartFile, text, EditorSelection::collapsed(c.caret));
        // Folds are set after open(), because their line numbers refer to the text just loaded.
        controller->setFoldings({{1, FoldRange::make(1, 3, true)}});
        (controller.get()->*c.command)();
        EXPECT_EQ(controller->text(), c.after) << c.name;
        ASSERT_TRUE(undo.undo()) << c.name;
        EXPECT_EQ(controller->text(), text) << c.name;
    }
}
