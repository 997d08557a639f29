/*
 * Puts the update progress bar widget into one state after another through setState and checks the
 * caption, percent text, accessible texts, size and painted pixels that follow. The first test
 * walks a table over a single widget, so a row also fails when something of the row before it
 * lingers. The second covers the phases that show nothing, and the last compares pixels of a
 * grabbed image while a FakeClock moves the sweep.
 */
#include "app/shell/app_update_progress_bar_widget.h"
#include "app/ui/orvane_colors.h"

#include "tests/fixtures/fake_clock.h"

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(AppUpdateProgressBarTest, CaptionPercentAndScreenReaderTexts)
{
    using P = AppUpdatePhase;
    // percent is empty exactly where indeterminate is true; the accessible name then carries no
    // number either.
    struct Case {
        P phase;
        double progress;
        QString caption;
        std::optional<QString> percent;
        bool indeterminate;
        QString accessibleName;
    };
    // The phase alone does not decide the look: downloading at -1.0 still reads as connecting, at
    // 0.42 it has a percent. The percent is rounded, not cut, so 0.999 is 99.9 and shows as 100%.
    const Case cases[] = {
        {P::updateRequired, 0.0, "Connecting…", std::nullopt, true, "Downloading update"},
        {P::waitingForAi, 0.0, "Connecting…", std::nullopt, true, "Downloading update"},
        {P::downloading, -1.0, "Connecting…", std::nullopt, true, "Downloading update"},
        {P::downloading, 0.42, "Download progress", "42%", false, "Downloading update 42%"},
        {P::downloading, 0.999, "Download progress", "100%", false, "Downloading update 100%"},
        {P::installing, 0.0, "Installing…", std::nullopt, true, "Downloading update"},
        {P::installing, 1.0, "Installing…", "100%", false, "Downloading update 100%"},
        {P::relaunching, 1.0, "Restarting…", "100%", false, "Downloading update 100%"},
    };
    AppUpdateProgressBarWidget widget;
    widget.resize(300, widget.sizeHint().height());
    // isVisible() is true only once the window itself is shown, so the bar check in the loop
    // depends on this call.
    widget.show();
    for (const auto &c : cases) {
        widget.setState(c.progress, c.phase);
        const std::string label = std::to_string(int(c.phase)) + " " + std::to_string(c.progress);
        EXPECT_TRUE(widget.showsProgress()) << label;
        EXPECT_EQ(widget.captionText(), c.caption) << label;
        EXPECT_EQ(widget.percentText(), c.percent) << label;
        EXPECT_EQ(widget.isIndeterminate(), c.indeterminate) << label;
        EXPECT_EQ(widget.barAccessibleName(), c.accessibleName) << label;
        EXPECT_TRUE(widget.bar()->isVisible()) << label;

        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(widget.bar());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->role(), QAccessible::ProgressBar) << label;
        EXPECT_EQ(bar->text(QAccessible::Name), c.accessibleName) << label;
        EXPECT_EQ(bar->text(QAccessible::Value), c.percent.value_or(QString())) << label;
    }
}

TEST(AppUpdateProgressBarTest, IdleAndFailedShowNothing)
{
    AppUpdateProgressBarWidget widget;
    widget.show();
    for (auto phase : {AppUpdatePhase::idle, AppUpdatePhase::failed}) {
        // 0.5 would give a percent while downloading, so the empty texts here come from the phase
        // alone.
        widget.setState(0.5, phase);
        EXPECT_FALSE(widget.showsProgress());
        EXPECT_EQ(widget.captionText(), "");
        EXPECT_EQ(widget.percentText(), std::nullopt);
        EXPECT_FALSE(widget.bar()->isVisible());
        EXPECT_EQ(widget.sizeHint(), QSize(0, 0));
    }
    // The same widget has to regain its height after it was hidden.
    widget.setState(0.5, AppUpdatePhase::downloading);
    EXPECT_GE(widget.sizeHint().height(), AppUpdateProgressBarWidget::barHeight + AppUpdateProgressBarWidget::captionGap);
}

TEST(AppUpdateProgressBarTest, BarIsEightHighAndFilledToTheValue)
{
    FakeClock clock;
    AppUpdateProgressBarWidget widget;
    widget.setState(0.5, AppUpdatePhase::downloading);
    // The height is taken after setState because the size hint follows the state.
    widget.resize(200, widget.sizeHint().height());
    widget.show();
    const QRect bar = widget.bar()->geometry();
    EXPECT_EQ(bar.height(), 8);
    EXPECT_EQ(bar.width(), 200);
    // QRect::bottom() is top + height - 1, so this puts the bar on the widget's lower edge.
    EXPECT_EQ(bar.bottom(), widget.height() - 1);

    const QImage image = widget.grab().toImage();
    const int y = bar.center().y();
    // Half of 200 is 100: column 50 lies in the filled part and column 150 in the rest.
    EXPECT_EQ(image.pixelColor(50, y).rgb(), QColor::fromRgba(OrvaneColors::accent).rgb());
    EXPECT_EQ(image.pixelColor(150, y).rgb(), QColor::fromRgba(OrvaneColors::hoverSurface).rgb());

    // Indeterminate: a segment sweeps across, driven by the clock.
    widget.setState(0.0, AppUpdatePhase::downloading);
    auto filledColumns = [&] {
        const QImage shot = widget.grab().toImage();
        QList<int> columns;
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y).rgb() == QColor::fromRgba(OrvaneColors::accent).rgb())
                columns << x;
        }
        return columns;
    };
    // Both shots, at 500 and 900, must fall within one sweep, since a segment that had started
    // over could have its left edge further left.
    clock.advance(500);
    const QList<int> early = filledColumns();
    clock.advance(400);
    const QList<int> later = filledColumns();
    ASSERT_FALSE(early.isEmpty());
    ASSERT_FALSE(later.isEmpty());
    EXPECT_GT(later.first(), early.first());
}
