/*
 * Clicks and presses keys in shown windows, then checks which widget has the focus, which control
 * was pressed and which pixels the focus ring paints. KitForm builds the form that several tests
 * share: a click puts the focus in its text field, Tab walks on from there, and per-control
 * counters record the presses. The ring is checked both through OrvaneFocusRing and by reading
 * pixels near a widget's edge, so a ring that is reported but not painted still fails. The dialog
 * test builds its own window, because there the focus must stay inside a modal route. Keys go to
 * the window, not to a widget, so the order is to show the window, set the focus, then press.
 */
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_popup_menu_row.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"
#include "tests/fixtures/keyboard_typing.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ui/ui_test_helpers.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvane;
using namespace orvane::test;

namespace {

// A field, then one of each pressable kit control, in screen order.
struct KitForm {
    // The layout made on this window becomes the owner's route for the controls: adding them makes
    // them its children, so the raw pointers below need no delete.
    QWidget window;
    OrvaneTextController text;
    OrvaneTextField *field = new OrvaneTextField(&text);
    OrvaneButton *button = new OrvaneButton(QStringLiteral("Save"), ThemeHelper::orvaneFilledButtonStyle());
    OrvaneOptionChip *chip;
    OrvanePopupMenuRow *row;
    // Counters in the order of targets(): button, chip, row. The first test uses one index for
    // both lists, so the two orders must change together.
    QList<int> taps = {0, 0, 0};

    KitForm()
    {
        // The chip and the row take their action when constructed, while the button reports
        // through a signal connected below.
        chip = new OrvaneOptionChip({.label = QStringLiteral("Dark")}, [this] { ++taps[1]; });
        row = new OrvanePopupMenuRow({.icon = QStringLiteral("check"), .label = QStringLiteral("Edit")},
                                     [this] { ++taps[2]; });
        QObject::connect(button, &QAbstractButton::clicked, [this] { ++taps[0]; });
        auto *column = new QVBoxLayout(&window);
        // The casts give the braced list a single element type; without them the loop could not
        // deduce it from four different pointer types. The order of the list is also the order on
        // screen, which the Tab counts in the tests rely on.
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(button), static_cast<QWidget *>(chip),
                           static_cast<QWidget *>(row)})
            column->addWidget(w);
        window.resize(360, 320);
        showAndActivate(&window);
    }
    // What takes the focus for each pressable control.
    QList<QWidget *> targets() const { return {button, chip->inkWell(), row->inkWell()}; }
    // A widget has no native window before it is created for showing, so this is usable only
    // because the constructor has already shown the form.
    QWindow *keyboard() { return window.windowHandle(); }
    void startInField()
    {
        // The click goes to the viewport because in a Qt scroll area that child, not the editor
        // around it, receives the mouse.
        QTest::mouseClick(field->editor()->viewport(), Qt::LeftButton);
        processEvents();
    }
};

QRgb pixelAt(QWidget *widget, QPoint at)
{
    // Paints the widget alone into an image, so neighbours do not matter. The position counts
    // image pixels, which equal widget coordinates at a device pixel ratio of 1.
    return widget->grab().toImage().pixel(at);
}

} // namespace

TEST(KeyboardTest, TabThenEnterOrSpacePressesEachKitControlWithTheRingShown)
{
    KitForm form;
    for (int i = 0; i < 3; ++i) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            // The counters add up over all six rounds, so each round compares with a snapshot. For
            // the chip with Space the snapshot is {2, 1, 0} and the expected list {2, 2, 0};
            // comparing the whole list also catches a press that reached another control.
            const QList<int> before = form.taps;
            // Each round starts from the field again, so the number of Tabs depends on the index
            // alone and not on where the last round ended.
            form.startInField();
            ASSERT_TRUE(form.field->editor()->hasFocus());
            EXPECT_FALSE(OrvaneFocusRing::isShownOn(form.field)) << "a click shows no ring";
            // One Tab reaches the button at index 0, so index i takes i + 1 Tabs: the row at index
            // 2 takes three.
            for (int tab = 0; tab <= i; ++tab)
                pressOnKeyboard(form.keyboard(), Qt::Key_Tab);
            QWidget *target = form.targets().at(i);
            ASSERT_TRUE(target->hasFocus()) << i;
            EXPECT_TRUE(OrvaneFocusRing::isShownOn(target)) << i;
            // The filled button's ring is light: an accent ring would vanish
            // into its accent fill.
            EXPECT_EQ(pixelAt(target, QPoint(1, target->height() / 2)),
                      target == form.button ? OrvaneColors::text : OrvaneColors::accent)
                << i;
            pressOnKeyboard(form.keyboard(), key);
            QList<int> expected = before;
            ++expected[i];
            EXPECT_EQ(form.taps, expected) << i << " " << key;
        }
    }
}

TEST(KeyboardTest, TheRingFollowsTheKeyboardAndNeverAClick)
{
    KitForm form;
    form.startInField();
    pressOnKeyboard(form.keyboard(), Qt::Key_Tab);
    ASSERT_TRUE(form.button->hasFocus());
    // Column 1 at half height lies on the left side of the ring, away from the corners and the
    // label. The same point is read again after the click, when it must have another colour.
    const QRgb ring = pixelAt(form.button, QPoint(1, form.button->height() / 2));
    EXPECT_EQ(ring, OrvaneColors::text);

    // Shift+Tab back into the field: the field draws the ring around its box.
    pressOnKeyboard(form.keyboard(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(form.field->editor()->hasFocus());
    EXPECT_TRUE(OrvaneFocusRing::isShownOn(form.field));
    EXPECT_EQ(pixelAt(form.field, QPoint(1, form.field->height() / 2)), OrvaneColors::accent);

    // A click on the button focuses it without a ring.
    QTest::mouseClick(form.button, Qt::LeftButton);
    ASSERT_TRUE(form.button->hasFocus());
    EXPECT_FALSE(OrvaneFocusRing::isShownOn(form.button));
    EXPECT_NE(pixelAt(form.button, QPoint(1, form.button->height() / 2)), OrvaneColors::text);
    // Only the click counts as a press: passing through the button with Tab and Shift+Tab left its
    // counter alone.
    EXPECT_EQ(form.taps, (QList<int>{1, 0, 0}));

    // An ink area without an action is no Tab stop.
    auto *inert = new OrvaneInkWell(nullptr);
    EXPECT_EQ(inert->focusPolicy(), Qt::NoFocus);
    // The connection itself is what turns the area into a Tab stop, so even an empty handler is
    // enough.
    QObject::connect(inert, &OrvaneInkWell::tapped, [] {});
    EXPECT_EQ(inert->focusPolicy(), Qt::StrongFocus);
    // This area was never given a parent, so nothing else would delete it.
    delete inert;
}

// The chip's ring as the window shows it, round the chip itself, in a row
// of chips as the pages lay them out; the chip chosen keeps its ring too.
TEST(KeyboardTest, TabShowsTheRingRoundAChipInItsWindow)
{
    QWidget window;
    OrvaneTextController text;
    auto *field = new OrvaneTextField(&text);
    auto *plain = new OrvaneOptionChip({.label = QStringLiteral("Month")}, [] {});
    auto *chosen = new OrvaneOptionChip({.selected = true, .label = QStringLiteral("Year")}, [] {});
    auto *column = new QVBoxLayout(&window);
    column->addWidget(field);
    column->addWidget(new OrvaneOptionChipRow({plain, chosen}, 8));
    window.resize(360, 200);
    showAndActivate(&window);
    QTest::mouseClick(field->editor()->viewport(), Qt::LeftButton);
    processEvents();
    const auto ringShownOn = [&](OrvaneOptionChip *chip) {
        // The whole window is painted here, not just the chip, so a ring clipped or covered by the
        // surrounding row would be missed in the image and fail the test.
        const QImage shown = window.grab().toImage();
        // Both sides are probed one pixel in from the edge. For a chip 80 wide the columns are 1
        // and 1 + 77 = 78, next to the outermost columns 0 and 79.
        const QPoint edge = chip->mapTo(&window, QPoint(1, chip->height() / 2));
        return shown.pixel(edge) == OrvaneColors::accent && shown.pixel(edge + QPoint(chip->width() - 3, 0)) ==
                                                                OrvaneColors::accent;
    };
    EXPECT_FALSE(ringShownOn(plain));
    // The list follows the Tab order from the field, so one more Tab per turn moves from the plain
    // chip to the chosen one.
    for (OrvaneOptionChip *chip : {plain, chosen}) {
        pressOnKeyboard(window.windowHandle(), Qt::Key_Tab);
        processEvents();
        ASSERT_TRUE(chip->inkWell()->hasFocus()) << chip->options().label.toStdString();
        EXPECT_TRUE(ringShownOn(chip)) << chip->options().label.toStdString();
    }
    EXPECT_FALSE(ringShownOn(plain)) << "the ring leaves with the focus";
}

// The ring takes the accent unless the control is filled with a colour
// close to it; then it is drawn light, so a focused filled button shows it.
TEST(KeyboardTest, TheRingStandsOutFromTheFillOfItsControl)
{
    // An invalid colour and a fully transparent one both count as no fill and keep the accent. The
    // last case is the accent made 10 percent brighter: being near the accent is enough to switch
    // the ring, an exact match is not needed.
    const struct {
        QColor fill;
        QRgb ring;
    } cases[] = {
        {QColor(), OrvaneColors::accent},
        {QColor(Qt::transparent), OrvaneColors::accent},
        {QColor::fromRgba(OrvaneColors::baseSurface), OrvaneColors::accent},
        {QColor::fromRgba(OrvaneColors::accent), OrvaneColors::text},
        {QColor::fromRgba(OrvaneColors::accent).lighter(110), OrvaneColors::text},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrvaneFocusRing::colorOn(c.fill).rgba(), c.ring) << c.fill.name(QColor::HexArgb).toStdString();

    KitForm form;
    form.startInField();
    pressOnKeyboard(form.keyboard(), Qt::Key_Tab);
    ASSERT_TRUE(form.button->hasFocus());
    const QImage shown = form.button->grab().toImage();
    const int middle = form.button->height() / 2;
    EXPECT_EQ(shown.pixel(1, middle), OrvaneColors::text) << "the ring";
    // Inside it the fill, in the accent with the focused control's layer.
    const QColor fill(shown.pixel(6, middle));
    const QColor accent = QColor::fromRgba(OrvaneColors::accent);
    // The focused layer shifts the fill a little, so the three channel differences are added up
    // and compared with a limit. Differences of 20, 15 and 10 give 45 and pass, while 20 in each
    // channel gives 60 and fails.
    EXPECT_LT(std::abs(fill.red() - accent.red()) + std::abs(fill.green() - accent.green()) +
                  std::abs(fill.blue() - accent.blue()),
              60)
        << fill.name().toStdString();
}

TEST(KeyboardTest, TabStaysInsideAnOpenDialog)
{
    QWidget window;
    auto *behind = new OrvaneButton(QStringLiteral("Behind"), {}, &window);
    behind->move(10, 10);
    window.resize(800, 600);
    showAndActivate(&window);
    // The focus starts on a control outside the dialog, so the test also shows that opening the
    // dialog takes the Tab order away from it.
    behind->setFocus();
    auto answer = observe(showOrvaneConfirmDialog(&window, QStringLiteral("Delete project?"),
                                                  QStringLiteral("This cannot be undone."), QStringLiteral("Delete")));
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
    ASSERT_NE(route, nullptr);
    processEvents();
    QSet<QWidget *> visited;
    // Eight Tabs go round three stops twice and two further, so a focus that escapes on wrapping
    // from the last stop to the first would be seen.
    for (int i = 0; i < 8; ++i) {
        pressOnKeyboard(window.windowHandle(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(route->isAncestorOf(focused)) << i;
        visited.insert(focused);
    }
    // Close, Cancel and Delete, round and round.
    EXPECT_EQ(visited.size(), 3);
    auto *dialog = route->findChild<OrvaneConfirmDialog *>();
    ASSERT_NE(dialog, nullptr);
    // The eight Tabs may have ended on any of the three buttons, so up to three more look for the
    // confirm button. The bound keeps a missing button from looping forever; the ring check below
    // then fails.
    for (int i = 0; i < 3 && !dialog->confirmButton()->hasFocus(); ++i)
        pressOnKeyboard(window.windowHandle(), Qt::Key_Tab);
    EXPECT_TRUE(OrvaneFocusRing::isShownOn(dialog->confirmButton()));
    pressOnKeyboard(window.windowHandle(), Qt::Key_Return);
    // The answer arrives through the event loop, so events are pumped until it is there. The
    // assertion ends the test on a timeout, before the value is read.
    ASSERT_TRUE(pumpUntil([&] { return answer->done; }, 3000));
    EXPECT_TRUE(*answer->value);
}
