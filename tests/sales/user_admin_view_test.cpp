/*
 * Drives the user directory page and its dialogs with real clicks and key presses on widgets in a
 * shown window. The fixture seeds three users, signs in an administrator and builds the controller
 * and the page over a fixture store, with time on a fake clock. Input reaches the controller
 * through the page, and the results are read from labels, tiles and the store. Because loading and
 * dialogs finish over several event rounds, a test has to settle after an action before it looks
 * at the widgets.
 */
#include "app/account/controller_account.h"
#include "app/billing/ai_turn_ledger_functions.h"
#include "app/billing/billing_empty_state_widget.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/remote/embedded_functions.h"
#include "app/sales/controller_user_admin.h"
#include "app/sales/user_admin_cursor_key_dialog.h"
#include "app/sales/user_admin_token_dialog.h"
#include "app/sales/user_admin_user_tile_widget.h"
#include "app/sales/user_admin_view.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_toolbar_back_button.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/tab_round.h"
#include "tests/fixtures/task_runner.h"
#include "tests/fixtures/test_user.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The directory page of a signed-in administrator over the embedded store.
class UserAdminViewTest : public ::testing::Test {
protected:
    // The users are seeded before the account and the page are built, since the account is read
    // from the store and the closing settle waits for the directory to load. Tests therefore start
    // with the tiles in place.
    UserAdminViewTest()
    {
        appContainer().resetForTest();
        BackendApp::installDocumentStore(store.shared()->boundTo(&BackendApp::signedInCaller), store.shared());
        auth->setUser(FakeAuthClient::sampleUser(QStringLiteral("admin1")));
        AuthClient::install(auth);
        AiTurnLedgerFunctions::install();
        putUser("admin1", "Ada Admin", "admin", {{"tokenBalance", 10}});
        putUser("super1", "Sue Super", "superadmin", {{"tokenBalance", 10}});
        putUser("m1", "Mel Member", "member", {{"tokenBalance", 1250}});
        account.setUser(UserModel::fromDirectoryMap(withUid("admin1"), QDateTime::currentDateTimeUtc()));
        ControllerUserAdmin::Dependencies deps;
        deps.account = &account;
        // The store caller is fixed to admin1 and does not follow the account, so a test can
        // change the account's role without changing what the store allows.
        deps.store = store.shared()->boundTo([] { return std::optional<StoreCaller>(StoreCaller{"admin1", "admin1@x.dev"}); });
        controller = std::make_unique<ControllerUserAdmin>(deps);
        window.resize(1100, 900);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        view = new UserAdminView(controller.get(), &account);
        column->addWidget(view);
        window.show();
        settle();
    }
    // Takes things down from the top: open dialogs, then the page, then the globals. The page goes
    // while the controller and account it points to are still alive.
    ~UserAdminViewTest() override
    {
        for (OrvaneModalRoute *route : window.findChildren<OrvaneModalRoute *>())
            route->pop(std::nullopt);
        settle();
        delete view;
        // Objects released with deleteLater may still be waiting, and processEvents does not
        // reliably delete them. Sending the deferred deletions here destroys them before the
        // services are removed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EmbeddedFunctions::clear();
        AuthClient::install(nullptr);
        BackendApp::reset();
        appContainer().resetForTest();
    }

    // Adds the uid at the top level, where the record itself does not hold it, so that the model
    // can be built. The record must exist, as the read is not checked.
    QVariantMap withUid(const char *uid)
    {
        QVariantMap map = *store.read(QStringLiteral("Users/") + uid);
        map.insert("uid", uid);
        return map;
    }

    // Values in extra are inserted last and win over the defaults.
    void putUser(const char *uid, const char *name, const char *role, QVariantMap extra = {})
    {
        QVariantMap record{{"userProvider", QVariantMap{{"uid", uid}, {"displayName", name}, {"email", QString(uid) + "@x.dev"}}},
                           {"userRole", role}};
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            record.insert(it.key(), it.value());
        store.put(QStringLiteral("Users/") + uid, record);
    }

    // Lets pending work finish. Eight rounds run the after-frame callbacks and events and move the
    // clock 100 ms each, 800 ms in total, which gives animations and short delays time to end. It
    // then keeps the clock moving until the controller has stopped loading, and handles the events
    // which that produced.
    void settle()
    {
        for (int i = 0; i < 8; ++i) {
            AfterFrame::pump();
            QCoreApplication::processEvents();
            clock.advance(100);
        }
        // The directory's time comes from the network clock, whose waits run
        // on the fake clock.
        pumpUntil([this] {
            clock.advance(100);
            return !controller->isLoading();
        });
        QCoreApplication::processEvents();
    }

    // Skips hidden tiles, so a user who is filtered out gives null just as an unknown one does.
    // Callers that use the result directly rely on the user being on screen.
    UserAdminUserTileWidget *tileOf(const QString &uid)
    {
        for (UserAdminUserTileWidget *tile : view->tiles()) {
            if (tile->user().userProvider->uid == uid && tile->isVisible())
                return tile;
        }
        return nullptr;
    }

    // A closed dialog can remain a child of the window until it is deleted. Checking its route
    // keeps such a leftover from being returned when the same kind of dialog is opened again.
    // Returns null when none is open.
    template<typename T>
    T *openDialog()
    {
        for (T *dialog : window.findChildren<T *>()) {
            OrvaneModalRoute *route = OrvaneModalRoute::of(dialog);
            if (route && !route->isClosed())
                return dialog;
        }
        return nullptr;
    }

    // A chip takes the focus in its unnamed ink well: a stop is named by its
    // nearest named holder inside `root`.
    static QString nameOfStop(QWidget *stop, const QWidget *root)
    {
        QWidget *named = stop;
        while (named && named != root && named->objectName().isEmpty())
            named = named->parentWidget();
        return named && named != root ? named->objectName() : QString();
    }

    static QStringList labelsOf(QWidget *root)
    {
        QStringList texts;
        for (QLabel *label : root->findChildren<QLabel *>()) {
            // Visibility is judged relative to root, so a label hidden inside it is left out
            // whatever the state of the widgets above root.
            if (label->isVisibleTo(root))
                texts.append(label->text());
        }
        return texts;
    }

    // The order of these members matters. The clock and store come first and so are destroyed
    // last; the controller follows the account it points to, and the window goes before both.
    FakeClock clock;
    StoreFixture store;
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();
    ControllerAccount account;
    std::unique_ptr<ControllerUserAdmin> controller;
    QWidget window;
    // Parented to the window by its layout, but deleted in the destructor so that it is gone
    // before the services it uses.
    UserAdminView *view = nullptr;
};

} // namespace

TEST_F(UserAdminViewTest, TilesCountsAndBanRights)
{
    ASSERT_EQ(view->tiles().size(), 3);
    UserAdminUserTileWidget *own = tileOf("admin1");
    ASSERT_TRUE(own);
    EXPECT_TRUE(labelsOf(own).contains("You"));
    // A ban that is not permitted has no button at all, rather than a disabled one. The own tile
    // lacks it, and so does the super admin's, because the signed-in user is a plain admin.
    EXPECT_EQ(own->banButton(), nullptr);
    EXPECT_EQ(tileOf("super1")->banButton(), nullptr);
    ASSERT_TRUE(tileOf("m1")->banButton());
    EXPECT_EQ(tileOf("m1")->banButton()->text(), "Ban");
    EXPECT_EQ(view->countLabel()->text(), "3 users");

    // The count keeps to the loaded users while the query narrows the list.
    controller->setQuery("mel");
    settle();
    EXPECT_EQ(view->countLabel()->text(), "3 users");
    controller->setQuery(QString());
    // Changes the record behind the controller's back, so the fingerprint shows up in the
    // directory only after the load that follows.
    store.put("Users/m1", [&] {
        QVariantMap m = *store.read("Users/m1");
        m.insert("personalCursorApiKeyFingerprint", "\u2022\u2022\u2022\u2022abcd");
        return m;
    }());
    runTask(controller->loadUsers(true));
    controller->setKeyFilter(UserAdminKeyFilter::withKey);
    settle();
    // The key filter, unlike the query, does change the count: one user with a key out of three
    // loaded.
    EXPECT_EQ(view->countLabel()->text(), "1 of 3");
    renderIfAsked(&window, "user_admin_directory");
}

// A narrow page squeezes the filter row; the chips keep their whole labels,
// counts included.
TEST_F(UserAdminViewTest, FilterChipsKeepTheirCountsOnANarrowPage)
{
    // Goes from 1100 to 360 pixels wide, too little for the filter row to spread out.
    window.resize(360, 800);
    settle();
    const QList<OrvaneOptionChip *> chips = view->findChildren<OrvaneOptionChip *>(QStringLiteral("UserAdminFilterChip"));
    // Without this check the loop would pass on an empty list.
    ASSERT_GE(chips.size(), 3);
    // The size hint is the room the chip wants for its label; a smaller width would mean cut text.
    for (OrvaneOptionChip *chip : chips)
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->options().label.toStdString();
}

TEST_F(UserAdminViewTest, EmptyStatesFollowQueryAndFilter)
{
    struct Case {
        QString query;
        UserAdminKeyFilter filter;
        QString title;
    };
    // In the first case no user has a key, so the filter lets everyone through and the query alone
    // empties the list. In the second the query is empty and the filter does it, which calls for a
    // different title.
    const Case cases[] = {
        {"nobody-here", UserAdminKeyFilter::withoutKey, "No matching users"},
        {"", UserAdminKeyFilter::withKey, "No keys assigned"},
    };
    for (const Case &c : cases) {
        controller->setQuery(c.query);
        controller->setKeyFilter(c.filter);
        settle();
        const auto panels = view->findChildren<BillingEmptyStateWidget *>();
        QStringList titles;
        for (auto *panel : panels) {
            // Hidden panels do not count. Comparing the whole list also proves that exactly one
            // panel is showing.
            if (panel->isVisible())
                titles.append(panel->title());
        }
        EXPECT_EQ(titles, QStringList{c.title}) << c.title.toStdString();
    }
}

TEST_F(UserAdminViewTest, TokenDialogSendsSetToZeroAndShowsTheNewBalance)
{
    QTest::mouseClick(tileOf("m1")->tokenButton(), Qt::LeftButton);
    settle();
    auto *dialog = openDialog<UserAdminTokenDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->balanceLabel()->text(), "1 250 tokens");
    // Tab reads the dialog as it stands: the mode chips, then the amount and
    // the note.
    window.activateWindow();
    // Keyboard focus needs an active window, which a test cannot take for granted.
    QApplication::setActiveWindow(&window);
    QStringList names;
    // The walk starts at the amount field, so the note comes at index 1. The three mode chips
    // stand before the amount in the dialog and are thus the last stops before the round closes.
    for (QWidget *stop : walkTabRound(dialog->amountField(), true, {}, [this] { settle(); }))
        names.append(nameOfStop(stop, dialog));
    const std::string walked = names.join(QStringLiteral(", ")).toStdString();
    ASSERT_GE(names.size(), 5) << walked;
    EXPECT_EQ(names.at(1), "UserAdminTokenNote") << walked;
    EXPECT_EQ(names.mid(names.size() - 3), QStringList(3, QStringLiteral("TokenModeChip"))) << walked;
    // The field drops characters that do not belong to a whole number as they are typed: minus and
    // a vanish, and 12 remains.
    QTest::keyClicks(dialog->amountField(), "-1a2");
    EXPECT_EQ(dialog->amountField()->text(), "12");
    dialog->amountField()->clear();
    QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog->messageLabel()->text(), "Enter a whole number of tokens.");
    // The dialog opens in set mode, and the zero typed next depends on it: set to 0 empties the
    // balance, while adding 0 would leave it at 1250.
    EXPECT_EQ(dialog->mode(), UserAdminTokenMode::set);
    QTest::keyClicks(dialog->amountField(), "0");
    // Return in the field submits just as the button does.
    QTest::keyClick(dialog->amountField(), Qt::Key_Return);
    // Waits for the message as well as for the end of the work, since a dialog that has not yet
    // started is not busy either.
    ASSERT_TRUE(pumpUntil([&] { return !dialog->isBusy() && dialog->messageLabel()->text() == "Token balance updated."; }));
    settle();
    EXPECT_EQ(store.read("Users/m1")->value("tokenBalance").toLongLong(), 0);
    EXPECT_EQ(dialog->balanceLabel()->text(), "0 tokens");
    // The field is emptied after a success, so a second Return does not send the same amount
    // again.
    EXPECT_TRUE(dialog->amountField()->text().isEmpty());
    renderIfAsked(&window, "user_admin_token_dialog");
}

TEST_F(UserAdminViewTest, KeyDialogAsksForAKeyAndShowsOnlyTheFingerprint)
{
    QTest::mouseClick(tileOf("admin1")->keyButton(), Qt::LeftButton);
    settle();
    auto *dialog = openDialog<UserAdminCursorKeyDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->keyField()->echoMode(), QLineEdit::Password);
    // With no key assigned there is nothing to remove, so the button does not exist yet.
    EXPECT_EQ(dialog->removeButton(), nullptr);
    QTest::mouseClick(dialog->assignButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog->messageLabel()->text(), "Paste a Cursor API key.");
    EXPECT_EQ(dialog->eyeButton()->toolTip(), "Show API key");
    // The eye switches the field to plain text and its tooltip to the opposite action.
    QTest::mouseClick(dialog->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->keyField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog->eyeButton()->toolTip(), "Hide API key");
    QTest::keyClicks(dialog->keyField(), "key_own_secret_9876");
    QTest::keyClick(dialog->keyField(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return dialog->messageLabel()->text() == "Saved. This user will use the assigned key."; }));
    // The typed key must not stay in the field once it is saved.
    EXPECT_TRUE(dialog->keyField()->text().isEmpty());
    // The dialog shows what was saved, as the tile does.
    EXPECT_EQ(dialog->currentKeyLabel()->text(), QStringLiteral("\u2022\u2022\u2022\u20229876"));
    // The own account has the key at once; the directory only its fingerprint.
    EXPECT_EQ(account.user()->personalCursorApiKey, QStringLiteral("key_own_secret_9876"));
    settle();
    // Searches the labels of the whole window, tiles and dialog alike, for a middle part of the
    // key. The fingerprint shows just the last four characters, 9876, and so does not match.
    for (QLabel *label : window.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains("own_secret")) << label->text().toStdString();
    EXPECT_EQ(tileOf("admin1")->keyButton()->toolTip(), "Replace Cursor key");
    EXPECT_TRUE(tileOf("admin1")->keyButton()->text().endsWith("9876"));

    // Opened again, it removes the key and shows at once that none is left.
    OrvaneModalRoute::of(dialog)->pop();
    settle();
    QTest::mouseClick(tileOf("admin1")->keyButton(), Qt::LeftButton);
    settle();
    // The pointer has to be fetched again, because it still refers to the dialog that was popped.
    dialog = openDialog<UserAdminCursorKeyDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->currentKeyLabel()->text(), QStringLiteral("\u2022\u2022\u2022\u20229876"));
    ASSERT_NE(dialog->removeButton(), nullptr);
    QTest::mouseClick(dialog->removeButton(), Qt::LeftButton);
    settle();
    // Removing asks first: a confirm dialog opens on top, and the key dialog stays open beneath it
    // to report the result.
    auto *confirm = openDialog<OrvaneConfirmDialog>();
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return dialog->messageLabel()->text() == "Key removed."; }));
    EXPECT_EQ(dialog->currentKeyLabel()->text(), "No key assigned");
    EXPECT_FALSE(store.read("Users/admin1")->contains("personalCursorApiKeyFingerprint"));
}

TEST_F(UserAdminViewTest, AMemberSeesOnlyNotAllowed)
{
    UserModel member = *account.user();
    // Demotes a copy of the user and hands it back to the account. The store still answers as
    // admin1 and the users are already loaded, so the page has to withhold them because of the
    // account's role.
    member.userRole = UserRole::member;
    account.setUser(member);
    settle();
    EXPECT_TRUE(labelsOf(view).contains("Not allowed"));
    EXPECT_TRUE(view->tiles().isEmpty());
}

// Tab alone goes round the directory: the back button, the search, the three
// filter chips and each tile's token and key actions.
TEST_F(UserAdminViewTest, TabGoesRoundTheDirectory)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    auto *back = view->findChild<OrvaneToolbarBackButton *>();
    ASSERT_NE(back, nullptr);
    QStringList names;
    // The walk begins at the back button and settles between stops, so that focus changes have
    // taken effect before the next step.
    for (QWidget *stop : walkTabRound(back, true, {}, [this] { settle(); })) {
        names.append(nameOfStop(stop, view));
        // The page's scroll area draws no ring: the keyboard would stop on nothing.
        EXPECT_TRUE(!qobject_cast<QScrollArea *>(stop)) << names.join(' ').toStdString();
    }
    // The three filter chips are separate stops. The token and key counts are three as well, one
    // of each for the three seeded users.
    EXPECT_EQ(names.count(QStringLiteral("UserAdminFilterChip")), 3) << names.join(' ').toStdString();
    EXPECT_EQ(names.count(QStringLiteral("UserAdminTokenButton")), 3) << names.join(' ').toStdString();
    EXPECT_EQ(names.count(QStringLiteral("UserAdminKeyStatus")), 3) << names.join(' ').toStdString();

    // A tile's actions draw the kit's ring when the keyboard reaches them.
    auto *tokens = view->findChild<QToolButton *>(QStringLiteral("UserAdminTokenButton"));
    ASSERT_NE(tokens, nullptr);
    // The walk leaves the focus where it ended, so it is moved away from the token button before
    // the unfocused picture is taken.
    back->setFocus(Qt::TabFocusReason);
    settle();
    const QImage unfocused = tokens->grab().toImage();
    tokens->setFocus(Qt::TabFocusReason);
    // Focus set from code is not a key press, so the ring is asked for explicitly.
    OrvaneFocusRing::showForKeyboard();
    settle();
    ASSERT_TRUE(OrvaneFocusRing::isShownOn(tokens));
    const QImage focused = tokens->grab().toImage();
    // One pixel in from the left edge at half height lies on the ring's straight side, clear of
    // the corners. For a button 30 pixels high that is the point (1, 15).
    const QPoint onRing(1, tokens->height() / 2);
    EXPECT_EQ(focused.pixelColor(onRing).rgb(), QColor::fromRgba(OrvaneColors::accent).rgb());
    // The same pixel must differ without focus, or the accent colour could belong to the button
    // itself and prove nothing about the ring.
    EXPECT_NE(unfocused.pixelColor(onRing).rgb(), QColor::fromRgba(OrvaneColors::accent).rgb());
}
