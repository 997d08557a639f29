/*
 * Drives a text field through real key events, focus changes and clipboard pastes, and checks what
 * reaches its controller, its editor and its signals. Most tests build a fixture, configure the
 * field, show the window and then press keys; the order matters because showing also sets the
 * focus and the caret. Pastes pass through an asynchronous interceptor that either handles them or
 * leaves them to the field, and a time-limited guard then drops a second delivery of the same
 * text. Tests that depend on paste timing or border animation install a fake clock first and
 * advance it by hand.
 */
#include "app/core/after_frame.h"
#include "app/core/guarded_zone.h"
#include "app/core/orvane_assert.h"
#include "app/core/spawn.h"
#include "app/ui/duplicate_paste_guard_formatter.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ui/ui_test_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Members are destroyed in reverse order: the controller goes first, then the window, which
// deletes the field as its child.
struct FieldFixture {
    QWidget window;
    OrvaneTextController controller;
    // Owned by the window once the layout has taken it in, so it is not deleted here.
    OrvaneTextField *field;

    // Leaves the window hidden, so a test can set up the field and attach signal spies before
    // anything has focus.
    explicit FieldFixture(const QString &text = QString())
        : controller(text)
    {
        auto *layout = new QVBoxLayout(&window);
        field = new OrvaneTextField(&controller);
        layout->addWidget(field);
        window.resize(360, 160);
    }
    // The window has to be active before the editor can really hold the focus. The caret goes to
    // the end of the text, so keys typed next append to it.
    void show()
    {
        showAndActivate(&window);
        field->editor()->setFocus();
        controller.setSelection(TextSelection::collapsed(int(controller.text().size())));
    }
    // Sends press and release straight to the editor, whichever widget has the focus.
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(field->editor(), Qt::Key(key), mods);
    }
};

// Finishes without suspending, so a test using it can check the outcome right after the key press.
QCoro::Task<bool> answer(bool value) { co_return value; }

} // namespace

TEST(TextFieldTest, EnterSubmitsAndShiftEnterBreaksTheLineInMultiLineFields)
{
    FieldFixture f(QStringLiteral("ab"));
    f.field->setMaxLines(std::nullopt);
    QSignalSpy submitted(f.field, &OrvaneTextField::submitted);
    QSignalSpy changed(f.field, &OrvaneTextField::changed);
    f.show();
    EXPECT_TRUE(f.field->submitsOnEnter());
    EXPECT_EQ(f.field->effectiveTextInputAction(), TextInputAction::Send);

    f.key(Qt::Key_Return);
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("ab"));
    EXPECT_EQ(f.controller.text(), QStringLiteral("ab"));

    f.key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(f.controller.text(), QStringLiteral("ab\n"));
    EXPECT_EQ(f.controller.selection(), TextSelection::collapsed(3));
    // How many signals one edit sends is left open; only the text carried by the last one is
    // fixed.
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last()[0].toString(), QStringLiteral("ab\n"));
    EXPECT_EQ(submitted.count(), 1);

    // Numpad Enter counts as Enter.
    f.key(Qt::Key_Enter);
    EXPECT_EQ(submitted.count(), 2);

    // Told not to submit on Enter, Enter is the editor's own line break.
    f.field->setSubmitOnEnter(false);
    EXPECT_EQ(f.field->effectiveTextInputAction(), TextInputAction::Newline);
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.controller.text(), QStringLiteral("ab\n\n"));
    EXPECT_EQ(submitted.count(), 2);

    // A given input action stays whatever the lines and submit rule are.
    f.field->setTextInputAction(TextInputAction::Done);
    EXPECT_EQ(f.field->effectiveTextInputAction(), TextInputAction::Done);
}

TEST(TextFieldTest, AnEmptyFieldIsAsTallAsItsHintAndShrinksOnceTyped)
{
    FieldFixture f;
    f.field->setMinLines(1).setMaxLines(15);
    f.show();
    FieldDecoration decoration;
    decoration.hintText = QStringLiteral("Ask anything");
    f.field->setDecoration(decoration);
    const int oneLine = f.field->sizeHint().height();
    // The second hint line makes the empty field taller. One typed character hides the hint and
    // brings the height back, although the decoration still holds both lines.
    decoration.hintText = QStringLiteral("Ask anything\n(@ or / for context)");
    f.field->setDecoration(decoration);
    EXPECT_GT(f.field->sizeHint().height(), oneLine);

    QTest::keyClicks(f.field->editor(), QStringLiteral("a"));
    EXPECT_EQ(f.field->sizeHint().height(), oneLine);
}

// A label resting in an empty field sits where the hint is drawn: the hint
// shows only while the label has floated up (focus), and always without one.
TEST(TextFieldTest, TheHintShowsOnlyOnceTheLabelHasFloatedUp)
{
    FieldFixture f;
    // Exists only to take the focus away from the field.
    auto *other = new QLineEdit(&f.window);
    f.window.layout()->addWidget(other);
    f.show();
    FieldDecoration decoration;
    decoration.labelText = QStringLiteral("Search domains");
    decoration.hintText = QStringLiteral("mysite or mysite.com");
    f.field->setDecoration(decoration);
    const int height = f.field->sizeHint().height();
    ASSERT_TRUE(f.field->editor()->hasFocus());
    EXPECT_EQ(f.field->editor()->placeholderText(), decoration.hintText);

    other->setFocus();
    EXPECT_EQ(f.field->editor()->placeholderText(), QString());
    // The hint is gone but the height is the one measured with focus, so the layout does not jump
    // when the focus moves.
    EXPECT_EQ(f.field->sizeHint().height(), height);
    f.field->editor()->setFocus();
    EXPECT_EQ(f.field->editor()->placeholderText(), decoration.hintText);

    decoration.labelText.reset();
    f.field->setDecoration(decoration);
    other->setFocus();
    EXPECT_EQ(f.field->editor()->placeholderText(), decoration.hintText);
}

TEST(TextFieldTest, SingleLineFieldLeavesEnterToTheEditorWhichSubmits)
{
    FieldFixture f(QStringLiteral("name"));
    QSignalSpy submitted(f.field, &OrvaneTextField::submitted);
    f.show();
    EXPECT_FALSE(f.field->isMultiline());
    EXPECT_EQ(f.field->effectiveTextInputAction(), TextInputAction::None);
    // With one line there is no break to insert, so Shift+Enter submits just as Enter does.
    f.key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_EQ(f.controller.text(), QStringLiteral("name"));
    f.field->editor()->setFocus();
    f.key(Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 2);
    EXPECT_EQ(f.controller.text(), QStringLiteral("name"));
}

TEST(TextFieldTest, ReadOnlyFieldSelectsAllButNeverEdits)
{
    FieldFixture f(QStringLiteral("line one\nline two"));
    f.field->setMaxLines(std::nullopt).setReadOnly(true);
    QSignalSpy changed(f.field, &OrvaneTextField::changed);
    f.show();
    f.key(Qt::Key_Return, Qt::ShiftModifier);
    f.key(Qt::Key_X);
    EXPECT_EQ(f.controller.text(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(changed.count(), 0);

    f.key(Qt::Key_A, Qt::ControlModifier);
    // 8 + 1 + 8 characters: the line break counts as one. Qt returns it as a paragraph separator
    // in selectedText(), which is also one character, so both lengths are 17.
    EXPECT_EQ(f.controller.selection(), (TextSelection{0, 17}));
    EXPECT_EQ(f.field->editor()->textCursor().selectedText().size(), 17);
    // Shift held is not select-all.
    f.controller.setSelection(TextSelection::collapsed(2));
    f.key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.controller.selection(), TextSelection::collapsed(2));
}

TEST(TextFieldTest, OnlyThePasteKeysStartAnInterceptedPaste)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int expectedCalls;
    };
    // The modifiers must match exactly: adding Shift or Alt to Ctrl+V, or Ctrl to Shift+Insert, no
    // longer counts as a paste key.
    const Case cases[] = {
        {Qt::Key_V, Qt::ControlModifier, 1},
        {Qt::Key_V, Qt::MetaModifier, 1},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, 0},
        {Qt::Key_Insert, Qt::ShiftModifier, 1},
        {Qt::Key_Insert, Qt::ShiftModifier | Qt::ControlModifier, 0},
    };
    // Text that no fixture contains, so finding it in a field proves that the clipboard was
    // pasted.
    QGuiApplication::clipboard()->setText(QStringLiteral("zzz"));
    for (const Case &c : cases) {
        FieldFixture f(QStringLiteral("x"));
        int calls = 0;
        // Not a coroutine itself: it counts as soon as it is called and returns the task of
        // answer(). True means the paste has been dealt with, so the field inserts nothing.
        f.field->setOnPasteIntercept([&calls]() -> QCoro::Task<bool> {
            ++calls;
            return answer(true);
        });
        f.show();
        f.key(c.key, c.mods);
        EXPECT_EQ(calls, c.expectedCalls) << c.key << " " << int(c.mods);
        // No key of the table pastes the clipboard behind the interceptor's back.
        EXPECT_FALSE(f.controller.text().contains(QStringLiteral("zzz"))) << c.key << " " << int(c.mods);
    }
}

TEST(TextFieldTest, RepeatedPasteWithinTheWindowIsDropped)
{
    FakeClock clock;
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    FieldFixture f(QStringLiteral("x"));
    // False hands the paste back to the field, which inserts the clipboard text itself and arms
    // the guard against a repeat.
    f.field->setOnPasteIntercept([] { return answer(false); });
    QSignalSpy changed(f.field, &OrvaneTextField::changed);
    f.show();

    f.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.controller.text(), QStringLiteral("xabc"));
    EXPECT_EQ(f.controller.selection(), TextSelection::collapsed(4));
    ASSERT_EQ(changed.count(), 1);

    // The same paste delivered again by the editor itself.
    clock.advance(799);
    // Goes to the editor directly, past the key handling and the interceptor, so only the guard
    // can stop it.
    f.field->editor()->insertPlainText(QStringLiteral("abc"));
    EXPECT_EQ(f.controller.text(), QStringLiteral("xabc"));
    EXPECT_EQ(f.field->editor()->toPlainText(), QStringLiteral("xabc"));

    // Now 801 ms after the paste. That the text goes in also shows that the repeat dropped at 799
    // ms did not restart the window.
    clock.advance(2);
    f.field->editor()->insertPlainText(QStringLiteral("abc"));
    EXPECT_EQ(f.controller.text(), QStringLiteral("xabcabc"));
}

TEST(TextFieldTest, InterceptorThatHandlesThePasteLeavesTextAndGuardAlone)
{
    FakeClock clock;
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    FieldFixture f(QStringLiteral("x"));
    f.field->setOnPasteIntercept([] { return answer(true); });
    f.show();
    f.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.controller.text(), QStringLiteral("x"));
    EXPECT_FALSE(f.field->isPasteInFlight());
    // Nothing was armed: a real paste of the same text goes through.
    f.field->editor()->insertPlainText(QStringLiteral("abc"));
    // An armed guard would have dropped this one: "xabc" to "xabcabc" is the pattern of a repeated
    // paste.
    f.field->editor()->insertPlainText(QStringLiteral("abc"));
    EXPECT_EQ(f.controller.text(), QStringLiteral("xabcabc"));
}

TEST(TextFieldTest, OnePasteAtATimeAndFailuresReleaseTheFlag)
{
    FakeClock clock;
    QGuiApplication::clipboard()->setText(QStringLiteral("q"));
    FieldFixture f(QStringLiteral(""));
    int calls = 0;
    bool fail = false;
    // Reads the flag after the delay, so its value when the wait ends decides the outcome. Both
    // locals are captured by reference and must outlive any paste still waiting.
    f.field->setOnPasteIntercept([&]() -> QCoro::Task<bool> {
        ++calls;
        co_await Clock::delay(100);
        if (fail)
            throw std::runtime_error("clipboard locked");
        co_return false;
    });
    f.show();
    f.key(Qt::Key_V, Qt::ControlModifier);
    // Pressed while the first paste waits, this one is dropped, not queued: the interceptor runs
    // once and a single "q" arrives.
    f.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(f.field->isPasteInFlight());
    clock.advance(100);
    EXPECT_EQ(f.controller.text(), QStringLiteral("q"));
    EXPECT_FALSE(f.field->isPasteInFlight());

    QString reported;
    // The handler is global and captures a local, so it is reset before the test goes on. The
    // exception arrives here with the label of the paste; it does not escape from the key press or
    // the clock.
    GuardedZone::setHandler([&](std::exception_ptr, const QString &label) { reported = label; });
    fail = true;
    f.key(Qt::Key_V, Qt::ControlModifier);
    clock.advance(100);
    GuardedZone::resetHandler();
    EXPECT_EQ(reported, QStringLiteral("OrvaneTextField.paste"));
    EXPECT_FALSE(f.field->isPasteInFlight());
    fail = false;
    // The third call is the proof that the failure released the flag; otherwise this key would be
    // ignored like the second one above.
    f.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(calls, 3);
    clock.advance(100);
    EXPECT_FALSE(f.field->isPasteInFlight());
}

TEST(TextFieldTest, PasteWithoutSelectionGoesToTheEnd)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("line\nbreak"));
    FieldFixture f(QStringLiteral("ab"));
    f.field->setOnPasteIntercept([] { return answer(false); });
    f.show();
    f.controller.setText(QStringLiteral("ab")); // selection now invalid
    spawn(f.field->interceptedPaste());
    // A one-line field drops the line break of what it pastes.
    EXPECT_EQ(f.controller.text(), QStringLiteral("ablinebreak"));
    // 2 characters plus the 9 of "linebreak": the caret ends up behind the pasted text.
    EXPECT_EQ(f.controller.selection(), TextSelection::collapsed(11));
}

TEST(DuplicatePasteGuardTest, RulesOfTheGuard)
{
    FakeClock clock;
    // Builds an editing value with the caret at the end of the text, as it stands after typing or
    // pasting.
    auto v = [](const QString &t) { return TextEditingValue{t, TextSelection::collapsed(int(t.size())), {}}; };
    DuplicatePasteGuardFormatter guard;
    EXPECT_EQ(guard.format(v("x"), v("xabc")).text, QStringLiteral("xabc")); // not armed
    // An empty paste has nothing to repeat, so it does not arm the guard.
    guard.arm(QStringLiteral("x"), QString());
    EXPECT_FALSE(guard.isArmed());

    guard.arm(QStringLiteral("x"), QStringLiteral("abc"));
    EXPECT_EQ(guard.format(v("xabc"), v("xabcabc")).text, QStringLiteral("xabc"));     // base + pasted twice
    // The base here is "yy", not the armed "x", so the first rule cannot match; the doubled "abc"
    // at the end is enough.
    EXPECT_EQ(guard.format(v("yyabc"), v("yyabcabc")).text, QStringLiteral("yyabc"));  // tail repeated
    EXPECT_EQ(guard.format(v("xabc"), v("xabcd")).text, QStringLiteral("xabcd"));      // other edits pass
    // Neither dropping a repeat nor letting another edit through uses up the guard; the window's
    // end does.
    EXPECT_TRUE(guard.isArmed());
    clock.advance(801);
    EXPECT_EQ(guard.format(v("xabc"), v("xabcabc")).text, QStringLiteral("xabcabc"));
    EXPECT_FALSE(guard.isArmed());
}

TEST(TextFieldTest, DecorationLooksFollowTheStates)
{
    FieldFixture f;
    f.field->setDecoration(ThemeHelper::orvaneDialogFieldDecoration({.hintText = QStringLiteral("Project name")}));
    f.show();
    EXPECT_TRUE(f.field->states().testFlag(WidgetState::Focused));
    // The colour is in ARGB order: alpha 0x99 is 153 of 255, or 60 %. The error below keeps the
    // same red, green and blue at full alpha, even though the field is still focused.
    EXPECT_EQ(f.field->decoration().sideFor(f.field->states())->color.rgba(), 0x99F26623u);
    renderIfAsked(&f.window, QStringLiteral("text_field_focused_hint"));
    f.field->setDecoration(ThemeHelper::orvaneDialogFieldDecoration(
        {.labelText = QStringLiteral("Name"), .errorText = QStringLiteral("Name is required")}));
    EXPECT_EQ(f.field->decoration().sideFor(f.field->states())->color.rgba(), 0xFFF26623u);
    renderIfAsked(&f.window, QStringLiteral("text_field_error"));
    f.field->setEnabled(false);
    EXPECT_TRUE(f.field->states().testFlag(WidgetState::Disabled));
}

TEST(TextFieldTest, AnAnimatedOutlineEasesBetweenStatesAndAPlainOneSwitches)
{
    FakeClock clock;
    FieldFixture f;
    FieldDecoration d;
    // Chosen from the current states each time, so a focus change alone gives the outline a new
    // target.
    d.borderSide = [](WidgetStates st) {
        if (st.testFlag(WidgetState::Focused))
            return BorderSide{QColor::fromRgba(0xFFFFFFFF), 1.5};
        return BorderSide{QColor::fromRgba(0xFF000000), 1.0};
    };
    d.borderAnimationMs = 150;
    f.field->setDecoration(d);
    EXPECT_EQ(f.field->shownBorder()->width, 1.0) << "a new look starts settled";
    f.show();
    ASSERT_TRUE(f.field->states().testFlag(WidgetState::Focused));
    EXPECT_EQ(f.field->shownBorder()->width, 1.0) << "focus eases in, it does not jump";
    clock.advance(75);
    // A copy, since the clock moves on below. Only bounds are checked at half time, which leaves
    // the easing curve free to change.
    const BorderSide halfway = *f.field->shownBorder();
    EXPECT_GT(halfway.width, 1.0);
    EXPECT_LT(halfway.width, 1.5);
    EXPECT_GT(qRed(halfway.color.rgba()), 0);
    EXPECT_LT(qRed(halfway.color.rgba()), 255);
    clock.advance(75);
    EXPECT_EQ(*f.field->shownBorder(), (BorderSide{QColor::fromRgba(0xFFFFFFFF), 1.5}));

    // Losing the focus half-way back and regaining it starts from what shows.
    f.field->editor()->clearFocus();
    clock.advance(75);
    const double back = f.field->shownBorder()->width;
    f.field->editor()->setFocus();
    // No time has passed since the last reading, so a restart from either end of the animation
    // would show up as a jump.
    EXPECT_DOUBLE_EQ(f.field->shownBorder()->width, back);
    clock.advance(150);
    EXPECT_EQ(f.field->shownBorder()->width, 1.5);

    d.borderAnimationMs = 0;
    f.field->setDecoration(d);
    f.field->editor()->clearFocus();
    EXPECT_EQ(f.field->shownBorder()->width, 1.0) << "without a duration the outline switches at once";
}

TEST(TextFieldTest, LabelledFieldOutlivingItsControllerReportsAndStillPaints)
{
    // Held by pointer so that it can be destroyed while the field still exists.
    auto controller = std::make_unique<OrvaneTextController>(QStringLiteral("typed"));
    OrvaneTextField field(controller.get());
    field.setDecoration(ThemeHelper::orvaneDialogFieldDecoration({.labelText = QStringLiteral("Name")}));
    field.resize(320, 80);
    controller.reset();

    // The assertion is meant to fail while painting. With throwing off it is logged, and painting
    // can run to its end.
    setAssertThrows(false);
    LogCapture logs;
    // grab() renders the widget into a pixmap without showing it, which runs the painting code
    // with the controller gone.
    const QImage painted = field.grab().toImage();
    // Restored before the checks, because the setting would otherwise carry over into later tests.
    setAssertThrows(true);
    EXPECT_FALSE(painted.isNull());
    EXPECT_EQ(logs.count(QStringLiteral("Assertion failed: controller != nullptr")), 1)
        << logs.lines().join(QLatin1Char('\n')).toStdString();
}
