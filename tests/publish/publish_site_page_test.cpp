/*
 * Checks the Site page, its plan picker and the storage dialog, from the state they are given to
 * what they draw and report. Page tests load a status through the hosting controller and build the
 * page afterwards. Picker tests need no server: values go in, callbacks come out, and a later
 * state is passed with setValues. Dialog tests derive everything from a project's sizes and a byte
 * count of used storage. The tests without functions wait for the message and then check that no
 * request went out and no link was opened.
 */
#include "app/core/app_container.h"
#include "app/platform/product_analytics_helper.h"
#include "app/publish/buy_storage_bundles_dialog_widget.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/publish_hosting_plan_picker_widget.h"
#include "app/publish/publish_meter_bar.h"
#include "app/publish/publish_page_intro_widget.h"
#include "app/publish/publish_plan_card_widget.h"
#include "app/publish/publish_site_page_widget.h"
#include "app/publish/publish_usage_page_widget.h"
#include "app/remote/services.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"
#include "tests/publish/publish_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSet>
#include <QPlainTextEdit>
#include <QTest>

namespace orvane {
namespace {

using test::buttonNamed;
using test::shows;

class PublishSitePageTest : public test::PublishFixture {
protected:
    // The load uses the uid of the given project, so a test can change plan fields on it and still
    // have controller and page agree. The page belongs to `area`; a test that loads another one
    // deletes the first.
    PublishSitePageWidget *loadPage(const QVariantMap &status, const ProjectModel &project = webProject())
    {
        setStatus(status);
        openProject(project);
        test::runTask(appContainer().read<ControllerHosting>().loadForProject(project.uid));
        auto *page = new PublishSitePageWidget(project);
        show(page);
        return page;
    }
};

TEST_F(PublishSitePageTest, TheCardFollowsTheSiteState)
{
    // The release id is the currentReleaseId of the "failed" case below, so this deploy is the one
    // the card reports on.
    const QVariantMap failed{{QStringLiteral("releaseId"), QStringLiteral("r2")},
                             {QStringLiteral("status"), QStringLiteral("failed")},
                             {QStringLiteral("error"), QStringLiteral("build exploded")}};
    struct Case {
        const char *name;
        QVariantMap status;
        QString title;
        QString publish;
        bool publishEnabled;
        // One flag stands for three buttons, which appear and disappear together.
        bool openCopyUnpublish;
        // Empty means that the line must be hidden.
        QString statusLine;
    };
    // The reserved site has an address but no currentReleaseId, so it offers a first "Publish" and
    // nothing to open, copy or take down. The failed one has a current release, so the same button
    // reads "Publish update" and the other three appear. Parking is what disables Publish in the
    // first case: with the empty status used further down, the button still reacts to a click.
    const Case cases[] = {
        {"parked", {{QStringLiteral("hosting"), QVariantMap{{QStringLiteral("parked"), true}}}},
         QStringLiteral("Site parked"), QStringLiteral("Publish"), false, false, QString()},
        {"reserved",
         {{QStringLiteral("entitled"), true},
          {QStringLiteral("hosting"), QVariantMap{{QStringLiteral("canonicalUrl"), QStringLiteral("https://shop.orvane.site")}}}},
         QStringLiteral("Your site"), QStringLiteral("Publish"), true, false, QString()},
        {"failed",
         {{QStringLiteral("entitled"), true},
          {QStringLiteral("hosting"), QVariantMap{{QStringLiteral("canonicalUrl"), QStringLiteral("https://shop.orvane.site")},
                                                  {QStringLiteral("currentReleaseId"), QStringLiteral("r2")}}},
          {QStringLiteral("deploys"), QVariantList{failed}}},
         QStringLiteral("Your site"), QStringLiteral("Publish update"), true, true,
         QStringLiteral("Failed · build exploded")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PublishSitePageWidget *page = loadPage(c.status);
        EXPECT_EQ(page->intro()->titleLabel()->text(), c.title);
        EXPECT_EQ(page->publishButton()->text(), c.publish);
        EXPECT_EQ(page->publishButton()->isEnabled(), c.publishEnabled);
        EXPECT_EQ(page->openButton()->isVisibleTo(page), c.openCopyUnpublish);
        EXPECT_EQ(page->copyButton()->isVisibleTo(page), c.openCopyUnpublish);
        EXPECT_EQ(page->unpublishButton()->isVisibleTo(page), c.openCopyUnpublish);
        // A hidden line is read as empty text, so one comparison covers both its visibility and
        // its wording.
        EXPECT_EQ(page->statusLine()->isVisibleTo(page) ? page->statusLine()->text() : QString(), c.statusLine);
        if (!c.statusLine.isEmpty()) {
            EXPECT_EQ(page->statusLine()->palette().color(QPalette::WindowText), QColor(0xEF, 0x44, 0x44));
        }
        delete page;
    }
    // Loads the reserved case again for the body text and address, which the table does not hold.
    PublishSitePageWidget *reserved = loadPage(cases[1].status);
    EXPECT_EQ(reserved->intro()->bodyLabel()->text(),
              QStringLiteral("This URL is reserved until the first publish finishes. Tap Publish if it still 404s."));
    EXPECT_EQ(reserved->urlLabel()->text(), QStringLiteral("https://shop.orvane.site"));
}

// The card's buttons stand in one line when there is room and wrap onto
// further lines when the page is narrow, each at its own width.
TEST_F(PublishSitePageTest, TheButtonRowWrapsWhenNarrow)
{
    // The current release brings in Open, Copy and Unpublish, so that all six buttons take part in
    // the layout.
    PublishSitePageWidget *page = loadPage(
        {{QStringLiteral("entitled"), true},
         {QStringLiteral("hosting"), QVariantMap{{QStringLiteral("canonicalUrl"), QStringLiteral("https://shop.orvane.site")},
                                                 {QStringLiteral("currentReleaseId"), QStringLiteral("r1")}}}});
    const QList<OrvaneButton *> buttons{page->publishButton(), page->openButton(),     page->copyButton(),
                                        page->refreshButton(), page->releasesButton(), page->unpublishButton()};
    // Counts lines by the distinct top edges of the buttons: tops of 100, 100, 100, 140, 140 and
    // 140 would give 2. On the way it checks that no button is stretched, squeezed or cut off at
    // the right edge.
    const auto lines = [&] {
        // Delivers the waiting layout requests now; otherwise the positions could still be those
        // from before the resize.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QSet<int> tops;
        for (OrvaneButton *button : buttons) {
            EXPECT_TRUE(button->isVisibleTo(page)) << button->text().toStdString();
            EXPECT_EQ(button->size(), button->sizeHint()) << button->text().toStdString();
            EXPECT_LE(button->mapTo(page, QPoint(button->width(), 0)).x(), page->width()) << button->text().toStdString();
            tops.insert(button->mapTo(page, QPoint(0, 0)).y());
        }
        return tops.size();
    };
    EXPECT_EQ(lines(), 1);
    window->resize(300, 900);
    // The exact number of lines depends on how wide the font makes the texts, so only wrapping as
    // such is required.
    EXPECT_GE(lines(), 2);
    // Widening the window again must bring the buttons back onto one line.
    window->resize(1280, 900);
    EXPECT_EQ(lines(), 1);
}

TEST_F(PublishSitePageTest, UsageOfAnotherProjectsSiteReadsTheIncludedPlan)
{
    ProjectModel project = webProject();
    // These sizes differ from the included plan, so a figure taken from the wrong source shows up:
    // 40 GB instead of 5, 4 CPU instead of 1, 8 GB of memory instead of 1.
    project.hostingStorageGb = 40;
    project.hostingCpu = 4;
    project.hostingRamGb = 8;
    // The site belongs to "other", so the sizes of the open project must not be used for it.
    const QVariantMap status{{QStringLiteral("entitled"), true},
                             {QStringLiteral("projectId"), QStringLiteral("other")},
                             {QStringLiteral("hosting"), QVariantMap{{QStringLiteral("slug"), QStringLiteral("x")}, {QStringLiteral("projectId"), QStringLiteral("other")}}}};
    PublishSitePageWidget *page = loadPage(status, project);
    ASSERT_TRUE(page->usage()->isVisibleTo(page));
    EXPECT_FALSE(page->picker()->isVisibleTo(page));
    EXPECT_EQ(page->usage()->resourcesLine()->text(), QStringLiteral("1 CPU · 1 GB memory"));
    EXPECT_EQ(page->usage()->storageValue()->text(), QStringLiteral("0 B of 5.00 GB"));
    EXPECT_EQ(page->usage()->bandwidthValue()->text(), QStringLiteral("0 B of 100.00 GB this month"));
    delete page;

    // Without a projectId the site counts as the project's own, and its 4 CPU and 8 GB apply. The
    // usage is 80 * 2^30 = 85,899,345,920 bytes, about twice the 40 GB plan, so an uncapped meter
    // would go well past 1.0. The qint64 matters, as the shift does not fit in an int.
    const QVariantMap own{{QStringLiteral("entitled"), true},
                          {QStringLiteral("hosting"), QVariantMap{{QStringLiteral("storageBytes"), qint64(80) << 30}}}};
    page = loadPage(own, project);
    EXPECT_EQ(page->usage()->resourcesLine()->text(), QStringLiteral("4 CPU · 8 GB memory"));
    // More used than the disk holds fills the meter, no further.
    EXPECT_EQ(page->usage()->storageMeter()->fill(), 1.0);
}

TEST_F(PublishSitePageTest, WithoutFunctionsPublishAndCheckoutOnlySayWhy)
{
    // Switched off before the load, so the status read is covered by the request count of 0 as
    // well.
    useEmbeddedBackEnd();
    PublishSitePageWidget *page = loadPage({});
    ASSERT_TRUE(page->picker()->isVisibleTo(page));
    QTest::mouseClick(page->publishButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return snack() == Services::siteHostingNotConfiguredText; }));
    // snack() reads only the current bar, so the publish message is removed before checkout is
    // tried.
    messenger->hideCurrentSnackBar();
    QTest::mouseClick(page->picker()->checkoutButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return snack() == Services::paymentsNotConfiguredText; }));
    EXPECT_EQ(functions.requestCount(), 0);
    EXPECT_TRUE(opened.isEmpty());
    // The failed checkout leaves the chosen plan as it was.
    EXPECT_EQ(page->picker()->values().slug, QStringLiteral("s-1vcpu-1gb"));
}

class PublishPlanPickerTest : public ::testing::Test {
protected:
    // Starts on a monthly shared plan in ams3 with s-1vcpu-1gb, the size of the first card,
    // "Starter".
    PublishHostingPlanPickerWidget::Values values{BillingPeriod::monthly, QStringLiteral("shared_starter"), false,
                                                  QStringLiteral("shared"), QStringLiteral("ams3"),
                                                  QStringLiteral("s-1vcpu-1gb")};
    QStringList reported;
    // The order is period, mode, region, slug, checkout. The three in the middle take the same
    // type, so swapping them would still compile. They write to one shared list, which therefore
    // also shows the order in which they were called.
    PublishHostingPlanPickerWidget::Callbacks callbacks{
        [this](BillingPeriod period) { reported << BillingPeriods::toWire(period); },
        [this](const QString &mode) { reported << mode; },
        [this](const QString &region) { reported << region; },
        [this](const QString &slug) { reported << slug; },
        [this] { reported << QStringLiteral("checkout"); }};
};

TEST_F(PublishPlanPickerTest, SharedAmsterdamOffersSixPlans)
{
    PublishHostingPlanPickerWidget picker(values, callbacks);
    picker.resize(900, 1200);
    picker.show();
    QStringList labels;
    for (const PublishPlanCardWidget *card : picker.planCards())
        labels << card->options().plan.label;
    // The order matters beyond this test: others take planCards()[0] as Starter and planCards()[3]
    // as Plus.
    EXPECT_EQ(labels, QStringList({"Starter", "Basic", "Standard", "Plus", "Pro", "Max"}));
    // Comparing on each card also catches a second popular one, not just a missing mark on Plus.
    for (const PublishPlanCardWidget *card : picker.planCards())
        EXPECT_EQ(card->options().popular, card->options().plan.label == QLatin1String("Plus"));
    EXPECT_TRUE(shows(picker.planCards()[3], QStringLiteral("Most popular")));
    EXPECT_EQ(picker.planCards()[0]->options().pills,
              QStringList({"3 GB for your site", "125 GB visitor traffic / month"}));
    EXPECT_TRUE(picker.planCards()[0]->options().selected);
    EXPECT_EQ(picker.checkoutButton()->text(), QStringLiteral("Checkout · $6/mo"));

    // The click reports the slug, and checkout then reports no plan of its own. The owner
    // therefore has to remember the last slug it was given.
    QTest::mouseClick(picker.planCards()[3]->inkWell(), Qt::LeftButton);
    QTest::mouseClick(picker.checkoutButton(), Qt::LeftButton);
    EXPECT_EQ(reported, QStringList({"s-2vcpu-4gb", "checkout"}));
}

TEST_F(PublishPlanPickerTest, YearlyPricesAndBusyState)
{
    values.period = BillingPeriod::yearly;
    values.slug = QStringLiteral("s-2vcpu-4gb");
    PublishHostingPlanPickerWidget picker(values, callbacks);
    EXPECT_TRUE(picker.showsYearlyBanner());
    // $253.44 is $288 less 12%, and $288 is twelve times $24. The button, the line below it and
    // the card must show the same amount.
    EXPECT_EQ(picker.checkoutButton()->text(), QStringLiteral("Checkout · $253.44/yr"));
    EXPECT_EQ(picker.checkoutLine()->text(), QStringLiteral("Billed yearly · you pay $253.44/yr today"));
    EXPECT_EQ(picker.planCards()[3]->priceText(), QStringLiteral("$253.44/yr"));
    EXPECT_TRUE(shows(picker.planCards()[0], QStringLiteral("Save 12%")));

    values.busy = true;
    // The cards and chips are fetched again after setValues. While checkout is starting, none of
    // them may accept a new choice.
    picker.setValues(values);
    EXPECT_EQ(picker.checkoutButton()->text(), QStringLiteral("Starting checkout…"));
    EXPECT_FALSE(picker.checkoutButton()->isEnabled());
    for (const OrvaneOptionChip *chip : picker.chips())
        EXPECT_FALSE(chip->options().enabled);
    for (const PublishPlanCardWidget *card : picker.planCards())
        EXPECT_FALSE(card->options().enabled);

    // A size the region does not offer selects the first offered one.
    values = {BillingPeriod::monthly, QStringLiteral("shared_starter"), false, QStringLiteral("shared"),
              QStringLiteral("nyc1"), QStringLiteral("s-8vcpu-16gb")};
    // selectedPlan is static and works from the values alone, so no picker has to be built for
    // this case.
    EXPECT_EQ(PublishHostingPlanPickerWidget::selectedPlan(values).label, QStringLiteral("Starter"));
}

// Choosing a card eases its decoration in, and the card it replaces eases
// out, over 180 ms of the clock; nothing jumps but the first drawing.
TEST_F(PublishPlanPickerTest, ACardsDecorationEasesToItsNewLookOver180Ms)
{
    // Declared before the picker, so the fake time is in place when the cards are built and
    // outlasts them.
    test::FakeClock clock;
    PublishHostingPlanPickerWidget picker(values, callbacks);
    picker.resize(900, 1200);
    picker.show();
    PublishPlanCardWidget *starter = picker.planCards()[0];
    PublishPlanCardWidget *plus = picker.planCards()[3];
    // Taken before the change, as reference points: Plus shows the plain look and Starter the
    // chosen one, and the two must have changed places at the end.
    const QColor plainFill = plus->shownFill();
    const QColor plainBorder = plus->shownBorder();
    const QColor chosenFill = starter->shownFill();
    EXPECT_EQ(starter->shownBorderWidth(), 2.0);
    EXPECT_EQ(plus->shownBorderWidth(), 1.0);
    EXPECT_EQ(plus->shownGlow().alpha(), 0) << "no shadow on a card not chosen";

    values.slug = QStringLiteral("s-2vcpu-4gb");
    // The pointers taken above are used again after this call, so setValues has to update the
    // existing cards. Building new ones would leave the pointers dangling and lose the look the
    // change starts from.
    picker.setValues(values);
    EXPECT_EQ(plus->shownFill(), plainFill) << "the change starts from what was shown";
    EXPECT_EQ(plus->shownBorderWidth(), 1.0);
    // At 90 of 180 ms the border must lie strictly between 1 and 2. The exact value is left open,
    // so the easing curve can change without breaking the test.
    clock.advance(PublishPlanCardWidget::lookMs / 2);
    EXPECT_GT(plus->shownBorderWidth(), 1.0);
    EXPECT_LT(plus->shownBorderWidth(), 2.0);
    EXPECT_NE(plus->shownBorder(), plainBorder);
    EXPECT_GT(plus->shownGlow().alpha(), 0);
    EXPECT_LT(starter->shownBorderWidth(), 2.0) << "the card left eases out at the same time";
    // The two halves reach the end only if lookMs is even: 180 gives 90 + 90, while 181 in whole
    // milliseconds would stop at 180.
    clock.advance(PublishPlanCardWidget::lookMs / 2);
    EXPECT_EQ(plus->shownBorderWidth(), 2.0);
    // 89 of 255 is an opacity of about 35%.
    EXPECT_EQ(plus->shownGlow().alpha(), 89) << "the popular card's soft shadow";
    EXPECT_NE(plus->shownFill(), plainFill);
    EXPECT_EQ(starter->shownBorderWidth(), 1.0);
    // Starter must end on the plain fill recorded from Plus, so an unchosen card looks the same
    // whether or not it is the popular one.
    EXPECT_EQ(starter->shownFill(), plainFill);
    EXPECT_NE(starter->shownFill(), chosenFill);
}

class BuyStorageDialogTest : public test::PublishFixture {
protected:
    // `used` is in bytes, while the project's sizes are in GB. No status is loaded, because the
    // dialog is given what it needs here.
    BuyStorageBundlesDialogWidget *open(StorageBundleKind kind, const ProjectModel &project, qint64 used)
    {
        auto *dialog = new BuyStorageBundlesDialogWidget(kind, project, used);
        show(dialog);
        return dialog;
    }
    // Replaces the text: select all, delete, then type. The keys arrive one at a time, so the
    // field also reacts to the values in between, such as 9 and 99 on the way to 999.
    static void type(BuyStorageBundlesDialogWidget *dialog, const QString &text)
    {
        QPlainTextEdit *editor = dialog->sizeField()->editor();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
    }
    // RAM keeps the project's default. A gitGb of 0 stands for a project that has no version
    // storage yet.
    static ProjectModel withSizes(qint64 gitGb, qint64 cpu, qint64 diskGb)
    {
        ProjectModel project = webProject();
        project.gitStorageGb = gitGb;
        project.hostingCpu = cpu;
        project.hostingStorageGb = diskGb;
        return project;
    }
};

TEST_F(BuyStorageDialogTest, VersionStorageOpensAtItsFloor)
{
    struct Case {
        qint64 gitGb;
        qint64 used;
        qint64 opensAt;
        QString button;
    };
    // Without a bundle the dialog opens at the used bytes rounded up to whole GB, and at least 1:
    // 0.15 GB gives 1, 1.5 GB gives 2, at $3 per GB. In the last case 2 GB are already owned, so
    // opening at 2 adds nothing to buy. The products are computed as int: 1.5 billion fits, but
    // 2500 * 1000 * 1000 would overflow.
    const Case cases[] = {
        {0, 150 * 1000 * 1000, 1, QStringLiteral("Checkout · $3/month")},
        {0, 1500 * 1000 * 1000, 2, QStringLiteral("Checkout · $6/month")},
        {2, 0, 2, QStringLiteral("Choose a larger size")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gitGb);
        BuyStorageBundlesDialogWidget *dialog = open(StorageBundleKind::versionControl, withSizes(c.gitGb, 1, 5), c.used);
        EXPECT_EQ(dialog->chosenStorageGb(), c.opensAt);
        EXPECT_EQ(dialog->payButton()->text(), c.button);
        // The button can be clicked exactly when there is a quote; the third case has none.
        EXPECT_EQ(dialog->payButton()->isEnabled(), bool(dialog->quote()));
        // Sizes below the floor cannot be picked, so the 1 GB chip works only where the dialog
        // opens at 1.
        EXPECT_EQ(dialog->sizeChip(1)->options().enabled, c.opensAt <= 1);
        delete dialog;
    }
    // Going from 2 to 4 GB adds two GB at $3, hence $6. For a bundle already owned the button
    // reads "today" and not "/month".
    BuyStorageBundlesDialogWidget *dialog = open(StorageBundleKind::versionControl, withSizes(2, 1, 5), 0);
    QTest::mouseClick(dialog->sizeChip(4)->inkWell(), Qt::LeftButton);
    EXPECT_EQ(dialog->payButton()->text(), QStringLiteral("Checkout · $6 today"));
}

TEST_F(BuyStorageDialogTest, HostingChoicesStartAtTheCurrentPlan)
{
    BuyStorageBundlesDialogWidget *dialog = open(StorageBundleKind::hosting, withSizes(0, 3, 10), 0);
    EXPECT_EQ(dialog->cpuValues(), QList<qint64>({1, 2, 3, 4, 8}));
    // Only the current 3 CPU and more can be chosen, so the dialog never leads to a smaller plan.
    for (const qint64 cpu : dialog->cpuValues())
        EXPECT_EQ(dialog->cpuChip(cpu)->options().enabled, cpu >= 3) << cpu;
    EXPECT_EQ(dialog->cpuChipNote(3), QStringLiteral("Current"));
    // Notes give the difference to the current plan: one CPU more than 3 costs $6 more a month.
    EXPECT_EQ(dialog->cpuChipNote(4), QStringLiteral("+$6/month"));
    EXPECT_EQ(dialog->payButton()->text(), QStringLiteral("Choose more CPU, RAM, or disk"));

    // 7 is below the 10 GB already owned. The text stays with an error while typing goes on, and
    // Return replaces it with the lowest allowed size.
    type(dialog, QStringLiteral("7"));
    EXPECT_EQ(dialog->fieldError(), QStringLiteral("Keep at least 10 GB"));
    QTest::keyClick(dialog->sizeField()->editor(), Qt::Key_Return);
    EXPECT_EQ(dialog->sizeField()->editor()->toPlainText(), QStringLiteral("10"));
    EXPECT_EQ(dialog->chosenStorageGb(), 10);

    // 999 is over the limit of 500. The chosen size is capped at once, while the typed text is
    // left alone, so field and choice differ here. Plus is off because the choice is already at
    // the limit.
    type(dialog, QStringLiteral("999"));
    EXPECT_EQ(dialog->chosenStorageGb(), 500);
    EXPECT_EQ(dialog->sizeField()->editor()->toPlainText(), QStringLiteral("999"));
    EXPECT_FALSE(dialog->plusButton()->isEnabled());
    // A fourth digit is not taken.
    QTest::keyClicks(dialog->sizeField()->editor(), QStringLiteral("9"));
    EXPECT_EQ(dialog->sizeField()->editor()->toPlainText(), QStringLiteral("999"));
}

TEST_F(BuyStorageDialogTest, WithoutFunctionsCheckoutChargesNothingAndKeepsTheChoice)
{
    useEmbeddedBackEnd();
    BuyStorageBundlesDialogWidget *dialog = open(StorageBundleKind::versionControl, withSizes(0, 1, 5), 0);
    QTest::mouseClick(dialog->sizeChip(4)->inkWell(), Qt::LeftButton);
    QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return snack() == Services::paymentsNotConfiguredText; }));
    // After the refusal the dialog stays open with 4 GB still chosen and is no longer paying, so
    // checkout can be tried again without starting over.
    EXPECT_EQ(dialog->chosenStorageGb(), 4);
    EXPECT_FALSE(dialog->isPaying());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(functions.requestCount(), 0);
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
} // namespace orvane
