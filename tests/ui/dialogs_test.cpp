/*
 * Opens the app's modal dialogs over a real window and checks how they are answered, dismissed and
 * sized. Showing a dialog returns at once with a pending result; observe turns that into a record
 * with done and value, finish pumps events until it is done, and only then may value be read.
 * DialogWindow reaches the route on top of its window and the widgets inside it. Some tests send
 * keys straight to a chosen widget, others to the window as a keyboard does, so that the focus
 * decides who gets them.
 */
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"
#include "tests/fixtures/keyboard_typing.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ui/ui_test_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Keep one dialog open at a time when using this: route, find and button look at the topmost one,
// and they look it up anew on each call.
struct DialogWindow {
    QWidget window;
    DialogWindow(int height = 600)
    {
        window.resize(800, height);
        showAndActivate(&window);
    }
    // Null while no dialog is open, which a test can also use to see that one has gone.
    OrvaneModalRoute *route() const { return OrvaneModalRoutes::instance().topFor(&window); }
    // Gives a descendant of type T on the topmost route, or null when there is no route or no such
    // widget.
    template<typename T>
    T *find() const
    {
        return route() ? route()->findChild<T *>() : nullptr;
    }
    // Needs an open route, unlike find, and compares the whole label; null when no button carries
    // the text.
    OrvaneButton *button(const QString &text) const
    {
        for (OrvaneButton *b : route()->findChildren<OrvaneButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Goes to the widget holding the focus, so Escape takes the path it would take from a field or
    // button; the route gets it when nothing has the focus.
    void escape(Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : route();
        QTest::keyClick(target, Qt::Key_Escape, mods);
    }
};

// Returns false when 3000 ms pass without an answer. Callers assert on it before they read value,
// which must not be dereferenced earlier.
template<typename T>
bool finish(const std::shared_ptr<Observed<T>> &observed)
{
    return pumpUntil([&] { return observed->done; }, 3000);
}

// Has no parent; the test hands it to the shell as content. At 2000 it cannot fit a window 600
// high, which forces the shell against its bound.
QWidget *tallContent(int height)
{
    auto *w = new QWidget;
    w->setMinimumHeight(height);
    return w;
}

} // namespace

TEST(DialogsTest, ConfirmAnswersTrueOnlyForItsConfirmButton)
{
    enum class Way { Confirm, Cancel, CloseButton, Escape, Barrier };
    // Of the five ways out only the confirm button may give true; every kind of dismissal counts
    // as a no.
    const std::pair<Way, bool> cases[] = {
        {Way::Confirm, true}, {Way::Cancel, false}, {Way::CloseButton, false}, {Way::Escape, false}, {Way::Barrier, false}};
    for (const auto &[way, expected] : cases) {
        DialogWindow w;
        auto answer = observe(showOrvaneConfirmDialog(&w.window, QStringLiteral("Delete project?"),
                                                      QStringLiteral("This cannot be undone."), QStringLiteral("Delete"),
                                                      {.tone = OrvaneDialogTone::destructive, .routeSettings = QStringLiteral("confirm")}));
        // No events are processed before this, so the dialog has to be up by the time the call
        // returns.
        ASSERT_NE(w.route(), nullptr);
        EXPECT_EQ(OrvaneModalRoutes::instance().count(QStringLiteral("confirm")), 1);
        auto *dialog = w.find<OrvaneConfirmDialog>();
        ASSERT_NE(dialog, nullptr);
        if (way == Way::Confirm)
            renderIfAsked(&w.window, QStringLiteral("dialog_confirm_destructive"));
        switch (way) {
        case Way::Confirm:
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            break;
        case Way::Cancel:
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            break;
        case Way::CloseButton:
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            break;
        case Way::Escape:
            w.escape();
            break;
        case Way::Barrier:
            // The route takes presses beside the dialog too, and this corner point lies outside
            // the panel.
            QTest::mouseClick(w.route(), Qt::LeftButton, {}, QPoint(5, 5));
            break;
        }
        ASSERT_TRUE(finish(answer)) << int(way);
        EXPECT_EQ(*answer->value, expected) << int(way);
        // An answered route leaves the count kept under its name, so the next pass starts from
        // zero again.
        EXPECT_EQ(OrvaneModalRoutes::instance().count(QStringLiteral("confirm")), 0);
    }
}

// Keys typed as a user types them, to whatever holds the keyboard once the
// question is up: nobody clicks into it first.
TEST(DialogsTest, ReturnAnswersWithTheButtonHoldingTheKeyboardAndEscapeCancels)
{
    using Keys = QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    struct Case {
        const char *name;
        OrvaneDialogTone tone;
        bool activatedLater; // the window took the keyboard only after the question showed
        bool pulledBehind;   // something behind the question took the keyboard after it showed
        Keys keys;
        bool expected;
    };
    // The rows rest on which button holds the keyboard at first. For neutral and warning questions
    // it is the confirm button, so Return gives true; for a destructive one it is Cancel, so
    // Return gives false. Tab moves from Cancel to the confirm button and Shift+Tab moves the
    // other way, which turns each answer round.
    const Case cases[] = {
        {"Return confirms", OrvaneDialogTone::neutral, false, false, {{Qt::Key_Return, none}}, true},
        {"keypad Enter confirms", OrvaneDialogTone::neutral, false, false, {{Qt::Key_Enter, Qt::KeypadModifier}}, true},
        {"Return confirms a warning", OrvaneDialogTone::warning, false, false, {{Qt::Key_Return, none}}, true},
        {"Return keeps what a destructive question would remove", OrvaneDialogTone::destructive, false, false,
         {{Qt::Key_Return, none}}, false},
        {"Tab to the destructive button, then Return", OrvaneDialogTone::destructive, false, false,
         {{Qt::Key_Tab, none}, {Qt::Key_Return, none}}, true},
        {"Shift+Tab to Cancel, then Return", OrvaneDialogTone::neutral, false, false,
         {{Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Return, none}}, false},
        {"Escape cancels", OrvaneDialogTone::neutral, false, false, {{Qt::Key_Escape, none}}, false},
        {"Return once the window is active", OrvaneDialogTone::neutral, true, false, {{Qt::Key_Return, none}}, true},
        {"Return after the keyboard was pulled behind the question", OrvaneDialogTone::neutral, false, true,
         {{Qt::Key_Return, none}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget elsewhere;
        elsewhere.resize(200, 100);
        DialogWindow w;
        auto *behind = new QLineEdit(&w.window);
        behind->show();
        // The other window takes the keyboard first, so the question opens in an inactive window
        // and has to pick up the focus when that one is activated below.
        if (c.activatedLater)
            showAndActivate(&elsewhere);
        auto answer = observe(showOrvaneConfirmDialog(&w.window, QStringLiteral("Close Orvane Vivodur?"),
                                                      QStringLiteral("Are you sure you want to close the app?"),
                                                      QStringLiteral("Yes"),
                                                      {.cancelLabel = QStringLiteral("No"), .tone = c.tone}));
        ASSERT_NE(w.route(), nullptr);
        processEvents();
        if (c.activatedLater)
            showAndActivate(&w.window);
        if (c.pulledBehind) {
            behind->setFocus(Qt::OtherFocusReason);
            // Makes sure the focus really left the question; otherwise the row would pass without
            // testing anything.
            ASSERT_EQ(QApplication::focusWidget(), behind);
        }
        // Sent to the window and not to a widget, so that the focus picks the receiver.
        for (const auto &[key, modifiers] : c.keys)
            pressOnKeyboard(w.window.windowHandle(), key, modifiers);
        ASSERT_TRUE(finish(answer)) << "the keys went nowhere";
        EXPECT_EQ(*answer->value, c.expected);
        EXPECT_EQ(w.route(), nullptr);
    }
}

TEST(DialogsTest, APressOnContentThatTakesNoPressDoesNotDismiss)
{
    DialogWindow w;
    auto answer = observe(showOrvaneConfirmDialog(&w.window, QStringLiteral("Delete project?"),
                                                  QStringLiteral("This cannot be undone."), QStringLiteral("Delete")));
    ASSERT_NE(w.route(), nullptr);
    QLabel *message = nullptr;
    // There is no break, so the last label containing the question's text is used.
    for (QLabel *label : w.route()->findChildren<QLabel *>())
        if (label->text().contains(QStringLiteral("Delete project?")))
            message = label;
    ASSERT_NE(message, nullptr);
    // A label ignores the press, which then travels up to the route.
    QTest::mouseClick(message, Qt::LeftButton, {}, QPoint(2, 2));
    processEvents();
    // The route sees this press too, so it has to tell one that began on the panel from one beside
    // it. The click at (5, 5) below is of the second kind and does dismiss.
    EXPECT_FALSE(answer->done);
    EXPECT_FALSE(w.route()->isClosed());
    QTest::mouseClick(w.route(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(finish(answer));
    EXPECT_FALSE(*answer->value);
}

TEST(DialogsTest, EscapeWithAModifierIsIgnored)
{
    DialogWindow w;
    auto answer = observe(showOrvaneConfirmDialog(&w.window, QStringLiteral("Leave?"), QStringLiteral("Unsaved work."),
                                                  QStringLiteral("Leave"), {.tone = OrvaneDialogTone::warning}));
    // The same dialog stays open for all four modifiers, so the plain Escape at the end also shows
    // that it still listens.
    for (Qt::KeyboardModifier mod : {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier, Qt::MetaModifier}) {
        w.escape(mod);
        processEvents();
        EXPECT_FALSE(answer->done) << int(mod);
    }
    auto *dialog = w.find<OrvaneConfirmDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->callout(), nullptr); // the warning tone's amber callout
    renderIfAsked(&w.window, QStringLiteral("dialog_confirm_warning"));
    w.escape();
    ASSERT_TRUE(finish(answer));
    EXPECT_FALSE(*answer->value);
}

TEST(DialogsTest, EscapeFlagsOfRouteAndShellAndPopVeto)
{
    DialogWindow w;
    // Returns the function that builds the shell inside a route. The flags are copied into it
    // because it outlives this lambda's own call.
    auto shellWith = [](bool closeOnEscape, bool closeEnabled) {
        return [=](OrvaneModalRoute *) -> QWidget * {
            OrvaneDialogShellOptions o;
            o.title = QStringLiteral("Settings");
            o.closeOnEscape = closeOnEscape;
            o.closeButtonEnabled = closeEnabled;
            o.content = new QLabel(QStringLiteral("Body"));
            o.actions = QList<QWidget *>{};
            return new OrvaneDialogShell(o);
        };
    };
    // Both flags off: Escape does nothing.
    auto stays = observe(showAppDialog(&w.window, shellWith(false, true), {.closeOnEscape = false}));
    EXPECT_EQ(w.find<OrvaneDialogShell>()->actionBar(), nullptr); // empty actions: no bar
    w.escape();
    processEvents();
    EXPECT_FALSE(stays->done);
    // Ends the route from code with a result: the 7 comes out again as the answer, whereas closing
    // by Escape leaves the answer without a value.
    w.route()->pop(QVariant(7));
    ASSERT_TRUE(finish(stays));
    EXPECT_EQ(stays->value->value().toInt(), 7);

    // The helper's default closes even a shell that ignores Escape, and a
    // disabled close button does not stop Escape.
    auto closes = observe(showOrvaneDialog(&w.window, shellWith(false, false)));
    EXPECT_FALSE(w.find<DialogCloseButton>()->isEnabled());
    EXPECT_TRUE(w.find<DialogCloseButton>()->toolTip().isEmpty());
    w.escape();
    ASSERT_TRUE(finish(closes));
    EXPECT_FALSE(closes->value->has_value());

    // A route that refuses to pop stays open on Escape; its close button still closes.
    auto vetoed = observe(showOrvaneDialog(&w.window, shellWith(true, true)));
    w.route()->setPopVeto([] { return false; });
    w.escape();
    processEvents();
    EXPECT_FALSE(vetoed->done);
    QTest::mouseClick(w.find<DialogCloseButton>(), Qt::LeftButton);
    ASSERT_TRUE(finish(vetoed));

    // A close action replaces closing.
    int closeCalls = 0;
    auto own = observe(showOrvaneDialog(&w.window, [&](OrvaneModalRoute *) -> QWidget * {
        OrvaneDialogShellOptions o;
        o.title = QStringLiteral("Busy");
        o.onClose = [&] { ++closeCalls; };
        o.content = new QLabel(QStringLiteral("Working"));
        return new OrvaneDialogShell(o);
    }, {.barrierDismissible = false}));
    QTest::mouseClick(w.find<DialogCloseButton>(), Qt::LeftButton);
    QTest::mouseClick(w.route(), Qt::LeftButton, {}, QPoint(5, 5)); // not dismissible
    processEvents();
    // Exactly one call: the button ran the action, and the click beside the panel neither ran it
    // nor closed the route.
    EXPECT_EQ(closeCalls, 1);
    EXPECT_FALSE(own->done);
    w.route()->pop();
    ASSERT_TRUE(finish(own));
}

TEST(DialogsTest, ShellsAreBoundedByTheWindow)
{
    // The window's height less 48 is the ceiling: 600 gives 552, which is below the 560 asked for.
    // A scrollable shell without a limit of its own gets 90 percent, 540. A limit of 300 is
    // already small enough, and 40 - 48 is below zero, so the last bound is 0.
    EXPECT_DOUBLE_EQ(OrvaneDialogShell::heightBound(560.0, false, 600), 552.0);
    EXPECT_DOUBLE_EQ(OrvaneDialogShell::heightBound(std::nullopt, true, 600), 540.0);
    EXPECT_DOUBLE_EQ(OrvaneDialogShell::heightBound(std::nullopt, false, 600), 552.0);
    EXPECT_DOUBLE_EQ(OrvaneDialogShell::heightBound(300.0, true, 600), 300.0);
    EXPECT_DOUBLE_EQ(OrvaneDialogShell::heightBound(300.0, true, 40), 0.0);

    DialogWindow w(600);
    // The inner function copies the two settings, so it does not depend on this lambda's arguments
    // staying alive. Events are processed before returning so that the layout has settled when the
    // test measures the shell.
    auto open = [&](std::optional<double> maxHeight, bool scrollable) {
        auto done = observe(showOrvaneDialog(&w.window, [=](OrvaneModalRoute *) -> QWidget * {
            OrvaneDialogShellOptions o;
            o.title = QStringLiteral("Release notes");
            o.subtitle = QStringLiteral("Version 2.4");
            o.icon = QStringLiteral("info_outline");
            o.maxWidth = 520;
            o.maxHeight = maxHeight;
            o.scrollable = scrollable;
            o.content = tallContent(2000);
            o.actions = QList<QWidget *>{new OrvaneButton(QStringLiteral("Close"), ThemeHelper::orvaneOutlinedButtonStyle())};
            return new OrvaneDialogShell(o);
        }));
        processEvents();
        return done;
    };
    struct Case {
        std::optional<double> maxHeight;
        bool scrollable;
        int bound;
    };
    const Case cases[] = {{560.0, true, 552}, {std::nullopt, true, 540}, {std::nullopt, false, 552}};
    for (const Case &c : cases) {
        auto done = open(c.maxHeight, c.scrollable);
        auto *shell = w.find<OrvaneDialogShell>();
        ASSERT_NE(shell, nullptr);
        EXPECT_LE(shell->height(), c.bound);
        EXPECT_EQ(shell->maximumHeight(), c.bound);
        EXPECT_LE(shell->width(), 520);
        if (c.scrollable && !c.maxHeight)
            renderIfAsked(&w.window, QStringLiteral("dialog_shell_scrollable"));
        // Closed before the next pass, so that find sees the new shell and not this one.
        w.route()->pop();
        ASSERT_TRUE(finish(done));
    }
}

// A line the dialog shows after it opened (a message under its fields)
// makes the dialog taller instead of squeezing what is above it.
TEST(DialogsTest, ADialogGrowsForALineItShowsLater)
{
    DialogWindow w(600);
    QLabel *message = nullptr;
    auto done = observe(showOrvaneDialog(&w.window, [&](OrvaneModalRoute *) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("Current balance")));
        message = new QLabel(QStringLiteral("Token balance updated."));
        // Hidden before the first layout, so the height taken as the base does not contain it.
        message->hide();
        column->addWidget(message);
        OrvaneDialogShellOptions o;
        o.title = QStringLiteral("Token balance");
        o.maxWidth = 420;
        o.content = content;
        return new OrvaneDialogShell(o);
    }));
    processEvents();
    auto *shell = w.find<OrvaneDialogShell>();
    ASSERT_NE(shell, nullptr);
    const int before = shell->height();
    message->show();
    processEvents();
    EXPECT_GE(shell->height(), before + message->sizeHint().height());
    EXPECT_GE(shell->height(), shell->sizeHint().height());
    w.route()->pop();
    ASSERT_TRUE(finish(done));
}

TEST(DialogsTest, InputDialogAnswersTrimmedTextOrNone)
{
    // The answer is itself an optional: text trimmed at both ends after confirming, an empty
    // string when only blanks were typed, and nothing after Escape. A caller can thus tell an
    // emptied name from a cancelled question.
    DialogWindow w;
    {
        auto name = observe(showOrvaneInputDialog(&w.window, QStringLiteral("Rename file"), QStringLiteral("New name"),
                                                  QStringLiteral("Rename")));
        auto *field = w.find<OrvaneTextField>();
        ASSERT_NE(field, nullptr);
        processEvents();
        EXPECT_TRUE(field->editor()->hasFocus());
        QTest::keyClicks(field->editor(), QStringLiteral("  main.dart  "));
        renderIfAsked(&w.window, QStringLiteral("dialog_input"));
        QTest::mouseClick(w.button(QStringLiteral("Rename")), Qt::LeftButton);
        ASSERT_TRUE(finish(name));
        EXPECT_EQ(name->value->value_or(QStringLiteral("<none>")), QStringLiteral("main.dart"));
    }
    {
        auto name = observe(showOrvaneInputDialog(&w.window, QStringLiteral("Rename"), QString(), QStringLiteral("OK")));
        processEvents();
        QTest::keyClicks(w.find<OrvaneTextField>()->editor(), QStringLiteral(" lib "));
        // Return in the field answers like the button, with the blanks trimmed as well.
        QTest::keyClick(w.find<OrvaneTextField>()->editor(), Qt::Key_Return);
        ASSERT_TRUE(finish(name));
        EXPECT_EQ(name->value->value_or(QString()), QStringLiteral("lib"));
    }
    {
        auto blank = observe(showOrvaneInputDialog(&w.window, QStringLiteral("Rename"), QString(), QStringLiteral("OK")));
        processEvents();
        QTest::keyClicks(w.find<OrvaneTextField>()->editor(), QStringLiteral("   "));
        QTest::mouseClick(w.button(QStringLiteral("OK")), Qt::LeftButton);
        ASSERT_TRUE(finish(blank));
        ASSERT_TRUE(blank->value->has_value());
        EXPECT_EQ(**blank->value, QString());
    }
    {
        auto none = observe(showOrvaneInputDialog(&w.window, QStringLiteral("Rename"), QString(), QStringLiteral("OK")));
        processEvents();
        QTest::keyClicks(w.find<OrvaneTextField>()->editor(), QStringLiteral("x"));
        w.escape();
        ASSERT_TRUE(finish(none));
        EXPECT_FALSE(none->value->has_value());
    }
}

TEST(DialogsTest, ModifierKeysKeepTheFocusInTheDialogsField)
{
    DialogWindow w;
    auto answer = observe(showOrvaneInputDialog(&w.window, QStringLiteral("Invite"), QString(), QStringLiteral("OK")));
    processEvents();
    auto *field = w.find<OrvaneTextField>();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->editor()->hasFocus());
    // Typing capitals and shortcuts through the window involves Shift and Control; if either moved
    // the focus, the letters that follow would be lost to the field.
    QWindow *keyboard = w.window.windowHandle();
    typeOnKeyboard(keyboard, QStringLiteral("Ann.Lee@Example.com"));
    EXPECT_TRUE(field->editor()->hasFocus());
    EXPECT_EQ(field->controller()->text(), QStringLiteral("Ann.Lee@Example.com"));

    // Cleared first, so text left by something else cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    pressOnKeyboard(keyboard, Qt::Key_End);
    pressOnKeyboard(keyboard, Qt::Key_A, Qt::ControlModifier);
    pressOnKeyboard(keyboard, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ann.Lee@Example.com"));
    // Drops the selection and puts the cursor at the end; pasting over selected text would leave
    // one copy instead of two.
    pressOnKeyboard(keyboard, Qt::Key_End);
    pressOnKeyboard(keyboard, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->controller()->text(), QStringLiteral("Ann.Lee@Example.comAnn.Lee@Example.com"));

    // Escape still closes, so the keys do reach the route when nothing inside takes them.
    pressOnKeyboard(keyboard, Qt::Key_Escape);
    ASSERT_TRUE(finish(answer));
    EXPECT_FALSE(answer->value->has_value());
}

TEST(DialogsTest, NoticeHasOnlyOk)
{
    DialogWindow w;
    auto notice = observe(showOrvaneNoticeDialog(&w.window, QStringLiteral("You no longer have access to Atlas.")));
    // The notice is the confirm dialog without its cancel button, so the same class is looked up.
    auto *dialog = w.find<OrvaneConfirmDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cancelButton(), nullptr);
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("OK"));
    // The title is not passed above: the helper supplies it.
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Access removed"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(finish(notice));
}
