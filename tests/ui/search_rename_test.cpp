/*
 * Tests the search field and the inline rename field through key, mouse and focus events in a
 * shown, active window. The search tests type, or set text through the controller, and watch the
 * clear button, the hint and the emitted signals in the plain and window-bar forms. The rename
 * tests log the submit and cancel callbacks in one list, which shows that a rename gives at most
 * one answer, and none before its first frame has armed the field or when the field is deleted.
 */
#include "app/core/after_frame.h"
#include "app/platform/orvane_window_bar.h"
#include "app/ui/orvane_inline_rename_field.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"
#include "tests/ui/ui_test_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

struct SearchFixture {
    QWidget window;
    OrvaneTextController controller;
    OrvaneSearchTextField *field;

    explicit SearchFixture(bool inWindowBar)
    {
        auto *layout = new QVBoxLayout(&window);
        field = new OrvaneSearchTextField(&controller, QStringLiteral("Search projects…"));
        // Nothing is passed to the field to pick its variant; the wrapper around it makes the
        // difference. The cast gives both arms of the conditional a common type.
        layout->addWidget(inWindowBar ? static_cast<QWidget *>(new OrvaneWindowBarStyle(field)) : field);
        // The stretch takes up the spare height, so the field keeps its own 28 or 34 px.
        layout->addStretch(1);
        window.resize(360, 120);
        // Activation comes before setFocus, since a widget holds the keyboard focus only in an
        // active window.
        showAndActivate(&window);
        field->editorWidget()->setFocus();
    }
};

struct RenameFixture {
    QWidget window;
    QPushButton *elsewhere;
    OrvaneInlineRenameField *field;
    // Both callbacks append here, so the list records which answer came, in what order and how
    // often.
    QStringList calls;

    explicit RenameFixture(const QString &initial, const QList<TextInputFormatter> &formatters = {})
    {
        auto *layout = new QVBoxLayout(&window);
        field = new OrvaneInlineRenameField(
            initial, TextStyleSpec{}, [this](const QString &text) { calls << QStringLiteral("submit:") + text; },
            [this] { calls << QStringLiteral("cancel"); }, true, formatters);
        elsewhere = new QPushButton(QStringLiteral("Other"));
        layout->addWidget(field);
        layout->addWidget(elsewhere);
        window.resize(300, 120);
    }
    // Call this before acting on the field: it arms only when the pump runs its first after-frame
    // work, and until then the end of a rename is not reported.
    void showAndArm()
    {
        showAndActivate(&window);
        AfterFrame::pump();
    }
    QPlainTextEdit *editor() const { return field->field()->editor(); }
};

} // namespace

TEST(SearchTextFieldTest, ClearButtonFollowsTheTextAndClearReportsEmptyText)
{
    for (bool inBar : {false, true}) {
        SCOPED_TRACE(inBar);
        SearchFixture f(inBar);
        EXPECT_EQ(f.field->isWindowBarVariant(), inBar);
        EXPECT_EQ(f.field->height(), inBar ? 28 : 34);
        QSignalSpy changed(f.field, &OrvaneSearchTextField::changed);
        // The button exists only while there is text, so it is looked up again after each change
        // instead of reusing an earlier pointer.
        EXPECT_EQ(f.field->clearButton(), nullptr);

        QTest::keyClicks(f.field->editorWidget(), QStringLiteral("a"));
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][0].toString(), QStringLiteral("a"));
        QWidget *clear = f.field->clearButton();
        ASSERT_NE(clear, nullptr);
        EXPECT_EQ(clear->size(), inBar ? QSize(24, 28) : QSize(28, 34));
        // Drawn whole inside the box, level with the text.
        const QRect inField(clear->mapTo(f.field, QPoint(0, 0)), clear->size());
        EXPECT_TRUE(f.field->rect().contains(inField))
            << inField.y() << "+" << inField.height() << " in a field of " << f.field->height();
        // Button and field are equally tall, 34 px or 28 px in the bar, so the button fits only at
        // a top offset of 0. Shifted down by 1 px in the plain field, its centre would be at 17
        // instead of 16.
        EXPECT_EQ(inField.center().y(), f.field->rect().center().y());

        QTest::mouseClick(clear, Qt::LeftButton);
        EXPECT_EQ(f.controller.text(), QString());
        EXPECT_EQ(f.field->clearButton(), nullptr);
        // In the bar the controller listener reports the clear as well.
        ASSERT_EQ(changed.count(), inBar ? 3 : 2);
        // Typing gave one signal, and the click adds one in the plain field or two in the bar; the
        // last one must carry the empty text.
        EXPECT_EQ(changed.last()[0].toString(), QString());
    }
}

TEST(SearchTextFieldTest, WindowBarVariantShowsItsHintOnlyWhileEmptyAndSubmitsOnEnter)
{
    SearchFixture f(true);
    QSignalSpy submitted(f.field, &OrvaneSearchTextField::submitted);
    ASSERT_NE(f.field->windowBarHint(), nullptr);
    EXPECT_TRUE(f.field->windowBarHint()->isVisible());
    EXPECT_EQ(f.field->windowBarHint()->text(), QStringLiteral("Search projects…"));

    // A change made by code is seen too.
    f.controller.setText(QStringLiteral("<b>shop</b>"));
    EXPECT_FALSE(f.field->windowBarHint()->isVisible());
    // The tags must reach the editor and the submitted signal as plain characters, neither
    // stripped nor interpreted.
    EXPECT_EQ(qobject_cast<QLineEdit *>(f.field->editorWidget())->text(), QStringLiteral("<b>shop</b>"));
    QTest::keyClick(f.field->editorWidget(), Qt::Key_Return);
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("<b>shop</b>"));

    f.controller.clear();
    EXPECT_TRUE(f.field->windowBarHint()->isVisible());
}

TEST(SearchTextFieldTest, HoverChangesTheLookAndPopupFieldIsRaisedAndFocused)
{
    SearchFixture f(false);
    // Kept as a copy, so the resting colour is still there to compare after hovering has changed
    // the decoration.
    const QColor resting = f.field->textField()->decoration().fillColor;
    sendEnter(f.field->textField()->parentWidget());
    EXPECT_TRUE(f.field->isHovered());
    EXPECT_NE(f.field->textField()->decoration().fillColor, resting);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    OrvaneTextController controller;
    auto *popup = new PopupSearchField(&controller, QStringLiteral("Search models"));
    layout->addWidget(popup);
    showAndActivate(&window);
    // There is no setFocus call here, unlike in the fixture: the popup field takes the focus by
    // itself.
    EXPECT_TRUE(popup->editorWidget()->hasFocus());
    EXPECT_EQ(popup->textField()->decoration().fillColor,
              ThemeHelper::orvaneSearchFieldFillColor(false, true));
}

TEST(InlineRenameFieldTest, WaysOfEndingARename)
{
    struct Case {
        const char *name;
        std::function<void(RenameFixture &)> act;
        QStringList expected;
    };
    const Case cases[] = {
        {"enter commits the typed text",
         [](RenameFixture &f) {
             // Everything is selected, so typing replaces the name.
             QTest::keyClicks(f.editor(), QStringLiteral("New"));
             QTest::keyClick(f.editor(), Qt::Key_Return);
         },
         {QStringLiteral("submit:New")}},
        {"a click elsewhere commits",
         [](RenameFixture &f) { QTest::mouseClick(f.elsewhere, Qt::LeftButton); },
         {QStringLiteral("submit:Old name")}},
        {"focus moving away commits",
         [](RenameFixture &f) { f.elsewhere->setFocus(Qt::TabFocusReason); },
         {QStringLiteral("submit:Old name")}},
        {"escape cancels",
         [](RenameFixture &f) { QTest::keyClick(f.editor(), Qt::Key_Escape); },
         {QStringLiteral("cancel")}},
        {"escape after enter does nothing",
         [](RenameFixture &f) {
             QTest::keyClick(f.editor(), Qt::Key_Return);
             // Enter has already given the answer, so Escape has nothing left to end and the list
             // keeps its single entry.
             QTest::keyClick(f.editor(), Qt::Key_Escape);
         },
         {QStringLiteral("submit:Old name")}},
        {"the owner's commit after a cancel does nothing",
         [](RenameFixture &f) {
             QTest::keyClick(f.editor(), Qt::Key_Escape);
             // The call is made twice to show that repeated commits stay silent too.
             f.field->commit();
             f.field->commit();
         },
         {QStringLiteral("cancel")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh field, since one that has answered ignores every later way of
        // ending.
        RenameFixture f(QStringLiteral("Old name"));
        f.showAndArm();
        ASSERT_TRUE(f.field->isArmed());
        EXPECT_TRUE(f.editor()->hasFocus());
        c.act(f);
        // The whole list is compared, so a second report fails the case, for instance if a click
        // committed once for the press and again for the lost focus.
        EXPECT_EQ(f.calls, c.expected);
    }
}

TEST(InlineRenameFieldTest, FormattersApplyToTheInitialTextWhichIsFullySelected)
{
    // The previous value is ignored. Starting from a copy of the new one changes its text and
    // leaves the rest as it was.
    const TextInputFormatter lower = [](const TextEditingValue &, const TextEditingValue &value) {
        TextEditingValue out = value;
        out.text = value.text.toLower();
        return out;
    };
    RenameFixture f(QStringLiteral("My Project"), {lower});
    f.showAndArm();
    EXPECT_EQ(f.field->controller()->text(), QStringLiteral("my project"));
    // The text has 10 characters, so 0 to 10 covers it all. The extra parentheses stop the macro
    // from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(f.field->controller()->selection(), (TextSelection{0, 10}));
    EXPECT_EQ(f.editor()->textCursor().selectedText(), QStringLiteral("my project"));
}

TEST(InlineRenameFieldTest, NothingIsReportedBeforeArmingOrOnRemoval)
{
    QStringList calls;
    const auto makeField = [&calls] {
        // The field starts without a parent; adding it to the layout hands it to the window, and
        // deleting it by hand later takes it out again.
        return new OrvaneInlineRenameField(
            QStringLiteral("Name"), TextStyleSpec{}, [&calls](const QString &t) { calls << t; },
            [&calls] { calls << QStringLiteral("cancel"); }, false);
    };
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *elsewhere = new QPushButton(QStringLiteral("Other"));
    layout->addWidget(elsewhere);
    showAndActivate(&window);

    // Placed and focused, then focus leaves, all before its first frame.
    OrvaneInlineRenameField *early = makeField();
    layout->addWidget(early);
    early->show();
    early->field()->editor()->setFocus();
    elsewhere->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(early->isArmed());
    EXPECT_TRUE(calls.isEmpty());
    // The field goes away while its first frame is still due, so the pump that follows must cope
    // with its absence and report nothing.
    delete early;
    AfterFrame::pump();
    EXPECT_TRUE(calls.isEmpty());

    // Removed after arming: neither answer.
    OrvaneInlineRenameField *armed = makeField();
    layout->addWidget(armed);
    armed->show();
    AfterFrame::pump();
    // An unarmed field reports nothing anyway, so without this check the silence after deletion
    // would prove nothing.
    ASSERT_TRUE(armed->isArmed());
    delete armed;
    EXPECT_TRUE(calls.isEmpty());
}
