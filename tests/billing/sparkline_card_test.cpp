/*
 * Tests the sparkline card in two layers: static helpers that turn numbers into labels and
 * indexes, then whole widgets driven by mouse events. On the widget, a pointer position becomes a
 * point index, and that index replaces the resting value and caption until the pointer leaves or
 * the data changes.
 */
#include "app/billing/ide_performance_sparkline_widget.h"

#include <QDate>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The fixed value text and caption are the resting texts that the hover tests expect back. Values
// and times come in separately so that a test can make their lengths differ.
SparklineCardParams cardWith(QList<double> values, QList<QDateTime> times)
{
    SparklineCardParams params;
    params.title = QStringLiteral("Trend");
    params.valueText = QStringLiteral("$40");
    params.unit = QStringLiteral("USD");
    params.caption = QStringLiteral("3 payments");
    params.values = std::move(values);
    params.timestamps = std::move(times);
    params.accentColor = QColor(0xFB, 0xB0, 0x3A);
    params.cardHeight = 112;
    params.chartHeight = 60;
    return params;
}

QDateTime midnight(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

TEST(SparklineCard, AxisLabelsStartAtZero)
{
    // Labels run from the largest value through its half to zero. Decimals depend on magnitude:
    // with 2 decimals, 250 and 125 print whole, but 12.5 prints as 12.50. A peak of 0 or 0.0004 is
    // replaced by a top of 1.
    const struct {
        QList<double> values;
        int decimals;
        QStringList labels;
    } cases[] = {
        {{10, 250, 30}, 2, {"250", "125", "0.00"}},
        {{12.5, 3}, 2, {"12.50", "6.25", "0.00"}},
        {{0, 0}, 2, {"1.00", "0.50", "0.00"}},
        {{0.0004}, 2, {"1.00", "0.50", "0.00"}},
        {{1800, 40}, 0, {"1800", "900", "0"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IdePerformanceSparklineWidget::axisLabels(c.values, c.decimals), c.labels);
}

TEST(SparklineCard, HoverTimeLabelFollowsTheBuckets)
{
    // The whole series is passed along because it sets the wording: firsts of months drop the day,
    // other midnights show it, and a time within the day adds the clock and drops the year.
    const QList<QDateTime> months{midnight(2025, 2, 1), midnight(2025, 3, 1)};
    const QList<QDateTime> days{midnight(2025, 3, 6), midnight(2025, 3, 7)};
    EXPECT_EQ(IdePerformanceSparklineWidget::hoverTimeLabel(months[1], months), QStringLiteral("Mar 2025"));
    EXPECT_EQ(IdePerformanceSparklineWidget::hoverTimeLabel(days[1], days), QStringLiteral("Mar 7, 2025"));
    const QDateTime morning(QDate(2025, 3, 7), QTime(9, 5));
    EXPECT_EQ(IdePerformanceSparklineWidget::hoverTimeLabel(morning, {morning}), QStringLiteral("Mar 7 \u00b7 09:05"));
}

TEST(SparklineCard, IndexForPointerRoundsToTheNearestPoint)
{
    // Five points over a width of 100 lie 25 apart, so 12.4 rounds down to index 0 and 12.5 up to
    // 1. Positions outside clamp to the first or last point, and a single point gives 0 although
    // it has no spacing to divide by.
    const struct {
        double x;
        int count;
        int index;
    } cases[] = {{-20, 5, 0}, {0, 5, 0}, {12.4, 5, 0}, {12.5, 5, 1}, {50, 5, 2}, {500, 5, 4}, {37, 1, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(IdePerformanceSparklineWidget::indexForX(c.x, 100, c.count), c.index) << c.x;
}

TEST(SparklineCard, HoveringReadsOutTheNearestPointAndLeavingRestores)
{
    const QList<QDateTime> days{midnight(2025, 3, 1), midnight(2025, 3, 2), midnight(2025, 3, 3)};
    IdePerformanceSparklineWidget card(cardWith({5, 12.5, 40}, days));
    card.resize(300, 112);
    card.show();
    QWidget *chart = card.chartArea();
    ASSERT_GT(chart->width(), IdePerformanceSparklineWidget::kAxisWidth);
    // Points spread over the chart without its axis strip, so half of this width falls on the
    // middle one of three.
    const int plot = chart->width() - IdePerformanceSparklineWidget::kAxisWidth;

    QTest::mouseMove(chart, QPoint(plot / 2, 10));
    EXPECT_EQ(card.hoveredIndex(), 1);
    EXPECT_EQ(card.shownValueText(), QStringLiteral("12.50"));
    EXPECT_EQ(card.shownCaption(), QStringLiteral("Mar 2, 2025"));

    // sendEvent delivers before it returns, so the restored texts can be checked at once.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chart, &leave);
    EXPECT_EQ(card.hoveredIndex(), std::nullopt);
    EXPECT_EQ(card.shownValueText(), QStringLiteral("$40"));
    EXPECT_EQ(card.shownCaption(), QStringLiteral("3 payments"));

    // Rebuilt with fewer values: the held index names no value any more.
    QTest::mouseMove(chart, QPoint(plot, 10));
    EXPECT_EQ(card.hoveredIndex(), 2);
    card.setParams(cardWith({7}, {days[0]}));
    EXPECT_EQ(card.hoveredIndex(), std::nullopt);
    EXPECT_EQ(card.shownValueText(), QStringLiteral("$40"));
    // A single value answers wherever the pointer is.
    QTest::mouseMove(chart, QPoint(3, 10));
    EXPECT_EQ(card.shownValueText(), QStringLiteral("7.00"));
}

TEST(SparklineCard, NoReadOutWithoutMatchingTimestampsOrRoom)
{
    // With three values and one timestamp no index is set at all, rather than showing a value
    // without its date.
    IdePerformanceSparklineWidget mismatched(cardWith({1, 2, 3}, {midnight(2025, 3, 1)}));
    mismatched.resize(300, 112);
    mismatched.show();
    QTest::mouseMove(mismatched.chartArea(), QPoint(40, 10));
    EXPECT_EQ(mismatched.hoveredIndex(), std::nullopt);
    EXPECT_EQ(mismatched.shownCaption(), QStringLiteral("3 payments"));

    IdePerformanceSparklineWidget narrow(cardWith({1, 2}, {midnight(2025, 3, 1), midnight(2025, 3, 2)}));
    // Makes the chart no wider than its axis, leaving no room for points. The assert below
    // confirms that premise before the hover is tried.
    narrow.setFixedWidth(32 + IdePerformanceSparklineWidget::kAxisWidth - 2);
    narrow.show();
    ASSERT_LE(narrow.chartArea()->width(), IdePerformanceSparklineWidget::kAxisWidth);
    QTest::mouseMove(narrow.chartArea(), QPoint(1, 10));
    EXPECT_EQ(narrow.hoveredIndex(), std::nullopt);
}

} // namespace
} // namespace orvane
