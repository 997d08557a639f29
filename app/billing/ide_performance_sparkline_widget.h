#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace orvane {

enum class SparklineCardVariant { inset };

// What one sparkline card shows; the card never changes it itself.
struct SparklineCardParams {
    SparklineCardVariant variant = SparklineCardVariant::inset;
    double cardHeight = 168;
    double chartHeight = 96;
    QString title;
    QString valueText;
    QString unit;
    QString caption;
    // Oldest first, one timestamp per value.
    QList<double> values;
    QList<QDateTime> timestamps;
    QColor accentColor;
    bool showGrid = true;
    int decimals = 2;
};

// A small card with a headline value, a caption and a filled line chart whose
// value axis starts at 0; hovering the chart reads out the nearest point.
class IdePerformanceSparklineWidget : public QWidget {
    Q_OBJECT
public:
    // The 34 on the right of the chart hold the axis labels.
    static constexpr int kAxisWidth = 34;

    explicit IdePerformanceSparklineWidget(SparklineCardParams params, QWidget *parent = nullptr);
    ~IdePerformanceSparklineWidget() override;

    void setParams(SparklineCardParams params);
    const SparklineCardParams &params() const { return m_params; }
    // None also when the held index names no current value.
    std::optional<int> hoveredIndex() const;
    // The value and the line under the title as they are drawn now.
    QString shownValueText() const;
    QString shownCaption() const;
    QWidget *chartArea() const;

    // Top, half and zero of the value axis.
    static QStringList axisLabels(const QList<double> &values, int decimals);
    // The point nearest to x on a plot `plotWidth` wide.
    static int indexForX(double x, double plotWidth, int count);
    // "Mar 2025" for monthly buckets, "Mar 7, 2025" for days, else
    // "Mar 7 · 09:05".
    static QString hoverTimeLabel(const QDateTime &at, const QList<QDateTime> &all);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Chart;
    friend class Chart;

    bool canHover() const;
    void hoverAt(double x);
    void clearHover();

    SparklineCardParams m_params;
    std::optional<int> m_hoveredIndex;
    Chart *m_chart = nullptr;
};

} // namespace orvane
