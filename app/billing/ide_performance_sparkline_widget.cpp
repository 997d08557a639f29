/*
 * Draws a metric card: the card paints its frame, headline value, title and caption, while a child
 * widget paints the line chart below them. The child passes pointer positions to the card, which
 * turns them into a point index and repaints both. Parameters and hover index live in the card
 * alone, and the chart reads them at each paint. Hovering works only when there is a timestamp for
 * each value.
 */
#include "app/billing/ide_performance_sparkline_widget.h"

#include "app/ui/orvane_colors.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Fixed English names, so the labels do not follow the system locale.
const char *const kSparklineMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString sparklineNumber(double value, int decimals)
{
    return std::abs(value) >= 100 ? QString::number(value, 'f', 0) : QString::number(value, 'f', decimals);
}

// Gives the value that the chart scales against. An empty or all-zero series gets 1, so that
// dividing by it is defined and zeros lie on the base line.
double sparklineTop(const QList<double> &values)
{
    double top = values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
    if (top == 0 || std::abs(top) < 0.001)
        top = 1;
    return top;
}

// Exactly midnight is taken as the sign of a day or month bucket rather than a moment in time.
bool sparklineMidnight(const QDateTime &at)
{
    const QTime time = at.time();
    return time.hour() == 0 && time.minute() == 0 && time.second() == 0 && time.msec() == 0;
}

QFont sparklineFont(const QFont &base, double pixels, int weight)
{
    QFont font = base;
    // Qt wants a whole pixel size above 0, so 8.5 becomes 9 and nothing goes below 1.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

// The chart area: paints the series and reports the pointer to the card.
class IdePerformanceSparklineWidget::Chart : public QWidget {
public:
    explicit Chart(IdePerformanceSparklineWidget *card) : QWidget(card), m_card(card)
    {
        // Without tracking, Qt sends move events only while a mouse button is held.
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void mouseMoveEvent(QMouseEvent *event) override { m_card->hoverAt(event->position().x()); }
    void leaveEvent(QEvent *) override { m_card->clearHover(); }
    void paintEvent(QPaintEvent *) override;

private:
    IdePerformanceSparklineWidget *m_card;
};

void IdePerformanceSparklineWidget::Chart::paintEvent(QPaintEvent *)
{
    const SparklineCardParams &p = m_card->m_params;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // The plot runs from y = 4 down to y0, and from x = 0 to b, where the axis strip starts. A
    // chart 96 high has a = 90 and y0 = 94.
    const double a = h - 6;
    const double b = w - kAxisWidth;
    const double y0 = a + 4;
    const QColor accent = p.accentColor;
    const auto faint = [](double alpha) { return withAlphaColor(OrvaneColors::raisedSurface, alpha); };
    const QFont labelFont = sparklineFont(font(), 8.5, QFont::DemiBold);
    const auto label = [&](const QString &text, double y) {
        painter.setFont(labelFont);
        // The factor scales the colour's own alpha rather than replacing it.
        painter.setPen(withAlphaColor(OrvaneColors::mutedText, 0.75 * qAlpha(OrvaneColors::mutedText) / 255.0));
        const QFontMetricsF metrics(labelFont);
        painter.drawText(QRectF(b + 2, y - metrics.height() / 2, kAxisWidth, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    };

    if (p.showGrid) {
        painter.setPen(QPen(faint(0.28), 1));
        for (int i = 0; i <= 4; ++i) {
            // Five lines at quarter steps: 4, 26.5, 49, 71.5 and 94 for a = 90.
            const double y = 4 + i / 4.0 * a;
            painter.drawLine(QPointF(0, y), QPointF(b, y));
        }
    }
    // With no values there is a flat placeholder line and a dash at both ends of the axis. The
    // return matters, since the code below takes the first and last point.
    if (p.values.isEmpty()) {
        painter.setPen(QPen(faint(0.35), 1));
        painter.drawLine(QPointF(0, 4 + 0.65 * a), QPointF(b, 4 + 0.65 * a));
        label(QStringLiteral("\u2014"), 4);
        label(QStringLiteral("\u2014"), y0);
        return;
    }
    // A lone value is doubled, which draws a level line across the plot and keeps n - 1 from being
    // 0 in pointAt.
    const QList<double> values = p.values.size() == 1 ? QList<double>{p.values[0], p.values[0]} : p.values;
    const double top = sparklineTop(values);
    const QStringList axis = axisLabels(values, p.decimals);
    label(axis[0], 4);
    label(axis[1], 4 + a / 2);
    label(axis[2], y0);

    const qsizetype n = values.size();
    const auto pointAt = [&](qsizetype i) {
        // The factor 0.92 leaves room above the peak: for a = 90 the top value lies at 94 - 82.8 -
        // 1 = 10.2 and zero at 93.
        return QPointF(double(i) / double(n - 1) * b, y0 - values[i] / top * a * 0.92 - 1);
    };
    QPainterPath line;
    line.moveTo(pointAt(0));
    for (qsizetype i = 1; i < n; ++i)
        line.lineTo(pointAt(i));
    QPainterPath area;
    // The outline starts and ends on the base line, so closing it fills just the space under the
    // curve. The last point is at x = b, which makes the right edge vertical.
    area.moveTo(pointAt(0).x(), y0);
    for (qsizetype i = 0; i < n; ++i)
        area.lineTo(pointAt(i));
    area.lineTo(b, y0);
    area.closeSubpath();
    QColor fill = accent;
    fill.setAlphaF(0.14f);
    painter.fillPath(area, fill);
    painter.setPen(QPen(accent, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(line);

    QColor halo = accent;
    halo.setAlphaF(0.22f);
    const std::optional<int> hovered = m_card->hoveredIndex();
    painter.setPen(Qt::NoPen);
    if (hovered) {
        const QPointF point = pointAt(*hovered);
        QColor guide = accent;
        guide.setAlphaF(0.35f);
        painter.setPen(QPen(guide, 1));
        painter.drawLine(QPointF(point.x(), 4), QPointF(point.x(), y0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(point, 4.5, 4.5);
        painter.setBrush(accent);
        painter.drawEllipse(point, 3.2, 3.2);
    } else {
        // Without a hover the marker rests on the newest value, the last in the list.
        const QPointF point = pointAt(n - 1);
        painter.setBrush(accent);
        painter.drawEllipse(point, 3.2, 3.2);
        painter.setBrush(halo);
        painter.drawEllipse(point, 5.5, 5.5);
    }
}

// The chart must exist before setParams runs, because that call sets its height. The stretch
// pushes the chart to the bottom and leaves the space above it for the text painted by the card.
// As a child widget the chart is deleted by Qt along with the card.
IdePerformanceSparklineWidget::IdePerformanceSparklineWidget(SparklineCardParams params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params))
{
    setObjectName(QStringLiteral("IdePerformanceSparkline"));
    m_chart = new Chart(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(m_chart);
    setParams(m_params);
}

IdePerformanceSparklineWidget::~IdePerformanceSparklineWidget() = default;

QWidget *IdePerformanceSparklineWidget::chartArea() const { return m_chart; }

// The hover index is kept across new parameters, so a refresh under a resting pointer goes on
// reading out the same position. hoveredIndex hides it if the new list is too short.
void IdePerformanceSparklineWidget::setParams(SparklineCardParams params)
{
    m_params = std::move(params);
    setFixedHeight(int(std::lround(m_params.cardHeight)));
    m_chart->setFixedHeight(int(std::lround(m_params.chartHeight)));
    update();
    m_chart->update();
}

QSize IdePerformanceSparklineWidget::sizeHint() const
{
    return {240, int(std::lround(m_params.cardHeight))};
}

// The caption of a hovered point reads the timestamp at the value's index, so both lists must have
// the same length.
bool IdePerformanceSparklineWidget::canHover() const
{
    return !m_params.values.isEmpty() && m_params.timestamps.size() == m_params.values.size();
}

std::optional<int> IdePerformanceSparklineWidget::hoveredIndex() const
{
    if (m_hoveredIndex && *m_hoveredIndex >= 0 && *m_hoveredIndex < m_params.values.size())
        return m_hoveredIndex;
    return std::nullopt;
}

// Scales x to the point range and rounds: x = 75 on a plot 200 wide with 5 points is 75 / 200 * 4
// = 1.5, so index 2. Positions over the axis strip count as the last point. plotWidth must be
// above 0, which hoverAt checks first.
int IdePerformanceSparklineWidget::indexForX(double x, double plotWidth, int count)
{
    if (count <= 1)
        return 0;
    const double clamped = std::clamp(x, 0.0, plotWidth);
    const int index = int(std::round(clamped / plotWidth * (count - 1)));
    return std::clamp(index, 0, count - 1);
}

void IdePerformanceSparklineWidget::hoverAt(double x)
{
    if (!canHover()) {
        clearHover();
        return;
    }
    const double plotWidth = m_chart->width() - kAxisWidth;
    if (!(plotWidth > 0))
        return;
    const int index = indexForX(x, plotWidth, int(m_params.values.size()));
    // Moves that stay nearest to the same point cause no repaint.
    if (m_hoveredIndex == index)
        return;
    m_hoveredIndex = index;
    update();
    m_chart->update();
}

void IdePerformanceSparklineWidget::clearHover()
{
    if (!m_hoveredIndex)
        return;
    m_hoveredIndex.reset();
    update();
    m_chart->update();
}

// The chart takes these three by position, top first. Values 40 and 120 with two decimals give
// "120", "60.00" and "0.00".
QStringList IdePerformanceSparklineWidget::axisLabels(const QList<double> &values, int decimals)
{
    const double top = sparklineTop(values);
    return {sparklineNumber(top, decimals), sparklineNumber(top / 2, decimals), sparklineNumber(0, decimals)};
}

QString IdePerformanceSparklineWidget::hoverTimeLabel(const QDateTime &at, const QList<QDateTime> &all)
{
    const QDate day = at.date();
    const QString month = QString::fromLatin1(kSparklineMonths[day.month() - 1]);
    if (sparklineMidnight(at)) {
        // Whether buckets are monthly is judged from the whole series, since 1 March at midnight
        // could also be a day bucket. One other date in the list makes it read "Mar 1, 2025"
        // instead of "Mar 2025".
        const bool monthly = std::all_of(all.begin(), all.end(), [](const QDateTime &one) {
            return one.date().day() == 1 && sparklineMidnight(one);
        });
        if (monthly)
            return month + QLatin1Char(' ') + QString::number(day.year());
        return QStringLiteral("%1 %2, %3").arg(month).arg(day.day()).arg(day.year());
    }
    return QStringLiteral("%1 %2 \u00b7 %3:%4")
        .arg(month)
        .arg(day.day())
        .arg(at.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(at.time().minute(), 2, 10, QLatin1Char('0'));
}

// Uses the same test as shownCaption, so value and caption switch to the hovered point together.
// Unlike on the axis, a hovered value of 100 or more keeps its decimals.
QString IdePerformanceSparklineWidget::shownValueText() const
{
    const std::optional<int> hovered = canHover() ? hoveredIndex() : std::nullopt;
    return hovered ? QString::number(m_params.values[*hovered], 'f', m_params.decimals) : m_params.valueText;
}

QString IdePerformanceSparklineWidget::shownCaption() const
{
    const std::optional<int> hovered = canHover() ? hoveredIndex() : std::nullopt;
    return hovered ? hoverTimeLabel(m_params.timestamps[*hovered], m_params.timestamps) : m_params.caption;
}

void IdePerformanceSparklineWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.setBrush(rgba(OrvaneColors::baseSurface));
    painter.drawRoundedRect(box, 10, 10);

    const bool hovering = canHover() && hoveredIndex().has_value();
    const QFont valueFont = sparklineFont(font(), 22, QFont::Bold);
    const QFont unitFont = sparklineFont(font(), 11, QFont::DemiBold);
    const QFontMetricsF valueMetrics(valueFont);
    const QFontMetricsF unitMetrics(unitFont);
    const QString value = shownValueText();
    const double right = width() - 16;
    const double baseline = 14 + valueMetrics.ascent();
    const double unitWidth = m_params.unit.isEmpty() ? 0 : unitMetrics.horizontalAdvance(m_params.unit);
    const double valueWidth = valueMetrics.horizontalAdvance(value);
    // The headline is laid out from the right edge, with a gap of 4 only when there is a unit. On
    // a card 240 wide, a unit of 20 and a value of 60 give 224 - 20 - 4 - 60 = 140.
    const double valueLeft = right - unitWidth - (unitWidth > 0 ? 4 : 0) - valueWidth;
    painter.setFont(valueFont);
    painter.setPen(m_params.accentColor);
    painter.drawText(QPointF(valueLeft, baseline), value);
    if (unitWidth > 0) {
        painter.setFont(unitFont);
        painter.setPen(rgba(OrvaneColors::mutedText));
        painter.drawText(QPointF(right - unitWidth, baseline), m_params.unit);
    }

    // Title and caption get what the value leaves free, 116 in that example; a very wide value
    // leaves 0, not a negative width.
    const double textWidth = std::max(0.0, valueLeft - 16 - 8);
    const QFont titleFont = sparklineFont(font(), 10, QFont::Bold);
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(rgba(OrvaneColors::mutedText));
    painter.drawText(QRectF(16, 14, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                     titleMetrics.elidedText(m_params.title, Qt::ElideRight, textWidth));
    const double lineTop = 14 + titleMetrics.height() + 2;
    const QFont captionFont = sparklineFont(font(), 9, hovering ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF captionMetrics(captionFont);
    painter.setFont(captionFont);
    // The point's time takes a single line, so the wrapping below is skipped.
    if (hovering) {
        QColor tone = m_params.accentColor;
        tone.setAlphaF(0.85f);
        painter.setPen(tone);
        painter.drawText(QRectF(16, lineTop, textWidth, captionMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         captionMetrics.elidedText(shownCaption(), Qt::ElideRight, textWidth));
        return;
    }
    painter.setPen(rgba(OrvaneColors::mutedText));
    // Up to two lines, the second cut with an ellipsis.
    const double lineHeight = captionMetrics.height() * 1.25;
    const QString caption = m_params.caption;
    QString first = caption;
    QString rest;
    // A caption that fits stays whole in first and leaves rest empty, so no second line is drawn.
    if (captionMetrics.horizontalAdvance(caption) > textWidth) {
        const QStringList words = caption.split(QLatin1Char(' '));
        first.clear();
        int used = 0;
        for (; used < words.size(); ++used) {
            const QString attempt = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
            // The first word is accepted even when it is too wide, so the first line is never left
            // blank; elidedText then cuts it. At the break, used is the index of the word that
            // opens the second line.
            if (!first.isEmpty() && captionMetrics.horizontalAdvance(attempt) > textWidth)
                break;
            first = attempt;
        }
        rest = words.mid(used).join(QLatin1Char(' '));
    }
    painter.drawText(QRectF(16, lineTop, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignTop,
                     captionMetrics.elidedText(first, Qt::ElideRight, textWidth));
    if (!rest.isEmpty())
        painter.drawText(QRectF(16, lineTop + lineHeight, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignTop,
                         captionMetrics.elidedText(rest, Qt::ElideRight, textWidth));
}

} // namespace orvane
