/*
 * Sends key presses to a live editor view and checks the text, the caret and, where it matters,
 * the focus, the scroll position and the caret's blink. Each test opens its text through the
 * fixture, which builds the view and focuses it, and then drives the code field as a user would.
 * Anything timed runs on the harness clock, so a test moves time on by hand before it looks at an
 * animated value. Two tests also call the view's key handler directly, because its return value
 * tells whether a key was consumed. The last test covers how shortcuts are spelled and needs no
 * view.
 */
#include "scrivet/find/find_controller.h"
#include "scrivet/view/scrivet_shortcut_labels.h"
#include "tests/scrivet/scrivet_view_harness.h"

#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>

namespace orvane::test {
namespace {

class ScrivetKeyboardTest : public ScrivetViewHarness {
protected:
    // Settings in config that a test wants, such as a file path or read-only, are filled in before
    // this call, since the view is built here. Offsets count from the start of the whole text, not
    // of a line.
    void open(const QString &text, qint64 caret)
    {
        makeView(text, caret);
        focusView();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(view->codeField(), k, mods); }
    // The extent is the moving end of the selection, so this number alone does not show whether
    // anything is selected.
    qint64 caret() { return controller->selection().extentOffset; }
};

struct KeyCase {
    const char *name;
    QString text;
    qint64 caret;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    // A null string, written {} in the table, means that the key must leave the text as it was. It
    // is not the same as an empty string, which would demand that the text be deleted.
    QString expectedText;
    qint64 expectedCaret;
};

TEST_F(ScrivetKeyboardTest, WordMovesAndDeletes)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // A line break is a stop of its own: in "ab\ncd" Ctrl+Left from 3 lands on 2 and Ctrl+Right
    // from 2 lands on 3. Blanks around a break are crossed with it, so in "ab  \n    cd" the caret
    // goes from 2 to 9, right before "cd". Deleting reaches further than moving: before "漢字。x"
    // Ctrl+Right stops at 2, ahead of the punctuation, while Ctrl+Delete takes the punctuation too
    // and leaves "x".
    const std::vector<KeyCase> cases = {
        {"Ctrl+Left at the end of the second word", QStringLiteral("foo bar"), 7, Qt::Key_Left, ctrl, {}, 0},
        {"Ctrl+Left with a space before the caret", QStringLiteral("foo bar "), 8, Qt::Key_Left, ctrl, {}, 4},
        {"Ctrl+Left at a line start", QStringLiteral("ab\ncd"), 3, Qt::Key_Left, ctrl, {}, 2},
        {"Ctrl+Right at a line end", QStringLiteral("ab\ncd"), 2, Qt::Key_Right, ctrl, {}, 3},
        {"Ctrl+Right over trailing spaces and indentation", QStringLiteral("ab  \n    cd"), 2, Qt::Key_Right, ctrl, {}, 9},
        {"Ctrl+Right stops before a full stop", QStringLiteral("name.field"), 0, Qt::Key_Right, ctrl, {}, 4},
        {"Ctrl+Right then after it", QStringLiteral("name.field"), 4, Qt::Key_Right, ctrl, {}, 5},
        {"Ctrl+Right over ideographs stops before punctuation", QStringLiteral("漢字。x"), 0, Qt::Key_Right, ctrl, {}, 2},
        {"Ctrl+Backspace over two spaces and a word", QStringLiteral("a foo  "), 7, Qt::Key_Backspace, ctrl, QStringLiteral("a "), 2},
        {"Ctrl+Backspace after a line break joins", QStringLiteral("ab\ncd"), 3, Qt::Key_Backspace, ctrl, QStringLiteral("abcd"), 2},
        {"Ctrl+Delete at a line end", QStringLiteral("ab\n    cd ef"), 2, Qt::Key_Delete, ctrl, QStringLiteral("ab ef"), 2},
        {"Ctrl+Delete before ideographs and punctuation", QStringLiteral("漢字。x"), 0, Qt::Key_Delete, ctrl, QStringLiteral("x"), 0},
        {"Ctrl+Delete of an emoji", QStringLiteral("\U0001F600b"), 0, Qt::Key_Delete, ctrl, QStringLiteral("b"), 0},
        {"Backtab unindents", QStringLiteral("\tab"), 3, Qt::Key_Backtab, Qt::ShiftModifier, QStringLiteral("ab"), 2},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.text, c.caret);
        key(c.key, c.mods);
        // Pure moves are checked against the input itself, so a move that also edits the text
        // fails here.
        EXPECT_EQ(controller->text(), c.expectedText.isNull() ? c.text : c.expectedText);
        EXPECT_EQ(caret(), c.expectedCaret);
        // The old window goes, and AfterFrame is pumped, before the next case builds its own, so
        // that no case starts with the window of the one before.
        window.reset();
        AfterFrame::pump();
    }
}

// Indentation through the keys of a Dart file: its unit is one tab in every
// language; a closing brace lands at its opener's indentation when Enter
// opens the block, and a "}" typed on a line keeps that line's indentation.
TEST_F(ScrivetKeyboardTest, DartIndentationIsOneTabAndEnterPlacesTheClosingBrace)
{
    config.filePath = QStringLiteral("/srv/app/lib/main.dart");
    // In typed, a tab and a line break stand for the Tab and Return keys. Expected carets include
    // the indentation that the editor adds: "\tvoid main() " is 13 long, "{" makes 14, the break
    // 15 and two tabs 17, with the closing brace placed on the line after the caret.
    const struct {
        const char *name;
        QString text;
        qint64 caret;
        QString typed;
        QString expectedText;
        qint64 expectedCaret;
    } cases[] = {
        {"Tab at a line start", QStringLiteral("main();"), 0, QStringLiteral("\t"), QStringLiteral("\tmain();"), 1},
        {"Tab in an indented line", QStringLiteral("\tprint(1);"), 1, QStringLiteral("\t"), QStringLiteral("\t\tprint(1);"), 2},
        {"{ then Enter in an indented line", QStringLiteral("\tvoid main() "), 13, QStringLiteral("{\n"),
         QStringLiteral("\tvoid main() {\n\t\t\n\t}"), 17},
        {"Enter then a statement inside the block", QStringLiteral("class A {}"), 9, QStringLiteral("\nint a;"),
         QStringLiteral("class A {\n\tint a;\n}"), 17},
        {"} typed on an indented line", QStringLiteral("\tif (a) {\n\t\t"), 12, QStringLiteral("}"),
         QStringLiteral("\tif (a) {\n\t\t}"), 13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.text, c.caret);
        // Tab and Return are sent as named keys because their handling is what is tested; the
        // other characters go in as typed text.
        for (const QChar ch : c.typed) {
            if (ch == QLatin1Char('\t'))
                key(Qt::Key_Tab);
            else if (ch == QLatin1Char('\n'))
                key(Qt::Key_Return);
            else
                QTest::keyClicks(view->codeField(), QString(ch));
        }
        EXPECT_EQ(controller->text(), c.expectedText);
        EXPECT_EQ(caret(), c.expectedCaret);
        window.reset();
        AfterFrame::pump();
    }
}

TEST_F(ScrivetKeyboardTest, ReadOnlyConsumesEditsAndLetsMovesThrough)
{
    config.readOnly = true;
    open(QStringLiteral("alpha beta"), 5);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    for (const Case &c : std::vector<Case>{{Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_X, Qt::ControlModifier},
                                           {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Backspace, {}},
                                           {Qt::Key_Delete, {}}, {Qt::Key_Tab, {}}, {Qt::Key_A, {}}}) {
        // The handler is first asked directly whether it consumes the press, then the same key
        // goes through the widget, so both the answer and the effect on the text are checked. A
        // plain letter is the one case not consumed, and it still must not change the text.
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(view->_handleKey(&press, true), c.key != Qt::Key_A) << QKeySequence(c.key).toString().toStdString();
        key(c.key, c.mods);
        EXPECT_EQ(controller->text(), QStringLiteral("alpha beta"));
    }
    key(Qt::Key_Right);
    // The text was opened with the caret at 5, so 6 also shows that the refused keys before it
    // left the caret in place.
    EXPECT_EQ(caret(), 6);
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(controller->selection(), EditorSelection(0, 10));
    key(Qt::Key_F, Qt::ControlModifier);
    // Finding changes no text, so it stays available in a read-only view.
    EXPECT_TRUE(view->findController()->isActive());
}

TEST_F(ScrivetKeyboardTest, CtrlAltChordsAreConsumedAndWindowShortcutsSeeOnlyWhatIsLeft)
{
    open(QStringLiteral("abc"), 0);
    // One shortcut clashes with a key that the editor uses and the other does not. Qt asks the
    // focused widget before it fires a shortcut, which gives the editor the chance to keep Ctrl+F
    // for itself.
    QShortcut find(QKeySequence(Qt::CTRL | Qt::Key_F), window.get());
    QShortcut other(QKeySequence(Qt::CTRL | Qt::Key_K), window.get());
    QSignalSpy findSpy(&find, &QShortcut::activated);
    QSignalSpy otherSpy(&other, &QShortcut::activated);
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(findSpy.count(), 0);
    EXPECT_TRUE(view->findController()->isActive());
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(otherSpy.count(), 1) << "a key the editor leaves reaches the window";
    // Ctrl+X alone is an editing key. With Alt held as well, the press must be swallowed without
    // cutting anything, and so it must not pass for the shorter chord.
    QKeyEvent chord(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(view->_handleKey(&chord, true));
    key(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(controller->text(), QStringLiteral("abc"));
    // The keypad flag does not break an exact match.
    key(Qt::Key_Right, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(caret(), 3);
}

TEST_F(ScrivetKeyboardTest, AltShiftDownAddsACursorPastAFold)
{
    open(QStringLiteral("head {\n  a\n  b\n}\ntail\nlast"), 2);
    renderer().replaceFoldRanges({{0, FoldRange::make(0, 3, true)}});
    key(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(controller->multiCursors().size(), 1);
    // The list holds the added cursors and not the main caret, which is why one press gives a size
    // of 1. The new cursor keeps column 2.
    EXPECT_EQ(controller->multiCursors().front(), (MultiCursorPosition{4, 2}));
    key(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->multiCursors().size(), 2) << "no line left below";
    EXPECT_EQ(controller->multiCursors().back(), (MultiCursorPosition{5, 2}));
}

TEST_F(ScrivetKeyboardTest, TabNeverIndentsWhileAListIsOpen)
{
    open(QStringLiteral("ab"), 2);
    // An empty list still counts as open. What allows Tab to indent again is the reset below,
    // which leaves the notifier without a value.
    controller->suggestionsNotifier = QVariantList();
    key(Qt::Key_Tab);
    EXPECT_EQ(controller->text(), QStringLiteral("ab"));
    controller->suggestionsNotifier.reset();
    key(Qt::Key_Tab);
    EXPECT_NE(controller->text(), QStringLiteral("ab")) << "indents with no list";
}

TEST_F(ScrivetKeyboardTest, TabStaysInTheTextAndCtrlTabLeavesIt)
{
    open(QStringLiteral("ab"), 2);
    // Without a second control that takes focus, Ctrl+Tab would have nowhere to go. The window is
    // the button's parent and deletes it.
    auto *after = new QPushButton(QStringLiteral("after"), window.get());
    after->setGeometry(0, 0, 40, 20);
    after->show();
    key(Qt::Key_Tab);
    EXPECT_TRUE(view->codeField()->hasFocus());
    const QString indented = controller->text();
    EXPECT_NE(indented, QStringLiteral("ab"));
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(view->codeField()->hasFocus()) << "the keyboard moves on to the next control";
    EXPECT_EQ(controller->text(), indented) << "and the text is left as it was";
}

TEST_F(ScrivetKeyboardTest, PageDownScrolls650PixelsAndKeepsTheCaret)
{
    open(numberedLines(500), 3);
    key(Qt::Key_PageDown);
    // After 150 ms the scroll must be under way but not done, and 200 ms later it must rest
    // exactly on 650. A jump without animation would fail the first pair of checks.
    clock.advance(150);
    EXPECT_GT(vscroll.ruruvPixels(), 0.0);
    EXPECT_LT(vscroll.ruruvPixels(), 650.0);
    clock.advance(200);
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), 650.0);
    EXPECT_EQ(caret(), 3);
    key(Qt::Key_PageUp);
    clock.advance(400);
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), 0.0);
}

TEST_F(ScrivetKeyboardTest, KeysRestartTheBlinkAndUndoWorks)
{
    open(QStringLiteral("ab"), 2);
    QTest::keyClicks(view->codeField(), QStringLiteral("cd"));
    EXPECT_EQ(controller->text(), QStringLiteral("abcd"));
    clock.advance(200); // the typing buffer's flush is an edit of its own
    clock.advance(250);
    // The caret must have faded by now, or the jump back to 1.0 after the next key would prove
    // nothing.
    ASSERT_LT(blink(), 0.6);
    key(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(blink(), 1.0);
    clock.advance(1000);
    key(Qt::Key_Z, Qt::ControlModifier);
    // Both typed letters go in a single undo, and the Left key pressed in between is not an undo
    // step.
    EXPECT_EQ(controller->text(), QStringLiteral("ab"));
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->text(), QStringLiteral("abcd"));
}

TEST(ScrivetShortcutLabelsTest, Labels)
{
    const ScrivetKeyActivator all{Qt::Key_Delete, true, true, true, true};
    // The two styles differ in order as well as in signs: the spelled form puts Shift before Alt,
    // the symbol form puts ⌥ before ⇧. The second argument picks the symbols.
    EXPECT_EQ(ScrivetShortcutLabels::formatShortcutActivator(all, false), QStringLiteral("Ctrl+Shift+Alt+Win+Del"));
    EXPECT_EQ(ScrivetShortcutLabels::formatShortcutActivator(all, true), QStringLiteral("⌃⌥⇧⌘⌦"));
    // The second argument of ctrl adds Shift, as the label shows.
    EXPECT_EQ(ScrivetShortcutLabels::formatShortcutActivator(ScrivetKeyActivator::ctrl(Qt::Key_F, true), true),
              QStringLiteral("⌃⇧F"));
    EXPECT_EQ(ScrivetShortcutLabels::formatPrimaryModifierShortcut(Qt::Key_X), QStringLiteral("Ctrl+X"));
    EXPECT_EQ(ScrivetShortcutLabels::shortcutKeyLabel(Qt::Key_Escape, true), QStringLiteral("esc"));
    EXPECT_EQ(ScrivetShortcutLabels::shortcutKeyLabel(Qt::Key_Return, false), QStringLiteral("Enter"));
    EXPECT_EQ(ScrivetShortcutLabels::shortcutKeyLabel(Qt::Key_Backspace, true), QStringLiteral("⌫"));
    EXPECT_EQ(ScrivetShortcutLabels::shortcutKeyLabel(Qt::Key_Up, false), QStringLiteral("↑"));
    EXPECT_EQ(ScrivetShortcutLabels::shortcutKeyLabel(Qt::Key_Space, true), QStringLiteral("Space"));
}

} // namespace
} // namespace orvane::test
