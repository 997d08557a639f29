/*
 * Checks text input from both sides: Qt events sent to a bare widget pass through the connection
 * to the controller, and some tests hand the controller deltas or whole values directly. The
 * connection keeps a copy of the text near the caret, which tests compare with what the controller
 * would send. A test calls open before it sends input, because that gives both sides the same
 * starting text and caret. Composed text is held apart from the document until it is committed, so
 * in the meantime the document is unchanged or lacks just the selection being replaced.
 */
#include "scrivet/input/widget_text_input_connection.h"
#include "tests/scrivet/controller_harness.h"

#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWidget>

using namespace orvane;

namespace {

// The editor on a bare widget, as the view will host it: the widget
// receives Qt's input-method and key events, the connection turns them into
// deltas for the controller.
class TextInputTest : public test::ControllerHarness {
protected:
    void SetUp() override
    {
        ControllerHarness::SetUp();
        host = std::make_unique<QWidget>();
        connection = std::make_shared<WidgetTextInputConnection>(host.get(), controller.get());
        // A fixed rectangle, so that the cursor rectangle query can be checked by exact value.
        connection->setCursorRectProvider([] { return QRectF(10, 20, 2, 16); });
        controller->setInputConnection(connection);
    }
    void TearDown() override
    {
        // The connection was built with plain pointers to the widget and the controller, so it is
        // detached and released before either of them is destroyed. The host may already be empty
        // here, as one test destroys it itself.
        controller->setInputConnection(nullptr);
        connection.reset();
        host.reset();
        ControllerHarness::TearDown();
    }

    void open(const QString &text, qint64 caret)
    {
        setDocument(text, caret);
        // Gives the connection the text around the caret, so that positions in the events that
        // follow count from the same text on both sides.
        connection->setEditingState(controller->_buildCurrentImeEditingValue());
    }
    // A negative cursor puts the caret after the composed text. Each call passes the whole
    // composition so far, not just the new letters.
    void preedit(const QString &text, int cursor = -1)
    {
        QList<QInputMethodEvent::Attribute> attrs;
        attrs.append({QInputMethodEvent::Cursor, cursor < 0 ? int(text.size()) : cursor, 1, QVariant()});
        QInputMethodEvent event(text, attrs);
        QCoreApplication::sendEvent(host.get(), &event);
    }
    // The event has no preedit text, so it ends a running composition as it commits.
    void commit(const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(host.get(), &event);
    }
    // The typed character is taken from text; code may be 0 for a character that has no key of its
    // own.
    void key(int code, const QString &text)
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(host.get(), &event);
    }

    std::unique_ptr<QWidget> host;
    std::shared_ptr<WidgetTextInputConnection> connection;
};

} // namespace

TEST_F(TextInputTest, TypingInAHugeDocumentSendsAboutFiveLines)
{
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines << QStringLiteral("line %1 of the document").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));
    controller->setText(text);
    // Four characters into the line, right after the word "line", so a typed x gives "linex".
    const qint64 caret = controller->getLineStartOffset(50000) + 4;
    open(text, caret);
    const ImeEditingValue sent = connection->lastSentValue();
    // Four breaks mean five lines: the caret's line and four around it. At 26 characters a line
    // plus the breaks that is 134, well under 200 although the document has 100000 lines.
    EXPECT_EQ(sent.text.count(QLatin1Char('\n')), 4);
    EXPECT_LT(sent.text.size(), 200);
    key(Qt::Key_X, QStringLiteral("x"));
    // The platform's copy and the editor's projection stay the same five lines.
    const ImeEditingValue platform = connection->platformValue();
    EXPECT_TRUE(platform.text.contains(QStringLiteral("linex 50000 of")));
    EXPECT_EQ(platform.text, controller->_buildCurrentImeEditingValue().text);
    EXPECT_EQ(platform.text.count(QLatin1Char('\n')), 4);
    EXPECT_EQ(controller->getLineText(50000), QStringLiteral("linex 50000 of the document"));
}

TEST_F(TextInputTest, ALongLineIsSentAsA4096CharacterSlice)
{
    const QString line = QString(10000, QLatin1Char('a'));
    open(line, 5000);
    // The slice is centred on the caret, so it starts at 5000 - 2048 = 2952. For a caret at 100
    // the same sum would be negative, so the start stays at 0 and the caret keeps its own
    // position.
    const ImeEditingValue value = controller->_buildCurrentImeEditingValue();
    EXPECT_EQ(value.text.size(), 4096);
    EXPECT_EQ(value.selection, EditorSelection::collapsed(2048));
    // Near the start the slice begins at 0 and still holds the caret.
    open(line, 100);
    EXPECT_EQ(controller->_buildCurrentImeEditingValue().selection, EditorSelection::collapsed(100));
}

TEST_F(TextInputTest, EchoOfTheSentSelectionIsIgnored)
{
    open(QStringLiteral("abcdef"), 2);
    // Saved before the caret moves, because lastSentValue() is read again later and the last delta
    // has to carry caret 2 whatever it returns by then.
    const EditorSelection sent = connection->lastSentValue().selection;
    // Move the caret behind the platform's back; the platform then echoes
    // the selection it was last sent, which must not move it back.
    controller->setSelectionSilently(EditorSelection::collapsed(5));
    TextEditingDelta echo;
    echo.kind = TextEditingDelta::Kind::NonTextUpdate;
    echo.oldText = QStringLiteral("abcdef");
    echo.selection = connection->lastSentValue().selection;
    controller->updateEditingValueWithDeltas({echo});
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(5));
    // A real move from the platform is taken.
    echo.selection = sent;
    controller->updateEditingValueWithDeltas({echo});
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(2));
}

TEST_F(TextInputTest, SelectionAttributeOfTheInputMethodMovesTheCaret)
{
    open(QStringLiteral("abcdef"), 0);
    QList<QInputMethodEvent::Attribute> attrs;
    // The attribute takes a start and a length, not an end: 1 and 3 select from 1 to 4.
    attrs.append({QInputMethodEvent::Selection, 1, 3, QVariant()});
    QInputMethodEvent event(QString(), attrs);
    QCoreApplication::sendEvent(host.get(), &event);
    EXPECT_EQ(controller->selection(), EditorSelection(1, 4));
}

TEST_F(TextInputTest, CompositionOverASelectedWordIsOneUndoStep)
{
    open(QStringLiteral("hello world"), 0);
    controller->setSelectionSilently(EditorSelection(6, 11));
    // The first composed letter takes the selected word out of the document at once, while the
    // letter itself is held in the composition at offset 6.
    preedit(QStringLiteral("w"));
    ASSERT_TRUE(controller->imeComposition().has_value());
    EXPECT_EQ(controller->text(), QStringLiteral("hello "));
    preedit(QStringLiteral("wo"));
    EXPECT_EQ(controller->imeComposition()->text, QStringLiteral("wo"));
    EXPECT_EQ(controller->imeComposition()->startOffset, 6);
    // The caret ends at 6 + 2 = 8. Taking out "world" and putting in "WO" form one step, so a
    // single undo brings the word back.
    commit(QStringLiteral("WO"));
    EXPECT_FALSE(controller->imeComposition().has_value());
    EXPECT_EQ(controller->text(), QStringLiteral("hello WO"));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(8));
    ASSERT_EQ(undo.undoStack().size(), 1);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("hello world"));
}

TEST_F(TextInputTest, StaleCopyOfAReplacedSelectionIsIgnoredUntilTheCompositionEnds)
{
    open(QStringLiteral("foo bar"), 0);
    controller->setSelectionSilently(EditorSelection(4, 7));
    // This platform keeps the selected word and composes after it.
    TextEditingDelta d;
    d.kind = TextEditingDelta::Kind::Insertion;
    d.oldText = QStringLiteral("foo bar");
    // The platform counts from its own text, where "bar" is still present, so it inserts at 7. The
    // controller has removed "bar" and has to hold the composition at 4 instead.
    d.insertionOffset = 7;
    d.text = QStringLiteral("x");
    d.selection = EditorSelection::collapsed(8);
    d.composing = EditorRange(7, 8);
    controller->updateEditingValueWithDeltas({d});
    EXPECT_EQ(controller->text(), QStringLiteral("foo "));
    EXPECT_EQ(controller->imeComposition()->startOffset, 4);
    // The later deltas are copies with some fields changed. Their old text still contains "bar",
    // and this must not bring the word back into the document.
    TextEditingDelta next = d;
    next.oldText = QStringLiteral("foo barx");
    next.kind = TextEditingDelta::Kind::Replacement;
    next.range = EditorRange(7, 8);
    next.text = QStringLiteral("xy");
    next.selection = EditorSelection::collapsed(9);
    next.composing = EditorRange(7, 9);
    controller->updateEditingValueWithDeltas({next});
    EXPECT_EQ(controller->text(), QStringLiteral("foo "));
    TextEditingDelta done = next;
    done.oldText = QStringLiteral("foo barxy");
    done.range = EditorRange(7, 9);
    done.text = QStringLiteral("XY");
    // An empty composing range ends the composition. "XY" then enters the document at 4, and one
    // undo restores the replaced word too.
    done.composing = EditorRange();
    controller->updateEditingValueWithDeltas({done});
    EXPECT_EQ(controller->text(), QStringLiteral("foo XY"));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("foo bar"));
}

TEST_F(TextInputTest, PinyinSeparatorsCommitAsTyped)
{
    open(QStringLiteral("ab"), 2);
    // The input method adds its own separators as the syllables grow.
    for (const char *step : {"n", "ni", "ni'h", "ni'ha", "ni'hao"})
        preedit(QString::fromUtf8(step));
    // The separator inside "ni'hao" came along with further letters and is left out of the shown
    // text. Below, the last apostrophe is the only character added, and it stays.
    EXPECT_EQ(controller->imeComposition()->displayText, QStringLiteral("nihao"));
    // A separator the user types is kept.
    preedit(QStringLiteral("ni'hao'"));
    EXPECT_EQ(controller->imeComposition()->displayText, QStringLiteral("nihao'"));
    preedit(QStringLiteral("ni'hao"));
    EXPECT_EQ(controller->imeComposition()->displayText, QStringLiteral("nihao"));
    // Moving the caret commits what is shown, where it stands.
    controller->setSelection(EditorSelection::collapsed(0));
    // The composition began at 2, so "nihao" lands after "ab" although the new selection is at 0.
    EXPECT_EQ(controller->text(), QStringLiteral("abnihao"));
    EXPECT_FALSE(controller->imeComposition().has_value());
}

TEST_F(TextInputTest, SelectionMoveCommitsInPlaceAndShiftsASelectionAfterIt)
{
    open(QStringLiteral("abc def"), 3);
    bool reset = false;
    controller->setImeResetCallback([&] { reset = true; });
    preedit(QStringLiteral("XY"));
    EXPECT_EQ(controller->text(), QStringLiteral("abc def"));
    // In the text without "XY", 4 to 6 covers "de". The commit puts two characters in front of it,
    // so the selection becomes 6 to 8 and still covers "de".
    controller->setSelection(EditorSelection(4, 6));
    EXPECT_EQ(controller->text(), QStringLiteral("abcXY def"));
    EXPECT_EQ(controller->selection(), EditorSelection(6, 8));
    EXPECT_TRUE(reset);
    EXPECT_TRUE(controller->compositionChanged);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("abc def"));
}

TEST_F(TextInputTest, ClosingTheConnectionDropsTheComposition)
{
    open(QStringLiteral("abc"), 3);
    preedit(QStringLiteral("zz"));
    ASSERT_TRUE(controller->imeComposition().has_value());
    // Only the widget is destroyed; the fixture still holds the connection. The composition has to
    // be dropped without a commit, and the controller has to let go of the connection.
    host.reset(); // the platform side goes away
    EXPECT_FALSE(controller->imeComposition().has_value());
    EXPECT_EQ(controller->inputConnection(), nullptr);
    EXPECT_EQ(controller->text(), QStringLiteral("abc"));
    // The undo group is closed: a later edit is a step of its own.
    controller->replaceRange(0, 0, QStringLiteral("\n"));
    // The one step is the line break, so the dropped "zz" left nothing on the undo stack.
    ASSERT_EQ(undo.undoStack().size(), 1);
    EXPECT_EQ(undo.undoStack().back()->kind(), EditOperation::Kind::Insert);
}

TEST_F(TextInputTest, AstralCharacterMovesPlatformPositionsByTwoAndDocumentByOne)
{
    open(QStringLiteral("ab"), 1);
    // The character takes two UTF-16 units on the platform side but counts as one in the document:
    // from 1, the platform caret goes to 3 and the document caret to 2. The c typed later adds one
    // to each, giving 4 and 3.
    key(0, QStringLiteral("\U0001F600"));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(2));
    EXPECT_EQ(controller->text(), QStringLiteral("a\U0001F600b"));
    EXPECT_EQ(connection->platformValue().selection, EditorSelection::collapsed(3));
    // After the sync both sides agree.
    controller->_syncToConnection();
    EXPECT_EQ(connection->lastSentValue().selection, EditorSelection::collapsed(3));
    EXPECT_EQ(connection->lastSentValue().text, QStringLiteral("a\U0001F600b"));
    // Typing after it goes to the right place on both sides.
    key(Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(controller->text(), QStringLiteral("a\U0001F600cb"));
    EXPECT_EQ(connection->platformValue().selection, EditorSelection::collapsed(4));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(3));
}

TEST_F(TextInputTest, LettersSetActiveEditingAndABlankClearsIt)
{
    open(QStringLiteral("x"), 1);
    type(QStringLiteral("a"));
    EXPECT_TRUE(controller->isActiveEditing());
    type(QStringLiteral(" "));
    EXPECT_FALSE(controller->isActiveEditing());
}

TEST_F(TextInputTest, DelayedSyncWaitsExactly50Ms)
{
    open(QStringLiteral("abc"), 0);
    // States may already have been sent by open, so the test compares with this count and not with
    // zero.
    const int before = connection->sentStateCount();
    controller->_scheduleSyncToConnection();
    clock.advance(49);
    EXPECT_EQ(connection->sentStateCount(), before);
    clock.advance(1);
    EXPECT_EQ(connection->sentStateCount(), before + 1);
}

TEST_F(TextInputTest, InputMethodQueriesAnswerFromThePlatformValue)
{
    open(QStringLiteral("one\ntwo\nthree"), 4);
    // No sync is requested by hand before the query, so the answers have to show this selection
    // already. All three lines fit in the text that is sent, so platform and document offsets are
    // equal here.
    controller->setSelectionSilently(EditorSelection(4, 7));
    QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImAnchorPosition |
                                 Qt::ImCurrentSelection | Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(host.get(), &query);
    EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 7);
    EXPECT_EQ(query.value(Qt::ImAnchorPosition).toInt(), 4);
    EXPECT_EQ(query.value(Qt::ImCurrentSelection).toString(), QStringLiteral("two"));
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRectF(), QRectF(10, 20, 2, 16));
}

TEST_F(TextInputTest, EnterKeyAndPlainKeysTypeWhileShortcutsPassThrough)
{
    open(QStringLiteral("{}"), 1);
    // The key carries a carriage return, but the document gets line feeds. Between braces, Return
    // opens an indented line and puts the closing brace on a line of its own: two breaks and a
    // tab.
    key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(controller->text(), QStringLiteral("{\n\t\n}"));
    // The event carries the text "a" although Control is held, so the text alone does not decide
    // whether a key types.
    QKeyEvent shortcut(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(host.get(), &shortcut);
    EXPECT_EQ(controller->text(), QStringLiteral("{\n\t\n}"));
}

TEST_F(TextInputTest, WholeValuesFromThePlatform)
{
    open(QStringLiteral("abc"), 3);
    // The platform hands over its whole new text and caret instead of a delta; the X at 2 leaves
    // the caret at 3.
    controller->updateEditingValue({QStringLiteral("abXc"), EditorSelection::collapsed(3), EditorRange()});
    EXPECT_EQ(controller->text(), QStringLiteral("abXc"));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(3));
    // From here on a whole value and a typed letter both have to leave the text as it is.
    controller->readOnly = true;
    controller->updateEditingValue({QStringLiteral("nothing"), EditorSelection::collapsed(0), EditorRange()});
    type(QStringLiteral("q"));
    EXPECT_EQ(controller->text(), QStringLiteral("abXc"));
}
