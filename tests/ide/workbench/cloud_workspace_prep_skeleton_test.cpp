/*
 * Checks the screen shown while a cloud workspace starts: how progress becomes a percentage and a
 * bar, how one message is split over three labels, and how tips and the ghost's shimmer follow the
 * clock. The screen pulls its state through a callback, so a test changes the fixture's cover and
 * then calls rebuild() to make it visible. Time moves only through the fake clock.
 */
#include "app/ide/workbench/cloud_workspace_prep_ghost.h"
#include "app/ide/workbench/cloud_workspace_prep_skeleton.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "tests/fixtures/fake_clock.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {

class CloudWorkspacePrepTest : public ::testing::Test {
protected:
    CloudWorkspacePrepSkeleton *make()
    {
        // Both callbacks capture the fixture, and the second returns the cover as it is at the
        // time of the call, so later changes to it reach the screen on the next rebuild().
        screen = std::make_unique<CloudWorkspacePrepSkeleton>([this] { ++leaves; }, [this] { return cover; });
        screen->resize(1200, 800);
        screen->show();
        QApplication::processEvents();
        return screen.get();
    }

    FakeClock clock;
    CloudWorkspacePrepSkeleton::Cover cover{true, QStringLiteral("Starting your computer"), 0.3};
    // Declared after the clock and the cover, so it is destroyed before them and its callbacks
    // can't outlive what they read.
    std::unique_ptr<CloudWorkspacePrepSkeleton> screen;
    int leaves = 0;
};

} // namespace

TEST(CloudWorkspacePrepValues, PercentStopsAt99AndTheBarStaysBetweenItsBounds)
{
    struct Case {
        double progress;
        const char *percent;
        double bar;
    };
    // Label and bar are limited separately. Progress 0 reads "0%" while the bar keeps a stub of
    // 0.05, and 1.0 reads "99%" with the bar at 0.94, so neither looks finished. Values outside 0
    // to 1 take the nearest bound, and NaN, which fails every ordered comparison, has to end at
    // the lower one.
    const Case cases[] = {
        {0, "0%", 0.05},       {0.05, "5%", 0.05},  {0.5, "50%", 0.5},
        {0.994, "99%", 0.94},  {1.0, "99%", 0.94},  {1.7, "99%", 0.94},
        {-0.2, "0%", 0.05},    {std::numeric_limits<double>::quiet_NaN(), "0%", 0.05},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CloudWorkspacePrepSkeleton::percentLabel(c.progress), QString::fromUtf8(c.percent)) << c.progress;
        EXPECT_DOUBLE_EQ(CloudWorkspacePrepSkeleton::barValue(c.progress), c.bar) << c.progress;
    }
}

TEST_F(CloudWorkspacePrepTest, TheScreenShowsTheBoundsOfTheProgress)
{
    cover.progress = 0;
    make();
    EXPECT_EQ(screen->percentText()->text(), QStringLiteral("0%"));
    EXPECT_DOUBLE_EQ(screen->shownBarValue(), 0.05);
    cover.progress = 1.0;
    screen->rebuild();
    EXPECT_EQ(screen->percentText()->text(), QStringLiteral("99%"));
    EXPECT_DOUBLE_EQ(screen->shownBarValue(), 0.94);
}

TEST_F(CloudWorkspacePrepTest, TheMessageSplitsIntoTitleSubtitleAndDetail)
{
    make();
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Starting your computer"));
    EXPECT_FALSE(screen->subtitleLabel()->isVisible()) << "a one-line message is only a title";
    EXPECT_FALSE(screen->detailLabel()->isVisible());

    // The first line becomes the title, the second the subtitle with its outer spaces trimmed, and
    // the remaining lines stay joined by line breaks as the detail.
    cover.message = QStringLiteral("Preparing\n   Copying files  \nstep 3 of 5\n<b>almost</b>");
    screen->rebuild();
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Preparing"));
    ASSERT_TRUE(screen->subtitleLabel()->isVisible());
    EXPECT_EQ(screen->subtitleLabel()->text(), QStringLiteral("Copying files"));
    ASSERT_TRUE(screen->detailLabel()->isVisible());
    EXPECT_EQ(screen->detailLabel()->text(), QStringLiteral("step 3 of 5\n<b>almost</b>"));
    // With QLabel's default automatic format the <b> tags could be taken as markup and vanish from
    // the text the user sees.
    EXPECT_EQ(screen->detailLabel()->textFormat(), Qt::PlainText);

    cover.shown = false;
    screen->rebuild();
    EXPECT_FALSE(screen->titleLabel()->isVisible()) << "without the cover the screen is empty";
    EXPECT_FALSE(screen->backButton()->isVisible());
}

TEST_F(CloudWorkspacePrepTest, TipsTurnEveryNineSecondsAndTheFirstComesBackAfter36)
{
    make();
    const QStringList &tips = CloudWorkspacePrepSkeleton::tips();
    ASSERT_EQ(tips.size(), 4);
    EXPECT_EQ(screen->tipLabel()->text(), tips[0]);
    clock.advance(CloudWorkspacePrepSkeleton::tipPeriodMs);
    EXPECT_EQ(screen->tipLabel()->text(), tips[1]);
    // A new tip fades in.
    EXPECT_LT(screen->tipOpacity(), 0.5);
    clock.advance(CloudWorkspacePrepSkeleton::tipFadeMs);
    EXPECT_DOUBLE_EQ(screen->tipOpacity(), 1.0);
    // Brings the total to exactly 36000 ms. At nine seconds a tip that is 36000 / 9000 = 4 turns,
    // and with four tips 4 % 4 = 0 selects the first again, while the counter itself goes on to 4.
    clock.advance(36000 - CloudWorkspacePrepSkeleton::tipPeriodMs - CloudWorkspacePrepSkeleton::tipFadeMs);
    EXPECT_EQ(screen->tipCounter(), 4);
    EXPECT_EQ(screen->tipLabel()->text(), tips[0]);
}

TEST_F(CloudWorkspacePrepTest, TheGhostShimmersAndTakesNoInputAndBackLeaves)
{
    make();
    EXPECT_TRUE(screen->ghost()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The shade climbs from 0.45 to 0.8 during one shimmerMs and falls back during the next, so a
    // full cycle takes two of them.
    const double start = screen->ghost()->shade();
    EXPECT_NEAR(start, 0.45, 0.01);
    clock.advance(CloudWorkspacePrepSkeleton::shimmerMs);
    EXPECT_NEAR(screen->ghost()->shade(), 0.8, 0.02);
    clock.advance(CloudWorkspacePrepSkeleton::shimmerMs);
    EXPECT_NEAR(screen->ghost()->shade(), 0.45, 0.02);

    EXPECT_EQ(screen->backButton()->label(), QStringLiteral("Back"));
    EXPECT_EQ(screen->backButton()->tooltipText(), QStringLiteral("Back to projects"));
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_EQ(leaves, 1);
}
