/*
 * Turns a usage report into a strip of coloured cells and names the cell the pointer rests on.
 * Painting and hit testing both take their cells from cellRects(), which follows the order of
 * shownSegments(), so one index means the same cell and segment in each. The hover state and the
 * gap are set from outside, as two separate calls; the bar does not set them itself. Tooltips come
 * from a timer that every mouse move restarts.
 */
#include "app/ai/composer_bar/ai_context_segmented_bar.h"

#include "app/ui/orvane_plain_tooltip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

#include <algorithm>

namespace orvane {
namespace {

constexpr double kSegmentCornerRadius = 4;
constexpr QRgb kEmptyTrackColor = 0x2BD5D2D0;

} // namespace

AiContextSegmentedBar::AiContextSegmentedBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // Without tracking, Qt sends move events only while a button is held, and the tooltip timer
    // would not start on a plain hover.
    setMouseTracking(true);
}

// 2.4 already lies between the two bounds, so the result is 2.4.
double AiContextSegmentedBar::hoverGapFor() { return std::clamp(2.4, 1.0, 2.5); }

void AiContextSegmentedBar::setReport(const AiContextUsageReport &report)
{
    m_report = report;
    update();
}

void AiContextSegmentedBar::setHiddenSegmentIds(const QSet<QString> &ids)
{
    m_hidden = ids;
    update();
}

void AiContextSegmentedBar::setBarHeight(double height)
{
    m_height = std::max(0.0, height);
    // The height is part of the size hint, so the parent layout has to be told as well; a repaint
    // alone would keep the old space.
    updateGeometry();
    update();
}

void AiContextSegmentedBar::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void AiContextSegmentedBar::setGap(double gap)
{
    m_gap = std::clamp(gap, 0.0, 4.0);
    update();
}

void AiContextSegmentedBar::setVerticalInset(double inset)
{
    m_verticalInset = std::clamp(inset, 0.0, 12.0);
    updateGeometry();
    update();
}

// Ending the hover also cancels a tooltip that is still waiting for its rest.
void AiContextSegmentedBar::setHovered(bool hovered)
{
    m_hovered = hovered;
    setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!hovered)
        hideCellToolTip();
    update();
}

QList<AiContextSegment> AiContextSegmentedBar::shownSegments() const
{
    QList<AiContextSegment> shown;
    for (const AiContextSegment &segment : m_report.windowFillSegments()) {
        if (!m_hidden.contains(segment.id))
            shown << segment;
    }
    return shown;
}

// Splits the width left after the gaps by token count, counting a segment below 1 as 1 so that it
// keeps a sliver. For 300, 100 and 0 tokens in a width of 200 with a gap of 2, 196 is shared by
// 401: about 146.6, 48.9 and 0.5.
QList<QRectF> AiContextSegmentedBar::cellRects(double width) const
{
    const QList<AiContextSegment> shown = shownSegments();
    // Two sums with different jobs: tokens decides whether there is anything to draw, shares is
    // the divisor. Segments that are all zero give a shares above 0 but still an empty list.
    qint64 tokens = 0;
    qint64 shares = 0;
    for (const AiContextSegment &segment : shown) {
        tokens += segment.tokens;
        shares += std::max<qint64>(segment.tokens, 1);
    }
    QList<QRectF> cells;
    if (tokens <= 0)
        return cells;
    // Gaps wider than the bar leave cells of width 0, not negative ones.
    const double available = std::max(0.0, width - m_gap * double(shown.size() - 1));
    double x = 0;
    for (const AiContextSegment &segment : shown) {
        const double w = available * double(std::max<qint64>(segment.tokens, 1)) / double(shares);
        cells << QRectF(x, m_verticalInset, w, m_height);
        x += w + m_gap;
    }
    return cells;
}

// The bar's radius can only lower the segment radius of 4, and never below 1: 999 gives 4, 2 gives
// 2 and 0 gives 1.
double AiContextSegmentedBar::cornerRadius() const
{
    return std::clamp(kSegmentCornerRadius, 1.0, std::max(1.0, m_radius));
}

QSize AiContextSegmentedBar::sizeHint() const { return QSize(120, int(std::ceil(m_height + 2 * m_verticalInset))); }

QSize AiContextSegmentedBar::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void AiContextSegmentedBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = cornerRadius();
    const QRectF track(0, m_verticalInset, width(), m_height);
    const QList<QRectF> cells = cellRects(width());
    if (cells.isEmpty()) {
        p.setBrush(QColor::fromRgba(kEmptyTrackColor));
        p.drawRoundedRect(track, radius, radius);
        return;
    }
    const QList<AiContextSegment> shown = shownSegments();
    if (m_gap <= 0) {
        // Touching cells share one rounded outline.
        QPainterPath clip;
        clip.addRoundedRect(track, radius, radius);
        p.setClipPath(clip);
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        p.setBrush(shown[i].color);
        if (m_gap > 0)
            p.drawRoundedRect(cells[i], radius, radius);
        else
            p.drawRect(cells[i]);
    }
}

// Both edges count as inside, so on an edge shared by two cells the left one wins. A position in a
// gap gives -1.
int AiContextSegmentedBar::cellAt(double x) const
{
    const QList<QRectF> cells = cellRects(width());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (x >= cells[i].left() && x <= cells[i].right())
            return int(i);
    }
    return -1;
}

void AiContextSegmentedBar::hideCellToolTip()
{
    m_restTimer.cancel();
    // QToolTip shows one tip for the whole application, so it is hidden only if this bar put one
    // up.
    if (!m_shownTip.isEmpty())
        QToolTip::hideText();
    m_shownTip.clear();
}

void AiContextSegmentedBar::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    // Every move restarts the rest; the tooltip belongs to the cell the
    // pointer stopped on, not the one it passed.
    hideCellToolTip();
    if (!m_hovered)
        return;
    const QPoint local = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    QPointer<AiContextSegmentedBar> self(this);
    // The cell is looked up when the timer fires, from the position of the last move. A report or
    // gap changed during the wait is therefore taken into account.
    m_restTimer = Clock::instance().singleShot(toolTipRestMs, this, [self, local, global] {
        if (!self || !self->m_hovered)
            return;
        const int index = self->cellAt(local.x());
        if (index < 0)
            return;
        self->m_shownTip = QStringLiteral("Context usage: ") + self->shownSegments()[index].label;
        QToolTip::showText(global, orvanePlainToolTip(self->m_shownTip), self);
    });
}

bool AiContextSegmentedBar::event(QEvent *event)
{
    // Qt's own tooltip delay is not the rest this bar asks for; the cells'
    // tooltips come from the pointer's rest instead.
    if (event->type() == QEvent::ToolTip) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

} // namespace orvane
