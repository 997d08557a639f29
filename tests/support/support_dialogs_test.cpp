/*
 * Checks three support widgets as a user meets them: the offer of plans, the choice of access mode
 * and the unread badge. The offer is tested both as a bare widget, where its cards, chips and
 * button are read directly, and through showSupportOfferDialog(), where the answer comes from a
 * task. Tests that open a dialog share one pattern: show it over an OfferWindow, find it through
 * the modal route, act on it, then pump events until the task is done.
 */
#include "app/support/support_access_mode_dialog.h"
#include "app/support/support_offer_dialog.h"
#include "app/support/support_ticket_unread_badge.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// A shown host window for the dialogs, which are looked up through it. Both lookups are made
// afresh on each call, and content() gives null when there is no route, so tests assert the result
// before using it.
struct OfferWindow {
    QWidget window;
    OfferWindow()
    {
        window.resize(900, 800);
        window.show();
        // Activated and pumped before a test begins, as keyboard focus depends on an active
        // window.
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    OrvaneModalRoute *route() const { return OrvaneModalRoutes::instance().topFor(&window); }
    SupportOfferContent *content() const { return route() ? route()->findChild<SupportOfferContent *>() : nullptr; }
};

} // namespace

TEST(SupportOfferDialog, OpensOnPremiumMonthlyAndFollowsThePeriod)
{
    SupportOfferContent offer;
    offer.resize(520, 600);
    offer.show();
    EXPECT_EQ(offer.selection(), (SupportOfferSelection{SupportTier::premium, BillingPeriod::monthly}));
    EXPECT_TRUE(offer.premiumCard()->isChecked());
    EXPECT_EQ(offer.premiumCard()->spec().price, QStringLiteral("$80"));
    EXPECT_EQ(offer.actionButton()->text(), QStringLiteral("Subscribe · $80/mo"));
    EXPECT_FALSE(offer.premiumCard()->showsSaving());

    QTest::mouseClick(offer.yearlyChip(), Qt::LeftButton);
    // Yearly billing is still shown as a price per month: $80 less 12 percent is $70.40.
    EXPECT_EQ(offer.premiumCard()->spec().price, QStringLiteral("$70.40"));
    EXPECT_TRUE(offer.premiumCard()->showsSaving());
    EXPECT_EQ(offer.actionButton()->text(), QStringLiteral("Subscribe · $70.40/mo"));
}

TEST(SupportOfferDialog, CommunityHidesTheChipsWithoutMovingTheCardsAndKeepsThePeriod)
{
    SupportOfferContent offer;
    offer.resize(520, 600);
    offer.show();
    QApplication::processEvents();
    QTest::mouseClick(offer.yearlyChip(), Qt::LeftButton);
    // Taken after the yearly click, so that only the change of plan could move the card.
    const QPoint premiumAt = offer.premiumCard()->pos();

    QTest::mouseClick(offer.communityCard(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(offer.chipTray()->isVisible());
    EXPECT_EQ(offer.premiumCard()->pos(), premiumAt);
    // The period is still yearly here, but the saving goes away once premium is no longer the
    // chosen plan.
    EXPECT_FALSE(offer.premiumCard()->showsSaving());
    EXPECT_EQ(offer.actionButton()->text(), QStringLiteral("Continue with Community"));

    QSignalSpy chosen(&offer, &SupportOfferContent::chosen);
    offer.actionButton()->click();
    ASSERT_EQ(chosen.size(), 1);
    // The hidden chips keep their value: the answer says free, and yet yearly.
    EXPECT_EQ(chosen[0][0].value<SupportOfferSelection>(),
              (SupportOfferSelection{SupportTier::free, BillingPeriod::yearly}));
}

TEST(SupportOfferDialog, AnswersTheChoiceAndNothingOnEscape)
{
    OfferWindow w;
    auto answered = observe(showSupportOfferDialog(&w.window, QStringLiteral("Shop")));
    ASSERT_NE(w.content(), nullptr);
    QTest::mouseClick(w.content()->yearlyChip(), Qt::LeftButton);
    QTest::mouseClick(w.content()->actionButton(), Qt::LeftButton);
    // The answer may be read only after the task is done.
    ASSERT_TRUE(pumpUntil([&] { return answered->done; }));
    EXPECT_EQ(*answered->value, (SupportOfferSelection{SupportTier::premium, BillingPeriod::yearly}));

    auto dismissed = observe(showSupportOfferDialog(&w.window, QStringLiteral("Shop")));
    ASSERT_NE(w.route(), nullptr);
    // The key goes to the focused widget, as a real one would; when nothing has the focus, the
    // route gets it.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w.route();
    QTest::keyClick(target, Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return dismissed->done; }));
    // The outer value holds the finished answer, and that answer is itself an empty optional:
    // dismissed is not the same as still open.
    EXPECT_EQ(*dismissed->value, std::nullopt);
}

// From the keyboard alone the focused plan must be told apart from the chosen
// one: the focus draws a ring of its own.
TEST(SupportOfferDialog, TheFocusedPlanShowsARing)
{
    OfferWindow w;
    // Owned by the window, which deletes it along with its other children.
    auto *offer = new SupportOfferContent(&w.window);
    offer->resize(520, 600);
    offer->show();
    QApplication::processEvents();
    SupportPlanCard *community = offer->communityCard();
    EXPECT_EQ(community->focusPolicy(), Qt::StrongFocus);
    // The focus sits on the other card first, so that the first picture surely shows this one
    // without it.
    offer->premiumCard()->setFocus();
    QApplication::processEvents();
    const QImage unfocused = community->grab().toImage();
    community->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(community->hasFocus());
    const QImage focused = community->grab().toImage();
    // The ring runs inside the frame, three pixels in, halfway down the left edge.
    const QPoint onRing(3, community->height() / 2);
    EXPECT_NE(focused.pixel(onRing), unfocused.pixel(onRing));
    // Moving the focus must not choose the plan.
    EXPECT_FALSE(community->isChecked());
}

TEST(SupportAccessModeDialog, OpensInTheWindowAndTheTilesAnswerClientAndStaff)
{
    // By mouse, and from the keyboard with Return or Space on the focused
    // tile; Escape answers nothing.
    const struct {
        bool staff;
        // 0 stands for a mouse click; any other value is the key sent to the focused tile.
        int key;
        std::optional<SupportAccessMode> expected;
    } cases[] = {{false, 0, SupportAccessMode::client},
                 {true, 0, SupportAccessMode::staff},
                 {true, Qt::Key_Return, SupportAccessMode::staff},
                 {false, Qt::Key_Space, SupportAccessMode::client},
                 {false, Qt::Key_Escape, std::nullopt}};
    OfferWindow w;
    // One window serves all five cases, so each dialog has to be answered before the next one
    // opens.
    for (const auto &c : cases) {
        auto answered = observe(showSupportAccessModeDialog(&w.window));
        QApplication::processEvents();
        ASSERT_NE(w.route(), nullptr) << c.key;
        auto *dialog = w.route()->findChild<SupportAccessModeDialog *>();
        ASSERT_NE(dialog, nullptr) << c.key;
        // Drawn inside the program's window, not framed as a window of its own.
        EXPECT_FALSE(dialog->isWindow());
        EXPECT_EQ(dialog->window(), &w.window);
        QPushButton *tile = c.staff ? dialog->staffTile() : dialog->clientTile();
        if (c.key) {
            tile->setFocus(Qt::TabFocusReason);
            QTest::keyClick(tile, Qt::Key(c.key));
        } else {
            QTest::mouseClick(tile, Qt::LeftButton);
        }
        ASSERT_TRUE(pumpUntil([&] { return answered->done; })) << c.key;
        EXPECT_EQ(*answered->value, c.expected) << c.key;
    }
    // A plain string is not accepted as a mode, even one that spells a mode's name.
    EXPECT_EQ(SupportAccessModeDialog::modeOf(QVariant(QStringLiteral("staff"))), std::nullopt);
}

TEST(SupportTicketUnreadBadge, NothingADotOrAPill)
{
    const struct {
        qint64 count;
        bool dotOnly;
        QString text;
        // A dot has a size but no text. 9 is still written out, while 12 is cut to "9+".
        QSize size;
    } cases[] = {{0, false, "", {0, 0}}, {1, true, "", {8, 8}}, {9, false, "9", {18, 18}}, {12, false, "9+", {}}};
    for (const auto &c : cases) {
        SupportTicketUnreadBadge badge(c.count, c.dotOnly);
        EXPECT_EQ(badge.text(), c.text) << c.count;
        // The default size of the last case is invalid, which {0, 0} is not; for that case only a
        // least width of 18 is checked.
        if (c.size.isValid())
            EXPECT_EQ(badge.sizeHint(), c.size) << c.count;
        else
            EXPECT_GE(badge.sizeHint().width(), 18);
    }
}
