/*
 * Builds the real sales widgets and checks what a user would see and reach with the keyboard.
 * SalesPageWorld supplies a signed-in user of a given role and the controller, a view is shown on
 * top of them, and settleSales lets its deferred work finish before the test reads it. Widgets are
 * found by object name and filtered by visibility, so those names are part of what the tests
 * depend on. The strip and the overview panel need no account and are built straight from their
 * inputs.
 */
#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/billing/ide_performance_sparkline_widget.h"
#include "app/sales/controller_sales.h"
#include "app/sales/sales_admin_view.h"
#include "app/sales/sales_kpi_strip_widget.h"
#include "app/sales/sales_overview_panel_widget.h"
#include "app/sales/sales_period_filter_widget.h"
#include "app/sales/sales_team_view.h"
#include "app/sales/sales_view.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_toolbar_back_button.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/tab_round.h"
#include "tests/fixtures/test_user.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Work done in one round can queue more for the next, so frame callbacks, events and 50 ms of fake
// time take turns six times, 300 ms in all. Nothing really waits: a timer on the fake clock longer
// than that will not have fired.
void settleSales(FakeClock &clock)
{
    for (int i = 0; i < 6; ++i) {
        AfterFrame::pump();
        QCoreApplication::processEvents();
        clock.advance(50);
    }
}

// Lists the labels first and then the buttons, which is not their order on screen, so callers
// should look for a text rather than a position. isVisibleTo leaves out children hidden inside the
// root.
QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root))
            texts.append(label->text());
    }
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->isVisibleTo(root))
            texts.append(button->text());
    }
    return texts;
}

// Member order matters. The clock comes first because the constructor reads it, and the controller
// comes last so that it is destroyed before the account it was given. The unique_ptr lets the
// constructor set the user before the controller is built.
struct SalesPageWorld {
    FakeClock clock{QDateTime(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch()};
    ControllerAccount account;
    std::unique_ptr<ControllerSales> sales;

    explicit SalesPageWorld(UserRole role)
    {
        // The container is shared by the whole process, so it is reset both here and on the way
        // out; state from one case would otherwise show up in the next.
        appContainer().resetForTest();
        UserModel user = testUser("u1", role, "Ana Sales");
        user.referralCode = QStringLiteral("ABCD2345");
        user.referralCodeExpiresAt = clock.now().addDays(30);
        account.setUser(user);
        sales = std::make_unique<ControllerSales>(account);
    }
    // This runs before the members are destroyed, so the clock, account and controller still exist
    // during the reset.
    ~SalesPageWorld() { appContainer().resetForTest(); }
};

} // namespace

TEST(SalesKpiStrip, LayoutFollowsTheWidth)
{
    struct Case {
        int width;
        int count;
        int columns;
    };
    // Each limit is tried on both sides: four columns from 640, two from 420, one below. There are
    // never more columns than cards, so one card at 900 gets one column and an empty strip gets 0.
    for (const Case &c : {Case{640, 4, 4}, Case{639, 4, 2}, Case{420, 4, 2}, Case{419, 4, 1}, Case{900, 1, 1},
                          Case{900, 0, 0}})
        EXPECT_EQ(SalesKpiStripWidget::columnsForWidth(c.width, c.count), c.columns) << c.width << " " << c.count;

    QList<SalesKpiItem> items;
    for (int i = 0; i < 4; ++i)
        items.append({QStringLiteral("L%1").arg(i), "1", "payments", "caption", std::nullopt, {}, std::nullopt});
    SalesKpiStripWidget strip(items);
    strip.resize(639, 200);
    strip.show();
    // The layout is applied through events, so they are processed before positions are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(strip.columns(), 2);
    // At two columns the first two cards share a row and the third starts the next, which shows
    // that the cards really moved and not just that the count changed.
    EXPECT_EQ(strip.cards().at(0)->y(), strip.cards().at(1)->y());
    EXPECT_LT(strip.cards().at(1)->y(), strip.cards().at(2)->y());
    // Shrinking a strip already on screen must lay it out again; 419 is just below the two-column
    // limit.
    strip.resize(419, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(strip.columns(), 1);
}

TEST(SalesKpiStrip, DeltaTexts)
{
    struct Case {
        double previous, current;
        QString badge, line;
    };
    // The badge and the line differ in two cases: growth from 0 is worded more fully in the line,
    // and 0.4 % reads "0%" in the badge but "Flat" in the line. Percentages are whole numbers: 0.6
    // gives +1, and a fall of 12.4 gives -12.
    const Case cases[] = {
        {0, 12, "New vs February 2025", "New this period vs February 2025"},
        {100, 100.4, "0% vs February 2025", "Flat vs February 2025"},
        {100, 100.6, "+1% vs February 2025", "+1% vs February 2025"},
        {100, 87.6, "-12% vs February 2025", "-12% vs February 2025"},
    };
    for (const Case &c : cases) {
        const SalesPeriodDelta delta{c.current, c.previous, "February 2025"};
        EXPECT_EQ(SalesKpiStripWidget::deltaText(delta, false), c.badge);
        EXPECT_EQ(SalesKpiStripWidget::deltaText(delta, true), c.line);
    }
    // The braces hold current, then previous. Growth from 0 has no percentage but still takes the
    // colour of a rise; the second pair is a fall.
    EXPECT_EQ(SalesKpiStripWidget::deltaColor({12, 0, "x"}), "#3FB950");
    EXPECT_EQ(SalesKpiStripWidget::deltaColor({87.6, 100, "x"}), "#EF4444");
}

TEST(SalesPages, ShortcutsAndTheYearFollowTheRole)
{
    struct Case {
        UserRole role;
        QStringList shortcuts;
        bool year;
    };
    // Each role adds to the one before: a seller gets no shortcut, a manager the team page, and an
    // administrator the organisation page and the year filter too.
    const Case cases[] = {
        {UserRole::sales, {}, false},
        {UserRole::salesManager, {"Sales team & splits"}, false},
        {UserRole::admin, {"Sales team & splits", "Sales organization"}, true},
    };
    for (const Case &c : cases) {
        SalesPageWorld world(c.role);
        SalesView view(world.sales.get(), &world.account);
        view.resize(1000, 900);
        view.show();
        settleSales(world.clock);
        QStringList shortcuts;
        for (QPushButton *row : view.findChildren<QPushButton *>(QStringLiteral("SalesShortcutRow"))) {
            // A row's text holds its title on the first line, with more below. Qt reads a single &
            // in button text as a shortcut mark, so a real one is written && and is turned back
            // here.
            if (row->isVisibleTo(&view))
                shortcuts.append(row->text().section(QLatin1Char('\n'), 0, 0).replace("&&", "&"));
        }
        EXPECT_EQ(shortcuts, c.shortcuts) << toWire(c.role).toStdString();
        auto *filter = view.findChild<SalesPeriodFilterWidget *>();
        ASSERT_TRUE(filter);
        // For roles without the year, the chip must not exist at all; a hidden one would fail this
        // check.
        EXPECT_EQ(filter->yearChip() != nullptr, c.year);
        EXPECT_TRUE(visibleTexts(&view).contains("Earnings"));
        if (c.role == UserRole::admin)
            renderIfAsked(&view, "sales_earnings_admin");
    }
}

TEST(SalesPages, TheOrganisationIsForAdministratorsOnly)
{
    // A manager is the closest role without access. The page still opens, but it shows the refusal
    // in place of its heading.
    SalesPageWorld world(UserRole::salesManager);
    SalesAdminView view(world.sales.get(), &world.account);
    view.show();
    settleSales(world.clock);
    EXPECT_TRUE(visibleTexts(&view).contains("Not allowed"));
    EXPECT_FALSE(visibleTexts(&view).contains("Sales organization"));

    struct RoleCase {
        const char *role;
        const char *end;
    };
    // Capitals do not stop ADMIN from being refused. Someone who already sells is ineligible too,
    // while an empty role can still be made manager.
    for (const RoleCase &c : {RoleCase{"SalesManager", "Already manager"}, RoleCase{"ADMIN", "Ineligible"},
                              RoleCase{"sales", "Ineligible"}, RoleCase{"dev", "Make manager"},
                              RoleCase{"", "Make manager"}})
        EXPECT_EQ(SalesAdminView::hitRoleEnd(c.role), c.end) << c.role;
}

// Without the hosted back end every load fails: the team and organisation
// pages say so under their header instead of showing an empty team.
TEST(SalesPages, AFailedLoadShowsItsTextNotAnEmptyTeam)
{
    // Collects the visible error labels as a list, so the comparisons below also fail if the
    // message appears twice or another one joins it.
    const auto errorLines = [](QWidget *view) {
        QStringList lines;
        for (QLabel *label : view->findChildren<QLabel *>(QStringLiteral("SalesErrorLine")))
            if (label->isVisibleTo(view))
                lines.append(label->text());
        return lines;
    };
    {
        // Each world lives in its own block: the first is gone, and the shared container reset,
        // before the second is built.
        SalesPageWorld world(UserRole::admin);
        SalesAdminView view(world.sales.get(), &world.account);
        view.resize(1000, 900);
        view.show();
        settleSales(world.clock);
        EXPECT_EQ(errorLines(&view), QStringList{ControllerSales::notConfiguredText});
        // The empty-list text would claim that there are no managers, when in fact the list could
        // not be loaded.
        EXPECT_FALSE(visibleTexts(&view).contains("No sales managers yet."));
        renderIfAsked(&view, "sales_admin_failed_load");
    }
    {
        SalesPageWorld world(UserRole::salesManager);
        SalesTeamView view(world.sales.get(), &world.account);
        view.resize(1000, 900);
        view.show();
        settleSales(world.clock);
        EXPECT_EQ(errorLines(&view), QStringList{ControllerSales::notConfiguredText});
        renderIfAsked(&view, "sales_team_failed_load");
    }
}

namespace {

// The stops of the page's Tab round, each named by its nearest named holder.
QStringList salesTabStops(QWidget *page, FakeClock &clock)
{
    // Qt gives keyboard focus to widgets in the active window, so the page is made active before
    // the walk starts.
    page->activateWindow();
    QApplication::setActiveWindow(page);
    auto *back = page->findChild<OrvaneToolbarBackButton *>();
    if (!back)
        return {};
    QStringList names;
    // The round starts at the back button and the page settles as the walk goes, so stops that
    // appear late are not missed.
    for (QWidget *stop : walkTabRound(back, true, {}, [&] { settleSales(clock); })) {
        QWidget *named = stop;
        // Focus may sit on an unnamed inner widget. Climbing to the nearest named parent gives it
        // a name the tests know; reaching the page itself yields an empty string, which keeps the
        // stop in the list.
        while (named && named != page && named->objectName().isEmpty())
            named = named->parentWidget();
        names.append(named && named != page ? named->objectName() : QString());
        // A page's scroll area draws no ring: the keyboard would stop on nothing.
        EXPECT_TRUE(!qobject_cast<QScrollArea *>(stop)) << names.join(' ').toStdString();
    }
    return names;
}

// Whether `control` looks different with the keyboard's focus on it.
bool drawsItsRing(QWidget *control, QWidget *elsewhere, FakeClock &clock)
{
    // Focus is first put somewhere else, so that the earlier picture surely has no ring even if
    // the control held focus already.
    elsewhere->setFocus(Qt::TabFocusReason);
    settleSales(clock);
    const QImage before = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    OrvaneFocusRing::showForKeyboard();
    // Settling before each picture lets repaints finish. Any change in the control's pixels counts
    // as a ring, so a control that changes by itself would pass too.
    settleSales(clock);
    return control->grab().toImage() != before;
}

} // namespace

// Tab alone reaches every action of the Earnings and Sales organization pages.
TEST(SalesPages, TabGoesRoundEarningsAndTheOrganisation)
{
    {
        SalesPageWorld world(UserRole::admin);
        SalesView view(world.sales.get(), &world.account);
        view.resize(1000, 1400);
        view.show();
        settleSales(world.clock);
        const QStringList stops = salesTabStops(&view, world.clock);
        // Exactly two, since an administrator has both the team and the organisation shortcut and
        // each needs its own stop.
        EXPECT_EQ(stops.count(QStringLiteral("SalesShortcutRow")), 2) << stops.join(' ').toStdString();
        EXPECT_TRUE(stops.contains(QStringLiteral("SalesKpiCard"))) << stops.join(' ').toStdString();
        EXPECT_TRUE(stops.contains(QStringLiteral("SalesReferralMainButton"))) << stops.join(' ').toStdString();
        // Each kind of action shows where the keyboard is.
        QWidget *back = view.findChild<OrvaneToolbarBackButton *>();
        for (const char *name : {"SalesShortcutRow", "SalesKpiCard", "SalesReferralMainButton"}) {
            QWidget *control = nullptr;
            for (QWidget *candidate : view.findChildren<QWidget *>(QString::fromLatin1(name))) {
                // Takes the first visible match that accepts Tab. A name can belong to a holder
                // whose inner widget has the focus, or to a hidden widget, and neither would be a
                // fair subject for the picture test.
                if (!control && (candidate->focusPolicy() & Qt::TabFocus) && candidate->isVisibleTo(&view))
                    control = candidate;
            }
            ASSERT_NE(control, nullptr) << name;
            EXPECT_TRUE(drawsItsRing(control, back, world.clock)) << name;
        }
    }
    {
        SalesPageWorld world(UserRole::admin);
        SalesAdminView view(world.sales.get(), &world.account);
        view.resize(1000, 1000);
        view.show();
        settleSales(world.clock);
        const QStringList stops = salesTabStops(&view, world.clock);
        // The search field and its button must be separate stops, so a search can be both typed
        // and started without the mouse.
        EXPECT_TRUE(stops.contains(QStringLiteral("SalesAdminSearch"))) << stops.join(' ').toStdString();
        EXPECT_TRUE(stops.contains(QStringLiteral("SalesAdminSearchButton"))) << stops.join(' ').toStdString();
    }
}

// The commission chart is the sparkline card, fed the view's values and times
// as they are, titled and captioned by the period.
TEST(SalesOverviewPanel, TheChartCardDrawsTheCommissionLineOfThePeriod)
{
    const QDateTime first(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    struct Case {
        const char *name;
        bool isYear;
        bool daily;
        const char *title;
        const char *caption;
    };
    // isYear picks the title. For a single month the daily flag picks the caption: with days it
    // names the rate and the UTC basis, without them it says that just the total is known.
    const Case cases[] = {
        {"year", true, false, "Monthly commission", "2025 · monthly totals in chart"},
        {"month with days", false, true, "Daily commission", "2025 (UTC) · token PAYG & AI · 10% on your portfolio"},
        {"older month", false, false, "Daily commission", "2025 · monthly total only (daily chart for current month)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SalesOverviewPanelWidget::Inputs inputs;
        inputs.periodLabel = QStringLiteral("2025");
        inputs.estimatedEarningsUsd = 12.5;
        inputs.rateLabel = QStringLiteral("10%");
        inputs.isYear = c.isYear;
        inputs.hasDailyBreakdown = c.daily;
        inputs.chartValues = {0.0, 2.25, 12.5};
        // The points are a month apart even in the daily cases: the panel has to hand times over
        // untouched, not rebuild them from the period.
        inputs.chartTimes = {first, first.addMonths(1), first.addMonths(2)};
        SalesOverviewPanelWidget panel(inputs);
        panel.resize(900, 420);
        renderIfAsked(&panel, c.isYear ? "sales_overview_year" : "sales_overview_month");
        auto *chart = panel.findChild<IdePerformanceSparklineWidget *>(QStringLiteral("SalesCommissionChart"));
        ASSERT_NE(chart, nullptr);
        const SparklineCardParams &shown = chart->params();
        EXPECT_EQ(shown.title, QLatin1String(c.title));
        // The caption contains a middle dot, which takes two bytes in UTF-8, so it is decoded as
        // such; the titles are plain ASCII.
        EXPECT_EQ(shown.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(shown.unit, QStringLiteral("USD"));
        EXPECT_EQ(shown.values, inputs.chartValues);
        EXPECT_EQ(shown.timestamps, inputs.chartTimes);
        EXPECT_EQ(shown.decimals, 2);
        EXPECT_EQ(shown.chartHeight, 96);
        EXPECT_EQ(shown.cardHeight, 168);
        // Labels run from top to bottom: the highest value, the midpoint and the lowest. The
        // middle one is half of 12.5, not the data point 2.25.
        EXPECT_EQ(IdePerformanceSparklineWidget::axisLabels(shown.values, 2),
                  (QStringList{"12.50", "6.25", "0.00"}));
    }
}
