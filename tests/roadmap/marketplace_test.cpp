/*
 * Exercises the marketplace from its helpers up to its page and dialogs. The plain tests check key
 * parsing, the category catalogs, the controller's filters and commission, and the listing card's
 * layout and input. The fixture tests push the page or a dialog onto a navigator inside a real
 * window, with a messenger below it to catch snack bars. Time comes from a fake clock, so delays
 * pass when a test advances it, and the fixture's settle() runs frames, events and clock steps
 * together.
 */
#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/controller_config.h"
#include "app/roadmap/controller_marketplace.h"
#include "app/roadmap/marketplace_category.h"
#include "app/roadmap/marketplace_keys_helper.h"
#include "app/roadmap/marketplace_listing_card_widget.h"
#include "app/roadmap/marketplace_listing_detail_dialog_widget.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/roadmap/marketplace_cashout_dialog_widget.h"
#include "app/roadmap/marketplace_view.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "tests/fixtures/test_root_navigator.h"

#include <QLabel>
#include <QTest>
#include <QLineEdit>
#include <QVBoxLayout>

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_remote_config_client.h"
#include "tests/fixtures/task_runner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QStringList marketplaceIds(const QList<MarketplaceCategory> &categories)
{
    QStringList ids;
    for (const MarketplaceCategory &category : categories)
        ids.append(category.id);
    return ids;
}

// The account and configuration a marketplace controller reads.
struct MarketplaceWorld {
    ControllerAccount account;
    ControllerConfig config;
};

} // namespace

TEST(MarketplaceKeys, ParseNormalisesAndValidates)
{
    const MarketplaceKeysHelper &keys = MarketplaceKeysHelper::instance();
    // Commas, semicolons and newlines all separate keys. Each piece is trimmed and lower-cased,
    // empty pieces are dropped, and a repeat is kept only where it first appeared: "Shop" and
    // "shop" become one "shop", ahead of "saas".
    EXPECT_EQ(keys.parseCommaSeparated(QStringLiteral(" Shop , shop;  SaaS \n\n dashboard ,,")),
              (QStringList{"shop", "saas", "dashboard"}));

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QStringLiteral("key%1").arg(i));
    EXPECT_EQ(keys.validateKeys(ten), std::nullopt);
    QStringList shortOne = ten;
    shortOne[3] = QStringLiteral("k");
    EXPECT_EQ(keys.validateKeys(shortOne), QStringLiteral("Each search key must be at least 2 characters."));
    const QString wrongCount = QStringLiteral("Provide exactly 10 search keys.");
    EXPECT_EQ(keys.validateKeys(ten.mid(0, 9)), wrongCount);
    // Eleven keys, two of them too short, still give the count message, so the number of keys is
    // checked before their length.
    EXPECT_EQ(keys.validateKeys(shortOne + QStringList{"x"}), wrongCount);
}

TEST(MarketplaceCategories, FollowTheProjectType)
{
    struct Case {
        QString typeId;
        MarketplaceCategoryCatalog catalog;
        int count;
        QString label;
    };
    // An empty or unknown type id falls back to the app catalog, so a project without a recognised
    // type still gets categories to choose from.
    const Case cases[] = {
        {"flutter_game_3d", MarketplaceCategoryCatalog::playStoreGame, 17, "Play Store game category"},
        {"flutter_game", MarketplaceCategoryCatalog::playStoreGame, 17, "Play Store game category"},
        {"web_scroll", MarketplaceCategoryCatalog::web, 15, "Web category"},
        {"", MarketplaceCategoryCatalog::playStoreApp, 32, "Play Store / App Store category"},
        {"no_such_type", MarketplaceCategoryCatalog::playStoreApp, 32, "Play Store / App Store category"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typeId.toStdString());
        EXPECT_EQ(MarketplaceCategoryCatalogData::catalogForProjectType(c.typeId), c.catalog);
        const QList<MarketplaceCategory> list = MarketplaceCategoryCatalogData::forProjectType(c.typeId);
        EXPECT_EQ(list.size(), c.count);
        for (const MarketplaceCategory &category : list)
            EXPECT_EQ(category.catalog, c.catalog);
        EXPECT_EQ(MarketplaceCategoryCatalogData::categoryDropdownLabelForProjectType(c.typeId), c.label);
    }
    const QStringList games = marketplaceIds(MarketplaceCategoryCatalogData::forProjectType("flutter_game_3d"));
    EXPECT_EQ(games.first(), "game_action");
    EXPECT_EQ(games.last(), "game_word");

    const QList<MarketplaceCategory> all = MarketplaceCategoryCatalogData::all();
    // The full list joins the catalogs as 32 app, 17 game and 15 web entries, 64 in all. Games
    // therefore start at index 32 and web at 32 + 17 = 49. The assert stops the test before the
    // indexed reads below could run past a shorter list.
    ASSERT_EQ(all.size(), 64);
    EXPECT_EQ(all.at(0).id, "art_and_design");
    EXPECT_EQ(all.at(31).id, "weather");
    EXPECT_EQ(all.at(32).id, "game_action");
    EXPECT_EQ(all.at(49).id, "web_landing_page");
    const QStringList allIds = marketplaceIds(all);
    // Ids must be unique across all three catalogs, because two categories with the same id
    // compare equal whatever their label or catalog.
    EXPECT_EQ(QSet<QString>(allIds.begin(), allIds.end()).size(), 64);
    // Equality is by id alone.
    EXPECT_EQ((MarketplaceCategory{"game_card", "Cards", MarketplaceCategoryCatalog::web}), all.at(36));
}

TEST(ControllerMarketplace, FiltersNotifyAndTheTypeClearsTheCategory)
{
    // Drives the search delay at the end of this test without real waiting.
    FakeClock clock;
    MarketplaceWorld world;
    ControllerMarketplace controller(world.account, world.config);
    QSignalSpy changed(&controller, &ChangeNotifier::changed);

    controller.setCategoryId(QStringLiteral("business"));
    // Setting the value already held raises no signal, so the count stays at one.
    controller.setCategoryId(QStringLiteral("business"));
    EXPECT_EQ(changed.count(), 1);
    // Changing the catalog also drops the chosen category, and both changes share one signal.
    controller.setCatalogFilter(MarketplaceCatalogFilter::game);
    EXPECT_EQ(controller.categoryId(), std::nullopt);
    EXPECT_EQ(changed.count(), 2);
    controller.setCatalogFilter(MarketplaceCatalogFilter::game);
    // A new controller already filters by all, so this is no change either.
    controller.setExclusiveFilter(MarketplaceExclusiveFilter::all);
    EXPECT_EQ(changed.count(), 2);
    controller.setExclusiveFilter(MarketplaceExclusiveFilter::exclusive);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(ControllerMarketplace::categoriesForFilter(MarketplaceCatalogFilter::game).size(), 17);
    EXPECT_EQ(ControllerMarketplace::categoriesForFilter(MarketplaceCatalogFilter::all).size(), 64);

    // Typing is told once it rests for 200 ms, from the last keystroke.
    controller.setSearchQuery(QStringLiteral("s"));
    clock.advance(150);
    controller.setSearchQuery(QStringLiteral("sh"));
    EXPECT_EQ(controller.searchQuery(), "sh");
    // The second keystroke came at 150 ms and restarted the delay, so the signal is due at 350 ms,
    // not at 200. After 199 ms more it is still silent, and the next millisecond raises it. The
    // query itself was readable at once.
    clock.advance(199);
    EXPECT_EQ(changed.count(), 3);
    clock.advance(1);
    EXPECT_EQ(changed.count(), 4);
}

TEST(ControllerMarketplace, ActionsAreUnavailableAndEarningsComeFromTheUser)
{
    UserModel user;
    user.marketplaceEarningsUsd = 12.5;
    MarketplaceWorld world;
    ControllerMarketplace controller(world.account, world.config);
    // The second round shows that a refused request leaves nothing behind that would change the
    // next answer.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(runTask(controller.createListing(QStringLiteral("business"))),
                  QStringLiteral("Marketplace is temporarily unavailable."));
        EXPECT_EQ(runTask(controller.requestCashout()), QStringLiteral("Marketplace is temporarily unavailable."));
    }
    // Without a user the earnings read as zero. The user is set after the controller was built, so
    // the controller must follow the account instead of keeping what it saw at construction.
    EXPECT_EQ(controller.marketplaceEarningsUsd(), 0.0);
    world.account.setUser(user);
    EXPECT_EQ(controller.marketplaceEarningsUsd(), 12.5);
}

TEST(ControllerMarketplace, CommissionOutsideTheRangeFallsBackToFive)
{
    appContainer().resetForTest();
    auto client = std::make_shared<FakeRemoteConfigClient>();
    // The fake client has to be installed before initConfig() runs, since that call loads the
    // values it serves.
    RemoteConfigClient::install(client);
    client->setServerValues({{QStringLiteral("marketplaceCommissionPercent"), 250}});
    runTask(appContainer().read<ControllerConfig>().initConfig());
    // 250 is no usable percentage and gives the default of 5, while 12 below is taken as it is.
    // Each check builds a new controller without arguments, which finds the configuration through
    // the container.
    EXPECT_EQ(ControllerMarketplace().commissionPercent(), 5);
    client->setServerValues({{QStringLiteral("marketplaceCommissionPercent"), 12}});
    runTask(appContainer().read<ControllerConfig>().initConfig());
    EXPECT_EQ(ControllerMarketplace().commissionPercent(), 12);
    AfterFrame::pump();
    appContainer().resetForTest();
    // Takes the fake client out again so that later tests in this process do not read its values.
    RemoteConfigClient::install(nullptr);
}

namespace {

// The page pushed over the dashboard, in a window with a messenger.
class MarketplaceViewTest : public ::testing::Test {
protected:
    MarketplaceViewTest()
    {
        appContainer().resetForTest();
        root.navigator().setRoute(AppRoute::marketplaceView, [](const QVariant &) -> QWidget * { return new MarketplaceView(); });
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(&root.navigator(), 1);
        messenger = new OrvaneScaffoldMessenger(new QWidget, &window);
        column->addWidget(messenger);
        window.resize(1000, 800);
        window.show();
        // The dashboard lies at the bottom of the stack, so a page that closes itself has
        // somewhere to return to.
        root.navigator().pushNamed(AppRoute::dashboardView);
        settle();
    }
    ~MarketplaceViewTest() override
    {
        // Dialogs a test left open are popped without an answer and given time to finish before
        // the navigator is unmounted. The loop runs over a list collected beforehand, not over the
        // window's live children.
        for (OrvaneModalRoute *route : window.findChildren<OrvaneModalRoute *>())
            route->pop(std::nullopt);
        settle();
        root.unmount();
        appContainer().resetForTest();
    }
    // Work in one round may queue more for the next, such as a frame callback that starts a timer,
    // so the three steps repeat. Eight rounds move the fake clock on by 800 ms in total.
    void settle()
    {
        for (int i = 0; i < 8; ++i) {
            AfterFrame::pump();
            QCoreApplication::processEvents();
            clock.advance(100);
        }
    }
    // Gives an empty string when no snack bar is showing.
    QString snackBar() const { return messenger->current() ? messenger->current()->content : QString(); }

    // Members are destroyed in reverse order, so root goes before window, and the clock outlives
    // both.
    FakeClock clock;
    QWidget window;
    TestRootNavigator root;
    OrvaneScaffoldMessenger *messenger = nullptr;
};

} // namespace

TEST_F(MarketplaceViewTest, ThePageClosesItselfAfterItsFirstFrame)
{
    root.navigator().pushNamed(AppRoute::marketplaceView);
    // The page is still on the stack right after the push; it leaves while settle() runs.
    EXPECT_EQ(root.routeNames().last(), AppRoute::marketplaceView);
    settle();
    EXPECT_EQ(root.routeNames().last(), AppRoute::dashboardView);
}

TEST_F(MarketplaceViewTest, CashOutRefusesBadAmountsAndStaysOpen)
{
    // Spawned instead of run to its end, because the dialog stays open while the test types into
    // it.
    spawn(showMarketplaceCashoutDialog(&root.navigator()), "test.cashOut");
    settle();
    MarketplaceCashoutDialogWidget *dialog = window.findChild<MarketplaceCashoutDialogWidget *>();
    ASSERT_TRUE(dialog);
    // These cover text that is no number, a negative number, and "inf", which Qt's own number
    // parsing accepts, so a successful parse is not enough to make an amount valid.
    for (const char *typed : {"abc", "-5", "inf"}) {
        dialog->amountField()->setText(typed);
        dialog->requestButton()->click();
        settle();
        EXPECT_EQ(snackBar(), "Enter a valid amount.") << typed;
        // Removes this round's message, otherwise the next round could pass on a leftover one.
        messenger->hideCurrentSnackBar();
        clock.advance(1000);
        settle();
    }
    dialog->amountField()->setText("10");
    dialog->requestButton()->click();
    settle();
    EXPECT_EQ(snackBar(), "Marketplace is temporarily unavailable.");
    // After the refusal the dialog is open and no longer busy, so the user can try again.
    EXPECT_FALSE(OrvaneModalRoute::of(dialog)->isClosed());
    EXPECT_FALSE(dialog->isBusy());
}

TEST(MarketplaceListingCard, ColumnsKeepCardsAtMost320Wide)
{
    struct Case {
        int width;
        int columns;
    };
    // The edges fit a gap of 16 between cards: 656 is 2 x 320 + 16, so one pixel more needs a
    // third column. At 1400, four columns would leave 1400 - 48 = 1352 for cards that may fill
    // only 1280, hence five. Width 0 still gives one column.
    for (const Case &c : {Case{0, 1}, Case{320, 1}, Case{321, 2}, Case{656, 2}, Case{657, 3}, Case{1400, 5}}) {
        const int columns = MarketplaceListingCardWidget::columnsForWidth(c.width);
        EXPECT_EQ(columns, c.columns) << c.width;
        const int gaps = (columns - 1) * MarketplaceListingCardWidget::kSpacing;
        EXPECT_LE(c.width - gaps, columns * MarketplaceListingCardWidget::kMaxWidth) << c.width;
    }
}

TEST(MarketplaceListingCard, ClickEnterAndSpaceTapAndTheLabelsReadTheListing)
{
    MarketplaceListingModel listing;
    listing.title = QStringLiteral("Card shop");
    listing.categoryId = QStringLiteral("game_card");
    listing.searchKeys = {QStringLiteral("shop"), QStringLiteral("cards")};
    int taps = 0;
    MarketplaceListingCardWidget card(listing, [&] { ++taps; });
    card.resize(300, MarketplaceListingCardWidget::kHeight);
    card.show();
    QTest::mouseClick(&card, Qt::LeftButton);
    QTest::keyClick(&card, Qt::Key_Return);
    QTest::keyClick(&card, Qt::Key_Space);
    EXPECT_EQ(taps, 3);
    EXPECT_EQ(MarketplaceListingCardWidget::categoryLabel(QStringLiteral("game_card")), "Card");
    // An id that no catalog knows is shown as it stands.
    EXPECT_EQ(MarketplaceListingCardWidget::categoryLabel(QStringLiteral("nope")), "nope");
    EXPECT_EQ(MarketplaceListingCardWidget::licenceLabel(listing), "Multi-license");
    listing.isExclusive = true;
    EXPECT_EQ(MarketplaceListingCardWidget::licenceLabel(listing), "Exclusive");
}

TEST_F(MarketplaceViewTest, TheListingDialogShowsTheListingAndCloseAnswersNo)
{
    MarketplaceListingModel listing;
    listing.title = QStringLiteral("<b>Shop</b>");
    listing.categoryId = QStringLiteral("game_card");
    listing.searchKeys = {QStringLiteral("shop")};
    // Observed instead of awaited, so the test can press the button while the dialog's task is
    // still pending.
    auto shown = observe(showMarketplaceListingDetailDialog(&root.navigator(), listing));
    settle();
    auto *dialog = window.findChild<MarketplaceListingDetailDialogWidget *>();
    ASSERT_TRUE(dialog);
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("License: Multi-license")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Keys: shop"));
    dialog->closeActionButton()->click();
    settle();
    ASSERT_TRUE(shown->done && shown->value);
    // The outer optional tells that the task produced a value, the inner one is the answer. Close
    // answers an explicit false, which differs from a route popped with no answer at all.
    EXPECT_EQ(*shown->value, std::optional<bool>(false));
}
