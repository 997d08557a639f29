/*
 * Drives the session mode bar and its single controls against the controllers of the app
 * container, while sign-in, store and clock come from fixtures. The fixture signs in the owner of
 * project p1 and opens the editor above the dashboard; a test then changes a controller, the store
 * or a size, or sends input, and reads the widgets back. Controller changes show in the widgets
 * after test::processEvents(). Store changes also need StoreFixture::deliver(), which is repeated
 * inside test::pumpUntil() until the expected state arrives. The container is shared by the tests,
 * so it is reset before and after each one.
 */
#include "app/account/controller_account.h"
#include "app/billing/ide_token_display.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/ide_settings_dialog.h"
#include "app/ide/workbench/ide_mode_bar_settings_button.h"
#include "app/ui/orvane_toolbar_lone_chip.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/integrations/firebase_toolbar_action_helper.h"
#include "app/ide/workbench/ide_mode_bar_firebase_button.h"
#include "app/ide/workbench/ide_mode_bar_publish_button.h"
#include "app/ide/workbench/ide_mode_bar_support_button.h"
#include "app/ide/workbench/ide_session_mode_bar_widget.h"
#include "app/ide/workbench/ide_toolbar_glyph_label.h"
#include "app/ide/workbench/ide_token_balance_chip_widget.h"
#include "app/firebase/connect/firebase_setup_dialog_widget.h"
#include "app/project/project_editor_presence_eye_widget.h"
#include "app/ui/orvane_modal_route.h"
#include "tests/firebase/firebase_setup_fakes.h"
#include "app/ide/workbench/workbench_surface_toggle_widget.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/orvane_desktop_chrome.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/support/controller_support.h"
#include "app/support/support_ticket_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "app/ui/orvane_toolbar_segment_button.h"
#include "app/ui/support_unread_badge_dot.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

QString modeBarGlyphLabel(OrvaneToolbarSegmentButton *button)
{
    auto *content = button ? qobject_cast<IdeToolbarGlyphLabel *>(button->child()) : nullptr;
    return content ? content->label() : QStringLiteral("<none>");
}

// The members are built before the constructor body and destroyed after the destructor body. The
// clock, store and auth client therefore exist whenever the body reads a controller or resets the
// container. Keep anything that controllers depend on as a member, not as a local of the
// constructor.
class IdeSessionModeBarTest : public ::testing::Test {
protected:
    IdeSessionModeBarTest()
    {
        appContainer().resetForTest();
        auth->setUser(test::FakeAuthClient::sampleUser(QStringLiteral("u1")));
        AuthClient::install(auth);
        project.uid = QStringLiteral("p1");
        project.name = QStringLiteral("Shop");
        project.typeId = QStringLiteral("flutter_app");
        project.ownerUid = QStringLiteral("u1");
        project.memberUids = {QStringLiteral("u1"), QStringLiteral("u2")};
        project.memberRoles = {{QStringLiteral("u1"), QStringLiteral("owner")}, {QStringLiteral("u2"), QStringLiteral("edit")}};
        // The project is written to the store here and handed to ControllerProject below, so
        // readers of either source see the same data.
        store.put(QStringLiteral("Projects/p1"), project.toMap());
        signIn(QStringLiteral("u1"), 12345);
        appContainer().read<ControllerProject>().setProject(project);
        ControllerNavigator &navigator = appContainer().read<ControllerNavigator>();
        // The order builds the route stack: the dashboard lies below the editor, which is why the
        // back button first reads "Projects".
        navigator.goToDashboardView(nullptr);
        navigator.goToProjectEditorView(nullptr);
    }
    ~IdeSessionModeBarTest() override
    {
        // Moves the fake clock on and runs events first, so that work falling due in that span
        // still finds its controllers and store. Resetting the container before this would let it
        // run against controllers that are gone.
        clock.advance(10000);
        test::processEvents();
        AuthClient::install(nullptr);
        appContainer().resetForTest();
    }

    // Replaces only the user held by ControllerAccount; the fake auth client stays on u1. Calling
    // it again in the middle of a test acts as a change of user or balance for widgets that
    // already exist.
    void signIn(const QString &uid, qint64 balance)
    {
        UserModel user;
        UserProvider provider;
        provider.uid = uid;
        provider.displayName = QStringLiteral("Uma");
        user.userProvider = provider;
        user.provider = QStringLiteral("google");
        user.tokenBalance = balance;
        appContainer().read<ControllerAccount>().setUser(user);
    }

    test::FakeClock clock;
    test::StoreFixture store;
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    ProjectModel project;
};

TEST_F(IdeSessionModeBarTest, BackIsLabelledByTheRouteBelowAndCallsBack)
{
    int backs = 0;
    IdeSessionModeBarWidget bar(QStringLiteral("Shop"), [&] { ++backs; });
    bar.resize(1400, 40);
    bar.show();
    EXPECT_EQ(bar.backButton()->label(), QStringLiteral("Projects"));
    EXPECT_EQ(bar.backButton()->tooltipText(), QStringLiteral("Back to Projects"));

    ControllerNavigator &navigator = appContainer().read<ControllerNavigator>();
    // Over the editor, the editor's entry is named after the project.
    navigator.goToBillingView(nullptr);
    test::processEvents();
    EXPECT_EQ(bar.backButton()->label(), QStringLiteral("Shop"));
    EXPECT_EQ(bar.backButton()->tooltipText(), QStringLiteral("Back to Shop"));
    // Nothing below: back leads to the projects.
    navigator.goToDashboardView(nullptr);
    test::processEvents();
    EXPECT_EQ(bar.backButton()->label(), QStringLiteral("Projects"));
    QTest::mouseClick(bar.backButton(), Qt::LeftButton);
    // The count also proves that the two route changes above did not run the callback; only the
    // click did.
    EXPECT_EQ(backs, 1);
}

TEST_F(IdeSessionModeBarTest, TheNameIsShownAsTypedAndEmptyPartsDragTheWindow)
{
    // A name that looks like markup: a label left to detect the format would show a bold x, while
    // plain text keeps the tags visible.
    IdeSessionModeBarWidget bar(QStringLiteral("<b>x</b>"), {});
    bar.resize(1400, 40);
    bar.show();
    test::processEvents();
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(bar.titleLabel()->textFormat(), Qt::PlainText);
    // The bar is given only the name, so the type comes from the current project, whose typeId is
    // flutter_app.
    EXPECT_EQ(bar.typeLabel()->text(), QStringLiteral("App"));

    // Left of the toggle past the identity, and right of it before the controls.
    const auto *left = bar.findChild<QWidget *>(QStringLiteral("modeBarLeftDrag"));
    ASSERT_NE(left, nullptr);
    EXPECT_GT(left->width(), 100);
    const QPoint emptyLeft = left->mapTo(&bar, left->rect().center());
    // childAt() returns the innermost child at the point, so here the drag region itself must be
    // on top, with nothing covering it.
    EXPECT_NE(qobject_cast<OrvaneDesktopTitleBarDragRegion *>(bar.childAt(emptyLeft)), nullptr);
    const QWidget *toggle = bar.surfaceToggle();
    // Takes the toggle's right edge in bar coordinates and goes 20 px further, at half the bar's
    // height.
    const QPoint emptyRight(toggle->mapTo(&bar, QPoint(toggle->width(), 0)).x() + 20, bar.height() / 2);
    QWidget *under = bar.childAt(emptyRight);
    bool dragging = false;
    // On this side another widget may lie inside the drag region, so the search climbs the parents
    // and stops at the bar. With no child at the point the loop does not run and the check below
    // fails.
    for (QWidget *w = under; w && w != &bar; w = w->parentWidget())
        dragging = dragging || qobject_cast<OrvaneDesktopTitleBarDragRegion *>(w) != nullptr;
    EXPECT_TRUE(dragging);
    EXPECT_EQ(qobject_cast<OrvaneToolbarSegmentButton *>(under), nullptr);
}

TEST_F(IdeSessionModeBarTest, UnderFourHundredFortyTheTrailingControlsTurnToIcons)
{
    // The unread ticket is stored and seen by the controller before the bar is made, so the
    // support dot is expected at both widths.
    store.put(SupportTicketHelper::kTicketsPath + QStringLiteral("/t1"),
              {{"ownerUid", "u1"}, {"ownerUnreadCount", 2}, {"unreadCount", 0}});
    appContainer().read<ControllerSupport>().watchSupportUnreadBadge();
    ASSERT_TRUE(test::pumpUntil([] {
        test::StoreFixture::deliver();
        return appContainer().read<ControllerSupport>().hasSupportUnread();
    }));

    IdeSessionModeBarWidget bar(QStringLiteral("Shop"), {});
    // One bar is resized from 1400 to 900, so the second row also checks the switch from full to
    // compact on a living widget. The widths are those of the whole bar.
    struct Case {
        int width;
        bool compact;
        QString publish;
        int dotInset;
    };
    const Case cases[] = {{1400, false, QStringLiteral("Publish"), 2}, {900, true, QString(), 4}};
    for (const Case &c : cases) {
        bar.resize(c.width, 40);
        bar.show();
        test::processEvents();
        ASSERT_EQ(bar.trailingCompact(), c.compact) << c.width;
        // The limit applies to the trailing slot, not to the bar: the slot must be narrower than
        // compactBelow exactly when the controls are compact.
        EXPECT_EQ(bar.trailingSlot()->width() < IdeSessionModeBarWidget::compactBelow, c.compact);
        // The controls are looked up again after each resize, so the checks do not depend on the
        // same objects surviving the switch.
        auto *publish = bar.findChild<IdeModeBarPublishButton *>();
        auto *support = bar.findChild<IdeModeBarSupportButton *>();
        auto *firebase = bar.findChild<IdeModeBarFirebaseButton *>();
        auto *tokens = bar.findChild<IdeTokenDisplay *>();
        ASSERT_TRUE(publish && support && firebase && tokens && bar.versionChip());
        EXPECT_EQ(modeBarGlyphLabel(publish->button()), c.publish);
        EXPECT_EQ(modeBarGlyphLabel(support->button()), c.compact ? QString() : QStringLiteral("Support"));
        EXPECT_EQ(modeBarGlyphLabel(firebase->button()), c.compact ? QString() : QStringLiteral("Firebase"));
        EXPECT_EQ(tokens->isCompact(), c.compact);
        // The version chip counts as compact if its text is empty or its label is hidden within
        // the bar. The label is looked up only when there is text.
        EXPECT_EQ(bar.versionChip()->labelText().isEmpty() || !bar.versionChip()->findChild<QLabel *>(
                                                                     QStringLiteral("chipLabel"))->isVisibleTo(&bar),
                  c.compact);
        ASSERT_NE(support->dot(), nullptr);
        const QRect button = support->button()->geometry();
        // QRect::right() is one less than the true edge, hence the + 1 on both sides. The
        // difference is the gap between the right edges of dot and button: 2 px in full form, 4 px
        // when compact. Comparing the two geometries works only while both widgets have the same
        // parent.
        EXPECT_EQ(button.right() + 1 - (support->dot()->geometry().right() + 1), c.dotInset);
        EXPECT_EQ(support->dot()->geometry().top(), IdeModeBarSupportButton::dotTop);
        EXPECT_EQ(modeBarGlyphLabel(support->button()).isEmpty(), c.compact);
        auto *content = qobject_cast<IdeToolbarGlyphLabel *>(support->button()->child());
        EXPECT_EQ(content->color(), QColor::fromRgba(0xFFF26623));
    }
}

TEST_F(IdeSessionModeBarTest, UnreadSupportRecoloursTheSameButtonAndTheDotComesAndGoes)
{
    ControllerSupport &support = appContainer().read<ControllerSupport>();
    support.watchSupportUnreadBadge();
    IdeModeBarSupportButton button(project, false);
    button.resize(120, 32);
    button.show();
    test::processEvents();
    // QPointer becomes null when the button is destroyed, so the later checks can prove that the
    // very same button was recoloured and not replaced. The content pointer taken below relies on
    // that too.
    const QPointer<OrvaneToolbarSegmentButton> segment = button.button();
    auto *content = qobject_cast<IdeToolbarGlyphLabel *>(segment->child());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(button.dot(), nullptr);
    EXPECT_EQ(content->color(), rgba(OrvaneColors::mutedText));

    // Writes the ticket at the same path with the given count, then delivers store changes until
    // the controller's flag agrees. With 0 it waits for the flag to drop, so the same helper
    // serves both directions.
    const auto unreadReplies = [&](int count) {
        store.put(SupportTicketHelper::kTicketsPath + QStringLiteral("/t1"),
                  {{"ownerUid", "u1"}, {"ownerUnreadCount", count}, {"unreadCount", 0}});
        return test::pumpUntil([&] {
            test::StoreFixture::deliver();
            return support.hasSupportUnread() == (count > 0);
        });
    };
    ASSERT_TRUE(unreadReplies(2));
    // Objects given to deleteLater() stay alive until this event type is delivered, and a plain
    // processEvents() can leave them waiting. Without this line a button already due for deletion
    // would still pass the null check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(segment.isNull());
    EXPECT_EQ(button.button(), segment.data());
    EXPECT_EQ(content->color(), QColor::fromRgba(0xFFF26623));
    ASSERT_NE(button.dot(), nullptr);
    EXPECT_TRUE(button.dot()->isVisible());

    ASSERT_TRUE(unreadReplies(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(segment.isNull());
    EXPECT_EQ(button.dot(), nullptr);
    EXPECT_EQ(content->color(), rgba(OrvaneColors::mutedText));
}

TEST_F(IdeSessionModeBarTest, OnlyTheOwnerMayPublish)
{
    IdeModeBarPublishButton owner(project, false);
    EXPECT_EQ(owner.button()->tooltipText(), QStringLiteral("Publish & distribute"));
    EXPECT_TRUE(owner.button()->isEnabledForTaps());

    // u2 is a member with the edit role, so this shows that editing rights are not enough to
    // publish. The button made for the owner updates itself.
    signIn(QStringLiteral("u2"), 10);
    test::processEvents();
    EXPECT_EQ(owner.button()->tooltipText(), QStringLiteral("Ask the owner of this project to publish"));
    EXPECT_FALSE(owner.button()->isEnabledForTaps());
    auto *content = qobject_cast<IdeToolbarGlyphLabel *>(owner.button()->child());
    EXPECT_LT(content->color().alphaF(), 0.41);
}

TEST_F(IdeSessionModeBarTest, TheBalanceChipShowsGroupedDigitsTurnsAmberAtZeroAndHidesSignedOut)
{
    IdeTokenBalanceChipWidget chip(false);
    ASSERT_NE(chip.display(), nullptr);
    // The fixture's balance of 12345 is grouped in threes from the right, and the tooltip uses the
    // same text.
    EXPECT_EQ(chip.display()->balanceText(), QStringLiteral("12 345"));
    EXPECT_EQ(chip.display()->chip()->tooltipText(), QStringLiteral("Open billings · 12 345 tokens"));
    EXPECT_FALSE(chip.display()->isExhausted());

    // A balance of exactly 0 already counts as exhausted. The display is fetched from the chip
    // again after each change and not kept in a variable, because the chip can drop it.
    signIn(QStringLiteral("u1"), 0);
    test::processEvents();
    ASSERT_NE(chip.display(), nullptr);
    EXPECT_TRUE(chip.display()->isExhausted());
    EXPECT_EQ(chip.display()->iconColor(), QColor::fromRgba(0xFFF7951F));
    EXPECT_EQ(chip.display()->borderColor(), withAlphaColor(0xFFF7951F, 0.45));

    // No user means signed out: the chip then has no display at all, so callers of display() must
    // expect null.
    appContainer().read<ControllerAccount>().setUser(std::nullopt);
    test::processEvents();
    EXPECT_EQ(chip.display(), nullptr);
    EXPECT_TRUE(chip.isHidden());
}

TEST_F(IdeSessionModeBarTest, ThePresenceEyeCountsActiveEditors)
{
    // Entries are keyed by uid, so each person has one. The heartbeat is taken from the fake
    // clock, which makes the entry current in test time whatever the real time is.
    const auto putPresence = [&](const QString &uid) {
        store.put(QStringLiteral("Projects/p1/EditorPresence/") + uid,
                  {{"uid", uid},
                   {"displayName", uid},
                   {"isSupport", false},
                   {"mode", "edit"},
                   {"heartbeatAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs()))}});
    };
    ControllerProjectEditorPresence &presence = appContainer().read<ControllerProjectEditorPresence>();
    presence.watchProjectIds({QStringLiteral("p1")});
    ProjectEditorPresenceEyeWidget eye(QStringLiteral("p1"));
    putPresence(QStringLiteral("u1"));
    // Waits for the first editor alone, so that the singular tooltip can be read before the others
    // join.
    ASSERT_TRUE(test::pumpUntil([&] {
        test::StoreFixture::deliver();
        return eye.count() == 1;
    }));
    EXPECT_EQ(eye.toolTip(), QStringLiteral("1 person in this project"));
    putPresence(QStringLiteral("u2"));
    // u3 is not among the project's members and is still counted: the number comes from the
    // presence entries, not from the member list.
    putPresence(QStringLiteral("u3"));
    ASSERT_TRUE(test::pumpUntil([&] {
        test::StoreFixture::deliver();
        return eye.count() == 3;
    }));
    EXPECT_EQ(eye.toolTip(), QStringLiteral("3 people in this project"));
    // Ends the watch while the store behind it still exists.
    presence.unwatch();

    ProjectEditorPresenceEyeWidget none{QString()};
    EXPECT_TRUE(none.isHidden());
}

TEST_F(IdeSessionModeBarTest, FirebaseNotConnectedOpensOneConnectDialogHoweverOftenItIsTapped)
{
    auto services = std::make_shared<test::FakeFirebaseSetupServices>();
    services->stored = false;
    ControllerIntegration &integrations = appContainer().read<ControllerIntegration>();
    integrations.setSetupServices(services);
    // The folder is removed when this object is destroyed. Declared before the window, it outlasts
    // the button that was given its path.
    QTemporaryDir folder;
    // Works on a copy, so the fixture's project stays without a local path.
    ProjectModel local = project;
    local.localDiskPath = folder.path();
    QWidget window;
    window.resize(800, 600);
    auto *button = new IdeModeBarFirebaseButton(local, false, &window);
    window.show();
    test::processEvents();
    EXPECT_FALSE(button->connected());
    EXPECT_EQ(button->button()->tooltipText(), QStringLiteral("Connect Firebase"));
    QApplication::setActiveWindow(&window);
    // Two taps with events run in between: the second arrives while the first is already being
    // handled and must not open another dialog.
    QTest::mouseClick(button->button()->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    test::processEvents();
    QTest::mouseClick(button->button()->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(test::pumpUntil([&] { return !window.findChildren<FirebaseSetupDialogWidget *>().isEmpty(); }));
    // Gives a second dialog the chance to appear before the count; checking right after the first
    // one is found could miss it.
    test::processEvents();
    const QList<FirebaseSetupDialogWidget *> dialogs = window.findChildren<FirebaseSetupDialogWidget *>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first()->titleLabel()->text(), QStringLiteral("Connect Firebase"));
    QTest::mouseClick(dialogs.first()->cancelButton(), Qt::LeftButton);
    // The close is complete either when the dialog no longer belongs to a route or when its route
    // reports itself closed.
    ASSERT_TRUE(test::pumpUntil([&] { return OrvaneModalRoute::of(dialogs.first()) == nullptr ||
                                             OrvaneModalRoute::of(dialogs.first())->isClosed(); }));
    test::processEvents();
    EXPECT_FALSE(button->connected());
    integrations.setSetupServices(nullptr);
}

TEST_F(IdeSessionModeBarTest, FirebaseUnlinkedElsewhereTurnsBackToConnectWithoutAskingAgain)
{
    ControllerIntegration &integrations = appContainer().read<ControllerIntegration>();
    // The binding in the controller and the stored config name the same Firebase project. The
    // button turns connected only after its query has been answered, hence the wait below.
    integrations.setFirebaseBinding(IntegrationBindingModel{QStringLiteral("fire-1"), QStringLiteral("Fire")});
    store.put(QStringLiteral("Projects/p1/FirebaseConfig/config"),
              {{"isConnected", true}, {"firebaseProjectId", "fire-1"}});
    IdeModeBarFirebaseButton button(project, false);
    ASSERT_TRUE(test::pumpUntil([&] { return button.connected(); }));
    EXPECT_EQ(button.button()->tooltipText(), QStringLiteral("Open Firebase console"));
    EXPECT_EQ(button.queries(), 1);

    // Only the controller's binding is removed; the stored config still says connected. The button
    // must therefore follow the binding, and the unchanged query count shows that it did not read
    // the store again.
    integrations.setFirebaseBinding(std::nullopt);
    test::processEvents();
    EXPECT_FALSE(button.connected());
    EXPECT_EQ(button.button()->tooltipText(), QStringLiteral("Connect Firebase"));
    EXPECT_EQ(button.queries(), 1);
}

TEST_F(IdeSessionModeBarTest, MovingBetweenRoutesKeepsTheTrailingControlsAndAProjectChangeRemakesThem)
{
    IdeSessionModeBarWidget bar(QStringLiteral("Shop"), [] {});
    bar.resize(1400, 40);
    bar.show();
    test::processEvents();
    // Held as a QPointer so that a remade button shows up as null. The query count is the second
    // witness, since a new button would ask the store for itself.
    QPointer<IdeModeBarFirebaseButton> firebase = bar.findChild<IdeModeBarFirebaseButton *>();
    ASSERT_NE(firebase, nullptr);
    EXPECT_EQ(firebase->queries(), 1);

    // Only the back label follows the route: the store is not asked again.
    ControllerNavigator &navigator = appContainer().read<ControllerNavigator>();
    navigator.goToBillingView(nullptr);
    test::processEvents();
    navigator.goToDashboardView(nullptr);
    test::processEvents();
    // Delivers pending deletions first; otherwise a button that had been replaced could still look
    // alive here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(firebase.isNull());
    EXPECT_EQ(bar.findChild<IdeModeBarFirebaseButton *>(), firebase.data());
    EXPECT_EQ(firebase->queries(), 1);

    // The same project told again changes nothing either.
    appContainer().read<ControllerProject>().setProject(project);
    test::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(firebase.isNull());

    // Another owner: the publish button must be made for the new project.
    ProjectModel handedOver = project.copyWith({.ownerUid = QStringLiteral("u2"),
                                                .memberRoles = projectMemberRolesAfterOwnershipTransfer(
                                                    project.memberRoles, QStringLiteral("u2"), QStringLiteral("u1"))});
    // The project keeps its uid and only the owner and roles differ, so comparing uids alone would
    // not be enough to notice the change.
    appContainer().read<ControllerProject>().setProject(handedOver);
    test::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The reverse of the checks above: this time the old control must really be destroyed.
    EXPECT_TRUE(firebase.isNull());
    auto *publish = bar.findChild<IdeModeBarPublishButton *>();
    ASSERT_NE(publish, nullptr);
    // u1 is still signed in but no longer owns the project, so the new publish button is disabled.
    EXPECT_FALSE(publish->button()->isEnabledForTaps());
}

TEST_F(IdeSessionModeBarTest, TheVersionChipOpensTheSaveDialog)
{
    QWidget window;
    auto *host = new QWidget;
    auto *messenger = new OrvaneScaffoldMessenger(host, &window);
    window.resize(1600, 800);
    // Sizes are set by hand because the test gives neither the window nor the host a layout.
    messenger->resize(1600, 800);
    auto *bar = new IdeSessionModeBarWidget(QStringLiteral("Shop"), {}, host);
    bar->resize(1600, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    test::processEvents();
    ASSERT_NE(bar->versionChip(), nullptr);
    OrvaneToolbarSegmentButton *chip = bar->versionChip()->chip();
    ASSERT_NE(chip, nullptr);
    // The click goes to the ink well inside the chip, the part that takes taps, at a point just
    // within its corner.
    QTest::mouseClick(chip->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    // The dialog opens some time after the click, so the test waits until the window has a route
    // on top.
    ASSERT_TRUE(test::pumpUntil([&] { return OrvaneModalRoutes::instance().topFor(&window) != nullptr; }));
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
    bool titled = false;
    for (QLabel *label : route->findChildren<QLabel *>())
        titled = titled || label->text() == QStringLiteral("Save");
    EXPECT_TRUE(titled);
}

TEST_F(IdeSessionModeBarTest, TheSurfaceToggleSwitchesSurfacesAndDesignOpensTheAiPanel)
{
    ControllerIdeSettings &settings = appContainer().read<ControllerIdeSettings>();
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    // Set before the toggle is made, so the first checks do not depend on the default surface.
    settings.setWorkbenchSurface(WorkbenchSurface::design);
    WorkbenchSurfaceToggleWidget toggle;
    toggle.show();
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("Workspace: Design"));
    EXPECT_EQ(toggle.segmentLabel(WorkbenchSurface::dev), QStringLiteral("Dev"));
    EXPECT_EQ(toggle.segment(WorkbenchSurface::dev)->tooltipText(), QStringLiteral("Dev — files and code editor"));

    QTest::mouseClick(toggle.segment(WorkbenchSurface::dev)->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    test::processEvents();
    EXPECT_EQ(settings.workbenchSurface(), WorkbenchSurface::dev);
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("Workspace: Dev"));
    // Looks the segment up on each call, because a switch makes the segments anew and a kept
    // pointer would go stale.
    const auto colorOf = [&](WorkbenchSurface surface) {
        return qobject_cast<IdeToolbarGlyphLabel *>(toggle.segment(surface)->child())->color();
    };
    EXPECT_EQ(colorOf(WorkbenchSurface::dev), QColor::fromRgba(0xFFF26623));
    EXPECT_NE(colorOf(WorkbenchSurface::design), QColor::fromRgba(0xFFF26623));

    // This call flips the state, so the assertion below makes sure the panel is really collapsed.
    // Otherwise the final check could pass without the click having done anything.
    session.toggleAiPanelCollapsed();
    ASSERT_TRUE(session.aiPanelCollapsed());
    QTest::mouseClick(toggle.segment(WorkbenchSurface::design)->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    test::processEvents();
    EXPECT_EQ(settings.workbenchSurface(), WorkbenchSurface::design);
    EXPECT_FALSE(session.aiPanelCollapsed());
}

// The segments are made again on every switch: the one the keyboard
// pressed keeps the focus and its ring.
TEST_F(IdeSessionModeBarTest, APressedSurfaceSegmentKeepsTheKeyboard)
{
    ControllerIdeSettings &settings = appContainer().read<ControllerIdeSettings>();
    settings.setWorkbenchSurface(WorkbenchSurface::design);
    IdeSessionModeBarWidget bar(QStringLiteral("Shop"), {});
    bar.resize(1400, 40);
    bar.show();
    bar.activateWindow();
    // Keyboard focus exists only in an active window; without this wait focusWidget() could be
    // null in the key clicks below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    test::processEvents();
    WorkbenchSurfaceToggleWidget *toggle = bar.surfaceToggle();
    // A known starting point: from the back button the next tab stops are the Design segment and
    // then the Dev segment.
    bar.backButton()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), toggle->segment(WorkbenchSurface::design)->inkWell());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), toggle->segment(WorkbenchSurface::dev)->inkWell());

    // Both rows aim at Dev on purpose. Return switches from Design to Dev; Space then presses the
    // segment that is already selected, which must keep focus and ring as well.
    for (const auto &[key, surface] : {std::pair{Qt::Key_Return, WorkbenchSurface::dev},
                                       std::pair{Qt::Key_Space, WorkbenchSurface::dev}}) {
        // The key goes to whatever has the focus, so the second round also relies on the first
        // having left it on the Dev segment.
        QTest::keyClick(QApplication::focusWidget(), key);
        test::processEvents();
        ASSERT_EQ(settings.workbenchSurface(), surface);
        // Fetched after the press, since the segment that was pressed may have been replaced by a
        // new one.
        QWidget *pressed = toggle->segment(surface)->inkWell();
        EXPECT_EQ(QApplication::focusWidget(), pressed);
        EXPECT_TRUE(OrvaneFocusRing::isShownOn(pressed));
    }
    // Shift+Tab has to reach Design from the remade Dev segment, so the tab order must survive the
    // switch too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), toggle->segment(WorkbenchSurface::design)->inkWell());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    test::processEvents();
    EXPECT_EQ(settings.workbenchSurface(), WorkbenchSurface::design);
    EXPECT_EQ(QApplication::focusWidget(), toggle->segment(WorkbenchSurface::design)->inkWell());
}

TEST_F(IdeSessionModeBarTest, TheGearOpensTheProjectsSettingsAndTheEyeListsThePeople)
{
    QWidget window;
    auto *host = new QWidget;
    auto *messenger = new OrvaneScaffoldMessenger(host, &window);
    window.resize(1600, 900);
    messenger->resize(1600, 900);
    auto *gear = new IdeModeBarSettingsButton(project, host);
    auto *eye = new ProjectEditorPresenceEyeWidget(project.uid, {}, host);
    // Moved aside so that the eye does not lie over the gear, which stays at the host's left edge.
    eye->move(100, 0);
    window.show();
    QApplication::setActiveWindow(&window);
    test::processEvents();
    EXPECT_EQ(gear->chip()->tooltipText(), QStringLiteral("Settings"));
    QTest::mouseClick(gear->chip()->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(test::pumpUntil([&] { return window.findChild<IdeSettingsDialog *>() != nullptr; }));
    auto *dialog = window.findChild<IdeSettingsDialog *>();
    ASSERT_TRUE(dialog->liveProject().has_value());
    EXPECT_EQ(dialog->liveProject()->uid, QStringLiteral("p1"));
    // The team section is expected because the signed-in user u1 owns the project.
    EXPECT_TRUE(dialog->visibleSections().contains(IdeSettingsSection::teamAccess));
    OrvaneModalRoutes::instance().topFor(&window)->pop();
    // The settings route must be gone before the eye is clicked; otherwise the next wait would
    // find it at once and read the labels of the wrong dialog.
    ASSERT_TRUE(test::pumpUntil([&] { return OrvaneModalRoutes::instance().topFor(&window) == nullptr; }));

    QTest::mouseClick(eye, Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return OrvaneModalRoutes::instance().topFor(&window) != nullptr; }));
    QStringList texts;
    for (QLabel *label : OrvaneModalRoutes::instance().topFor(&window)->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("People in this project")));
    // This test stores no presence entries, so the list is empty and shows its placeholder text.
    EXPECT_TRUE(texts.contains(QStringLiteral("Nobody else is in this project right now.")));
}

} // namespace
} // namespace orvane
