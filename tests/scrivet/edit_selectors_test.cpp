/*
 * Feeds macOS selector names to the helper that maps them to commands and to the controller that
 * carries them out. The controller passes a name to the view's handler if one is set; otherwise it
 * runs the command itself, leaving word moves and word deletions undone. The tests open a document
 * with a chosen selection, perform selectors and compare text, selection, clipboard and secondary
 * cursors. A running composition and the read-only flag each narrow the set of selectors that take
 * effect.
 */
#include "tests/scrivet/controller_harness.h"

#include "scrivet/core/editor_clipboard.h"
#include "scrivet/core/scrivet_macos_selector_helper.h"

#include <QCoreApplication>

#include <set>

using namespace orvane;

namespace {

// Keeps the clipboard in memory, so the tests neither read nor overwrite the system one. The text
// has no value until something is copied or a test sets it.
class SelectorClipboard final : public EditorClipboard {
public:
    void setText(const QString &value) override { text = value; }
    QCoro::Task<std::optional<QString>> readText() override { co_return text; }
    std::optional<QString> text;
};

class EditSelectorsTest : public test::ControllerHarness {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the two calls after it need the controller.
        ControllerHarness::SetUp();
        controller->setClipboard(&clipboard);
        // Fixes the Alt key as not pressed, so results do not depend on the keyboard during a run.
        controller->setAltPressedProvider([] { return false; });
    }
    // The document is set with a plain caret first, since that call takes one offset, and the
    // selection with its two ends follows. An extent below the base gives a backward selection.
    void open(const QString &text, EditorSelection selection)
    {
        setDocument(text, 0);
        controller->setSelectionSilently(selection);
    }
    // Starts an input-method composition of "x" at the caret.
    void beginComposition()
    {
        TextEditingDelta d = insertion(QStringLiteral("x"));
        // The composing range covers just the inserted character, which turns an ordinary
        // insertion into an open composition.
        d.composing = EditorRange(d.insertionOffset, d.insertionOffset + 1);
        controller->updateEditingValueWithDeltas({d});
        // A failed assertion here leaves only this helper, and the calling test goes on. The macro
        // also requires the helper to return void.
        ASSERT_TRUE(controller->imeComposition().has_value());
    }

    SelectorClipboard clipboard;
};

using SelectorTestCmd = ScrivetMacosEditCommand;

// a0 b1 \n2 c3 d4 U+1F600 5 e6 \n7 f8, length 9.
const QString kSelectorDoc = QStringLiteral("ab\ncd\U0001F600e\nf");

} // namespace

// Checks the mapping in both directions: each listed name gives its command, and no command is
// left without a name. The 43 rows reach 35 commands, because eight names are second spellings,
// such as "delete:" for deleteBackward and "moveBackward:" for moveLeft.
TEST_F(EditSelectorsTest, EverySelectorOfTheTableMaps)
{
    const std::pair<const char *, SelectorTestCmd> rows[] = {
        {"deleteBackward:", SelectorTestCmd::deleteBackward},
        {"delete:", SelectorTestCmd::deleteBackward},
        {"deleteForward:", SelectorTestCmd::deleteForward},
        {"deleteWordBackward:", SelectorTestCmd::deleteWordBackward},
        {"deleteWordForward:", SelectorTestCmd::deleteWordForward},
        {"deleteToBeginningOfLine:", SelectorTestCmd::deleteToBeginningOfLine},
        {"deleteToEndOfLine:", SelectorTestCmd::deleteToEndOfLine},
        {"copy:", SelectorTestCmd::copy},
        {"cut:", SelectorTestCmd::cut},
        {"paste:", SelectorTestCmd::paste},
        {"pasteAsPlainText:", SelectorTestCmd::paste},
        {"selectAll:", SelectorTestCmd::selectAll},
        {"undo:", SelectorTestCmd::undo},
        {"redo:", SelectorTestCmd::redo},
        {"insertTab:", SelectorTestCmd::indent},
        {"insertBacktab:", SelectorTestCmd::unindent},
        {"moveLeft:", SelectorTestCmd::moveLeft},
        {"moveBackward:", SelectorTestCmd::moveLeft},
        {"moveRight:", SelectorTestCmd::moveRight},
        {"moveForward:", SelectorTestCmd::moveRight},
        {"moveUp:", SelectorTestCmd::moveUp},
        {"moveDown:", SelectorTestCmd::moveDown},
        {"moveLeftAndModifySelection:", SelectorTestCmd::extendLeft},
        {"moveRightAndModifySelection:", SelectorTestCmd::extendRight},
        {"moveUpAndModifySelection:", SelectorTestCmd::extendUp},
        {"moveDownAndModifySelection:", SelectorTestCmd::extendDown},
        {"moveWordLeft:", SelectorTestCmd::moveWordLeft},
        {"moveWordRight:", SelectorTestCmd::moveWordRight},
        {"moveWordLeftAndModifySelection:", SelectorTestCmd::extendWordLeft},
        {"moveWordRightAndModifySelection:", SelectorTestCmd::extendWordRight},
        {"moveToLeftEndOfLine:", SelectorTestCmd::moveLineStart},
        {"moveToBeginningOfParagraph:", SelectorTestCmd::moveLineStart},
        {"moveToRightEndOfLine:", SelectorTestCmd::moveLineEnd},
        {"moveToEndOfParagraph:", SelectorTestCmd::moveLineEnd},
        {"moveToLeftEndOfLineAndModifySelection:", SelectorTestCmd::extendLineStart},
        {"moveParagraphBackwardAndModifySelection:", SelectorTestCmd::extendLineStart},
        {"moveToRightEndOfLineAndModifySelection:", SelectorTestCmd::extendLineEnd},
        {"moveParagraphForwardAndModifySelection:", SelectorTestCmd::extendLineEnd},
        {"moveToBeginningOfDocument:", SelectorTestCmd::moveDocumentStart},
        {"moveToEndOfDocument:", SelectorTestCmd::moveDocumentEnd},
        {"moveToBeginningOfDocumentAndModifySelection:", SelectorTestCmd::extendDocumentStart},
        {"moveToEndOfDocumentAndModifySelection:", SelectorTestCmd::extendDocumentEnd},
        {"cancelOperation:", SelectorTestCmd::cancel},
    };
    // Catches a row that is dropped or added without notice. A new selector needs this number
    // raised with it.
    static_assert(std::size(rows) == 43);
    std::set<SelectorTestCmd> reached;
    for (const auto &[selector, command] : rows) {
        EXPECT_EQ(ScrivetMacosSelectorHelper::commandFor(QString::fromLatin1(selector)), command) << selector;
        reached.insert(command);
    }
    // Every command has a selector that names it.
    EXPECT_EQ(reached.size(), size_t(SelectorTestCmd::cancel) + 1);
    // The lookup is exact: a missing colon, a different case or trailing text finds nothing, and
    // neither does a well-formed name that has no command.
    for (const char *other : {"deleteBackward", "DeleteBackward:", "insertNewline:", "delete:x", ""})
        EXPECT_EQ(ScrivetMacosSelectorHelper::commandFor(QString::fromLatin1(other)), std::nullopt) << other;
    EXPECT_EQ(toString(SelectorTestCmd::deleteBackward), QStringLiteral("ScrivetMacosEditCommand.deleteBackward"));
    EXPECT_EQ(toString(SelectorTestCmd::cancel), QStringLiteral("ScrivetMacosEditCommand.cancel"));
}

// No handler is set here, so the controller runs the commands itself. Offsets refer to the
// nine-character document above, in which the emoji is one position: a backward deletion at 6
// removes it whole and leaves the caret at 5.
TEST_F(EditSelectorsTest, SelectorsReachTheControllerWithoutAViewHandler)
{
    struct Case {
        const char *selector;
        EditorSelection selection;
        QString text;
        EditorSelection after;
    };
    // Vertical moves keep the column, so 4, column 1 of the second line, goes up to 1. Extending
    // moves only the extent: from (4, 6) to the document start gives (4, 0). With insertTab on (1,
    // 4) the base moves by its own line's tab to 2, while the extent moves by both tabs to 6.
    // Deleting to the line start from 3, already a line start, takes the break before it and
    // leaves the caret at 2.
    const Case cases[] = {
        {"deleteBackward:", EditorSelection::collapsed(6), QStringLiteral("ab\ncde\nf"), EditorSelection::collapsed(5)},
        {"delete:", EditorSelection::collapsed(6), QStringLiteral("ab\ncde\nf"), EditorSelection::collapsed(5)},
        {"delete:", EditorSelection(3, 6), QStringLiteral("ab\ne\nf"), EditorSelection::collapsed(3)},
        {"deleteForward:", EditorSelection::collapsed(4), QStringLiteral("ab\nc\U0001F600e\nf"),
         EditorSelection::collapsed(4)},
        {"deleteToBeginningOfLine:", EditorSelection::collapsed(5), QStringLiteral("ab\n\U0001F600e\nf"),
         EditorSelection::collapsed(3)},
        {"deleteToBeginningOfLine:", EditorSelection::collapsed(3), QStringLiteral("abcd\U0001F600e\nf"),
         EditorSelection::collapsed(2)},
        {"deleteToEndOfLine:", EditorSelection::collapsed(4), QStringLiteral("ab\nc\nf"),
         EditorSelection::collapsed(4)},
        // At a line end the line break after the caret goes, not the
        // character before it; at the document end nothing goes.
        {"deleteToEndOfLine:", EditorSelection::collapsed(7), QStringLiteral("ab\ncd\U0001F600ef"),
         EditorSelection::collapsed(7)},
        {"deleteToEndOfLine:", EditorSelection::collapsed(9), kSelectorDoc, EditorSelection::collapsed(9)},
        {"insertTab:", EditorSelection(1, 4), QStringLiteral("\tab\n\tcd\U0001F600e\nf"), EditorSelection(2, 6)},
        {"insertTab:", EditorSelection::collapsed(8), QStringLiteral("ab\ncd\U0001F600e\n\tf"),
         EditorSelection::collapsed(9)},
        {"moveLeft:", EditorSelection::collapsed(6), kSelectorDoc, EditorSelection::collapsed(5)},
        {"moveRightAndModifySelection:", EditorSelection::collapsed(5), kSelectorDoc, EditorSelection(5, 6)},
        {"moveUp:", EditorSelection::collapsed(4), kSelectorDoc, EditorSelection::collapsed(1)},
        {"moveDownAndModifySelection:", EditorSelection::collapsed(1), kSelectorDoc, EditorSelection(1, 4)},
        {"moveToLeftEndOfLine:", EditorSelection::collapsed(5), kSelectorDoc, EditorSelection::collapsed(3)},
        {"moveParagraphForwardAndModifySelection:", EditorSelection::collapsed(4), kSelectorDoc, EditorSelection(4, 7)},
        {"moveToBeginningOfDocument:", EditorSelection(4, 6), kSelectorDoc, EditorSelection::collapsed(0)},
        {"moveToEndOfDocument:", EditorSelection::collapsed(5), kSelectorDoc, EditorSelection::collapsed(9)},
        {"moveToBeginningOfDocumentAndModifySelection:", EditorSelection(4, 6), kSelectorDoc, EditorSelection(4, 0)},
        {"moveToEndOfDocumentAndModifySelection:", EditorSelection::collapsed(5), kSelectorDoc, EditorSelection(5, 9)},
        {"selectAll:", EditorSelection::collapsed(5), kSelectorDoc, EditorSelection(0, 9)},
        // Word moves are the view's; misspelt or unknown names do nothing.
        {"moveWordLeft:", EditorSelection::collapsed(5), kSelectorDoc, EditorSelection::collapsed(5)},
        {"deleteWordBackward:", EditorSelection::collapsed(5), kSelectorDoc, EditorSelection::collapsed(5)},
        {"DeleteBackward:", EditorSelection::collapsed(5), kSelectorDoc, EditorSelection::collapsed(5)},
    };
    for (const Case &c : cases) {
        // Reopened for each row, so no deletion carries over into the next one.
        open(kSelectorDoc, c.selection);
        controller->performSelector(QString::fromLatin1(c.selector));
        EXPECT_EQ(controller->text(), c.text) << c.selector;
        EXPECT_EQ(controller->selection(), c.after) << c.selector;
    }
}

// With a handler set, the controller hands over the raw name and does nothing itself, or the edit
// would be made twice once the view acted on it.
TEST_F(EditSelectorsTest, AViewHandlerTakesTheSelectorsInstead)
{
    open(kSelectorDoc, EditorSelection::collapsed(4));
    QStringList received;
    controller->setSelectorHandler([&](const QString &name) { received.append(name); });
    controller->performSelector(QStringLiteral("deleteBackward:"));
    EXPECT_EQ(received, QStringList{QStringLiteral("deleteBackward:")});
    EXPECT_EQ(controller->text(), kSelectorDoc);
}

// Cut, undo and redo run as one chain on the same document, so each step relies on the state left
// by the one before. The paste at the end inserts what the cut put on the clipboard.
TEST_F(EditSelectorsTest, ClipboardAndHistorySelectors)
{
    open(kSelectorDoc, EditorSelection(3, 6));
    controller->performSelector(QStringLiteral("cut:"));
    EXPECT_EQ(clipboard.text, QStringLiteral("cd\U0001F600"));
    EXPECT_EQ(controller->text(), QStringLiteral("ab\ne\nf"));
    controller->performSelector(QStringLiteral("undo:"));
    EXPECT_EQ(controller->text(), kSelectorDoc);
    controller->performSelector(QStringLiteral("redo:"));
    EXPECT_EQ(controller->text(), QStringLiteral("ab\ne\nf"));
    // A known caret for the paste, so the expected text does not depend on where redo left the
    // selection.
    controller->setSelectionSilently(EditorSelection::collapsed(0));
    controller->performSelector(QStringLiteral("pasteAsPlainText:"));
    // Paste reads the clipboard in a coroutine, so pending events are processed before the text is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->text(), QStringLiteral("cd\U0001F600ab\ne\nf"));
}

// The main caret at 6 stands between e and f, the secondary one between b and c. The backward
// deletion takes b and e, the forward one c and f. The line deletion then removes d at the main
// caret only, and the a before the secondary cursor stays.
TEST_F(EditSelectorsTest, SecondaryCursorsTakeTheDeletionsButNotTheLineDeletions)
{
    open(QStringLiteral("abc\ndef"), EditorSelection::collapsed(6));
    controller->addMultiCursor(0, 2);
    controller->performSelector(QStringLiteral("deleteBackward:"));
    EXPECT_EQ(controller->text(), QStringLiteral("ac\ndf"));
    controller->performSelector(QStringLiteral("deleteForward:"));
    EXPECT_EQ(controller->text(), QStringLiteral("a\nd"));
    // Secondary cursors are held as line and column. This one moved from column 2 to 1 with the
    // backward deletion and stays there, since a forward deletion takes what is behind the caret.
    EXPECT_EQ(controller->multiCursors(), (MultiCursorList{{0, 1}}));
    controller->performSelector(QStringLiteral("deleteToBeginningOfLine:"));
    EXPECT_EQ(controller->text(), QStringLiteral("a\n"));
    EXPECT_EQ(controller->multiCursors(), (MultiCursorList{{0, 1}}));
    // Gives the cancel something to close, so one call is seen to drop both the suggestions and
    // the secondary cursors.
    controller->suggestionsNotifier = QVariantList{QStringLiteral("for")};
    controller->performSelector(QStringLiteral("cancelOperation:"));
    EXPECT_FALSE(controller->hasMultiCursors());
    EXPECT_FALSE(controller->suggestionsNotifier.has_value());
}

// While a composition is open, the input method still owns the text around the caret. A move or
// deletion from elsewhere would pull the caret or the text from under it, so these selectors are
// refused and the composition stays open.
TEST_F(EditSelectorsTest, DuringACompositionCaretAndEditingSelectorsWait)
{
    open(QStringLiteral("ab\ncd"), EditorSelection::collapsed(5));
    beginComposition();
    // Taken after the composition began, so the expected text already holds the composed x.
    const EditorSelection during = controller->selection();
    const QString text = controller->text();
    for (const char *refused : {"moveLeft:", "deleteBackward:", "deleteForward:", "insertTab:",
                                "moveToBeginningOfDocument:", "deleteToEndOfLine:"}) {
        controller->performSelector(QString::fromLatin1(refused));
        EXPECT_EQ(controller->selection(), during) << refused;
        EXPECT_EQ(controller->text(), text) << refused;
        EXPECT_TRUE(controller->imeComposition().has_value()) << refused;
    }
    // Select-all runs: it commits the composition and selects from the start.
    controller->performSelector(QStringLiteral("selectAll:"));
    EXPECT_FALSE(controller->imeComposition().has_value());
    EXPECT_EQ(controller->text(), QStringLiteral("ab\ncdx"));
    EXPECT_EQ(controller->selection().baseOffset, 0);
    EXPECT_FALSE(controller->selection().isCollapsed());
}

// Read-only refuses caret moves as well as edits, although a move changes no text. The selection
// must therefore be the same after each refused name.
TEST_F(EditSelectorsTest, ReadOnlyRunsOnlyCopySelectAllAndCancel)
{
    open(kSelectorDoc, EditorSelection(0, 2));
    controller->addMultiCursor(2, 1);
    // Filled with text the document lacks, so a paste that slipped through would show.
    clipboard.text = QStringLiteral("pasted");
    controller->readOnly = true;
    for (const char *refused : {"paste:", "cut:", "insertTab:", "insertBacktab:", "deleteBackward:", "undo:",
                                "moveLeft:", "moveDownAndModifySelection:", "moveToEndOfDocument:"}) {
        controller->performSelector(QString::fromLatin1(refused));
        // Lets a paste run to its end before the check, or a late insertion would go unseen in
        // this round.
        QCoreApplication::processEvents();
        EXPECT_EQ(controller->text(), kSelectorDoc) << refused;
        EXPECT_EQ(controller->selection(), EditorSelection(0, 2)) << refused;
    }
    // Runs before the select-all, while the selection still covers just "ab".
    controller->performSelector(QStringLiteral("copy:"));
    EXPECT_EQ(clipboard.text, QStringLiteral("ab"));
    controller->performSelector(QStringLiteral("cancelOperation:"));
    EXPECT_FALSE(controller->hasMultiCursors());
    controller->performSelector(QStringLiteral("selectAll:"));
    EXPECT_EQ(controller->selection(), EditorSelection(0, 9));
}

// The selection (1, 6) touches the first two lines, so each loses its tab and the third stays as
// it is. The second selector works on the selection left by the first, so that selection must
// still reach both lines for the text to come back in full.
TEST_F(EditSelectorsTest, TabAndBacktabIndentAndUnindentTheSelectedLines)
{
    open(QStringLiteral("\tab\n\t\U0001F600d\ne"), EditorSelection(1, 6));
    controller->performSelector(QStringLiteral("insertBacktab:"));
    EXPECT_EQ(controller->text(), QStringLiteral("ab\n\U0001F600d\ne"));
    controller->performSelector(QStringLiteral("insertTab:"));
    EXPECT_EQ(controller->text(), QStringLiteral("\tab\n\t\U0001F600d\ne"));
}
