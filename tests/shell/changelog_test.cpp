/*
 * Covers the release notes from the stored entry to the dialog. The first tests check how an entry
 * is read from a map and how its Markdown is shown. The gate tests then run whole program starts:
 * a new AppUpdateGate looks at the account, the required version and the version last seen in the
 * local store, and opens the dialog or stays silent. Only the Continue button is expected to store
 * the version as seen.
 */
#include "app/account/controller_account.h"
#include "app/platform/app_constant.h"
#include "app/platform/navigator.h"
#include "app/roadmap/changelog_entry_model.h"
#include "app/roadmap/changelog_markdown_view.h"
#include "app/roadmap/controller_roadmap.h"
#include "app/shell/app_changelog_helper.h"
#include "app/shell/app_launch_core_helper.h"
#include "app/shell/app_update_gate.h"
#include "app/shell/controller_app_update.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_modal_route.h"

#include <QPointer>
#include "app/ui/orvane_modal_routes.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/test_root_navigator.h"
#include "tests/shell/app_update_test_env.h"

#include <QLabel>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

TEST(ChangelogEntryTest, MissingAndWrongTypedFieldsTakeTheirDefaults)
{
    const auto empty = ChangelogEntryModel::fromMap({});
    EXPECT_EQ(empty.uid, QString());
    EXPECT_EQ(empty.title, QString());
    EXPECT_EQ(empty.body, QString());
    EXPECT_EQ(empty.authorDisplayName, QStringLiteral("Member"));
    EXPECT_FALSE(empty.version);

    // Plain values turn into text, so 5 gives "5" and true gives "true"; a list has no text form
    // and leaves the body empty.
    const auto wrong = ChangelogEntryModel::fromMap(
        {{"uid", "c1"}, {"title", 5}, {"body", QVariantList{}}, {"version", true}, {"authorDisplayName", "Ana"}});
    EXPECT_EQ(wrong.uid, QStringLiteral("c1"));
    // A number or truth value where text belongs reads as its text.
    EXPECT_EQ(wrong.title, QStringLiteral("5"));
    EXPECT_EQ(wrong.body, QString());
    EXPECT_EQ(wrong.version, std::optional<QString>(QStringLiteral("true")));
    EXPECT_EQ(wrong.authorDisplayName, QStringLiteral("Ana"));
}

TEST(ChangelogEntryTest, NotesShowRawHtmlAsTheTextItIs)
{
    ChangelogMarkdownView view(QStringLiteral("### New\n- **Faster** builds\n\n<img src=x onerror=y><b>bold</b>"));
    const QString text = view.plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Faster builds")));
    EXPECT_TRUE(text.contains(QStringLiteral("<b>bold</b>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<img src=x onerror=y>")));
    // toHtml() writes a literal < as &lt;, so <img can only turn up here if the notes had produced
    // a real image.
    for (const QTextDocument *document : view.documents())
        EXPECT_FALSE(document->toHtml().contains(QStringLiteral("<img")));
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
}

class ChangelogGateTest : public AppUpdateTestBase {
protected:
    static inline const QString seenKey = QStringLiteral("last_changelog_seen_version");

    void SetUp() override
    {
        // The base empties the controller registry, so the update controller may only be fetched
        // after it.
        AppUpdateTestBase::SetUp();
        AppLaunchCoreHelper::resetForTest();
        update().setPendingAiWorkProbe([] { return true; });
        // The local store is one for the whole process, so a version stored by an earlier test
        // would keep the dialog away.
        localStore().getStorage().remove(seenKey);
        // The entry carries 1.0.0, the installed version that the base sets; the same text is
        // later expected under seenKey.
        store.put(AppConstant::changelogPath + QStringLiteral("/c1"),
                  {{"title", "Orvane Vivodur 1.0"}, {"body", "### Features\n- Release notes"}, {"version", "1.0.0"}});
        // With no server values the default 1.0.0 is required, which the installed 1.0.0 meets, so
        // no update stands in the way of the notes.
        initConfig({});
    }

    void TearDown() override
    {
        // Removed before the base runs, because its TearDown flushes the store and so writes out
        // this removal as well.
        localStore().getStorage().remove(seenKey);
        AppUpdateTestBase::TearDown();
        AppLaunchCoreHelper::resetForTest();
    }

    ControllerAppUpdate &update() { return appContainer().read<ControllerAppUpdate>(); }

    void signIn()
    {
        // Signing in takes two steps: the auth client gets its user, and the account controller
        // gets the matching model.
        auth->setUser(FakeAuthClient::sampleUser());
        UserModel user;
        UserProvider provider;
        provider.uid = QStringLiteral("user-1");
        provider.displayName = QStringLiteral("Ana");
        user.userProvider = provider;
        user.provider = QStringLiteral("google");
        appContainer().read<ControllerAccount>().setUser(user);
    }

    AppChangelogDialogWidget *dialog() const
    {
        // Null while no dialog is in the window, which the tests read as "nothing shown".
        return root.navigator().window()->findChild<AppChangelogDialogWidget *>();
    }

    // One start of the program: a new gate runs its bootstrap.
    AppChangelogDialogWidget *start(std::unique_ptr<AppUpdateGate> &gate)
    {
        gate = std::make_unique<AppUpdateGate>(new QLabel);
        AfterFrame::pump();
        // The result of the wait is ignored on purpose of the return value: a start that shows
        // nothing uses up the full 1500 and then returns null.
        pumpUntil([&] { return dialog() != nullptr; }, 1500);
        return dialog();
    }

    void closeWithPump(std::function<void()> how)
    {
        how();
        // Closing can show in several ways, so the wait ends when the dialog is gone, hidden, or
        // no modal route is left.
        pumpUntil([&] { return dialog() == nullptr || !dialog()->isVisible() ||
                           OrvaneModalRoutes::instance().count() == 0; });
        // Lets timed work of the closing come due on the fake clock. The deferred deletes are then
        // delivered, so that a closed dialog is not found again by the next start.
        clock.advance(1000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    StoreFixture store;
    InstalledFakeAuth auth;
    // Mutable because the const dialog() reaches the window through it.
    mutable TestRootNavigator root;
};

TEST_F(ChangelogGateTest, ContinueStoresTheVersionAndTheNextStartShowsNothing)
{
    signIn();
    std::unique_ptr<AppUpdateGate> gate;
    AppChangelogDialogWidget *shown = start(gate);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->titleLabel()->text(), QStringLiteral("Orvane Vivodur 1.0"));
    EXPECT_EQ(AppChangelogDialogWidget::subtitleFor(ChangelogEntryModel::fromMap({{"version", " 1.0.0 "}})),
              QStringLiteral("Version 1.0.0"));
    EXPECT_EQ(AppChangelogDialogWidget::subtitleFor(ChangelogEntryModel::fromMap({})), QStringLiteral("What's new"));
    EXPECT_TRUE(shown->notes()->plainText().contains(QStringLiteral("Release notes")));
    EXPECT_TRUE(gate->changelogCheckStarted());

    // A click outside does not close it.
    // The route deletes itself once closed.
    QPointer<OrvaneModalRoute> route = OrvaneModalRoute::of(shown);
    // Checked before the click, since a route that was null from the start would also pass the
    // closed check further down.
    ASSERT_FALSE(route.isNull());
    // The point (2, 2) is in the corner of the route, away from the dialog.
    QTest::mouseClick(route.data(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(route->isClosed());

    closeWithPump([&] { shown->continueButton()->click(); });
    // A null pointer means the route has already deleted itself, which counts as closed.
    EXPECT_TRUE(!route || route->isClosed());
    EXPECT_EQ(localStore().getByKey<QString>(seenKey), std::optional<QString>(QStringLiteral("1.0.0")));

    // A second gate over the same store plays the next start; the stored 1.0.0 keeps it silent.
    std::unique_ptr<AppUpdateGate> nextStart;
    EXPECT_EQ(start(nextStart), nullptr);
}

TEST_F(ChangelogGateTest, CloseButtonAndEscapeLeaveTheNotesForTheNextStart)
{
    signIn();
    // Both ways run against the same store, so the dialog of the second round also proves that the
    // first one left the notes unseen.
    for (const bool useEscape : {false, true}) {
        std::unique_ptr<AppUpdateGate> gate;
        AppChangelogDialogWidget *shown = start(gate);
        ASSERT_NE(shown, nullptr) << useEscape;
        // The route deletes itself once closed.
        QPointer<OrvaneModalRoute> route = OrvaneModalRoute::of(shown);
        closeWithPump([&] {
            if (useEscape)
                QTest::keyClick(shown, Qt::Key_Escape);
            else
                shown->closeButton()->click();
        });
        EXPECT_TRUE(!route || route->isClosed());
        EXPECT_FALSE(localStore().getByKey<QString>(seenKey));
    }
}

TEST_F(ChangelogGateTest, NothingShowsWhenSeenSignedOutOrUpdating)
{
    // The stored version with blanks around it still counts as seen.
    signIn();
    localStore().setByKey(seenKey, QStringLiteral(" 1.0.0 "));
    EXPECT_FALSE(runTask(update().shouldShowChangelogPopup()));
    std::unique_ptr<AppUpdateGate> seen;
    EXPECT_EQ(start(seen), nullptr);
    localStore().getStorage().remove(seenKey);
    // True again once the key is gone, so it was the stored version that held the dialog back.
    EXPECT_TRUE(runTask(update().shouldShowChangelogPopup()));

    // Signed out: no dialog in this process, even after signing in later.
    appContainer().read<ControllerAccount>().setUser(std::nullopt);
    std::unique_ptr<AppUpdateGate> signedOut;
    EXPECT_EQ(start(signedOut), nullptr);
    // The check counts as started although nobody was signed in, and it is not repeated later.
    EXPECT_TRUE(signedOut->changelogCheckStarted());
    signIn();
    // Gives the gate a reason to look again after the sign-in; still no dialog may come.
    appContainer().read<ControllerConfig>().notifyListeners();
    AfterFrame::pump();
    pumpUntil([&] { return dialog() != nullptr; }, 300);
    EXPECT_EQ(dialog(), nullptr);

    // An update is required: no dialog either.
    signedOut.reset();
    // The user is signed in and the notes are unseen, so only the required 2.0.0, above the
    // installed 1.0.0, can keep the dialog away.
    initConfig(serverRequiring("2.0.0"));
    std::unique_ptr<AppUpdateGate> outdated;
    EXPECT_EQ(start(outdated), nullptr);
}
