/*
 * Shows context usage as a bar with a label and turns a click or key press into one callback.
 * Whether a report is present at construction decides the bar for good: with one, a child widget
 * draws the segments; without one, paintEvent draws a track and its fill. Both paths share the
 * hover background, the focus ring and the warning colour of the label.
 */
#include "app/ai/panel/ai_context_usage_bar_chip.h"

#include "app/ai/composer_bar/ai_context_segmented_bar.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvane {

AiContextUsageBarChip::AiContextUsageBarChip(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("AiContextUsageBarChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    OrvaneFocusRing::track();
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    m_barArea = new QWidget(this);
    m_barArea->setFixedHeight(16);
    // The bar area, the segmented bar and the label all let mouse events through, so that hover
    // and clicks reach the chip itself.
    m_barArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_inputs.report) {
        auto *barLayout = new QHBoxLayout(m_barArea);
        // Margins of 4 above and below leave 8 of the area's 16 pixels, exactly the bar height set
        // below.
        barLayout->setContentsMargins(0, 4, 0, 4);
        m_segmented = new AiContextSegmentedBar(m_barArea);
        m_segmented->setHiddenSegmentIds(m_inputs.hiddenSegmentIds);
        m_segmented->setReport(*m_inputs.report);
        m_segmented->setBarHeight(8);
        m_segmented->setAttribute(Qt::WA_TransparentForMouseEvents);
        barLayout->addWidget(m_segmented);
    }
    row->addWidget(m_barArea, 1);
    m_label = new QLabel(m_inputs.label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(orvaneFont(11, 500));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, color());
    m_label->setPalette(pal);
    row->addWidget(m_label);
    setOrvanePlainToolTip(this, m_inputs.label);
}

bool AiContextUsageBarChip::isWarning() const
{
    // Either source is enough: 85 percent warns without a report, 84 does not, and a report near
    // its limit warns at any percentage.
    return (m_inputs.report && m_inputs.report->isNearLimit()) || m_inputs.percentFull >= warningPercent;
}

QColor AiContextUsageBarChip::color() const
{
    return isWarning() ? QColor::fromRgba(warningColor) : rgba(OrvaneColors::mutedText);
}

// A percentage of 42 gives 0.42, while 130 gives 1.0, so the fill never runs past the track.
double AiContextUsageBarChip::plainFill() const { return std::clamp(double(m_inputs.percentFull) / 100.0, 0.0, 1.0); }

QRectF AiContextUsageBarChip::plainBarRect() const
{
    const QRectF area(m_barArea->geometry());
    // Centred in the bar area: from y 4 to 20 the centre is 12, and the bar spans 8 to 16.
    return QRectF(area.left(), area.center().y() - 4.0, area.width(), 8.0);
}

void AiContextUsageBarChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        QPainterPath shape;
        // The half-pixel inset keeps the one-pixel outline inside the widget instead of having its
        // outer half clipped.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(shape, rgba(OrvaneColors::hoverTint));
        p.setPen(QPen(rgba(OrvaneColors::hairline), 1.0));
        p.drawPath(shape);
    }
    // It takes Tab, so the keyboard must see where it stands.
    OrvaneFocusRing::paintIfShown(this, p, QRectF(rect()), 8);
    // The segmented bar is a child that paints itself; going on would draw the plain bar beneath
    // it.
    if (m_segmented)
        return;
    const QRectF track = plainBarRect();
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 4, 4);
    p.fillPath(trackPath, withAlphaColor(OrvaneColors::mutedText, 0.15));
    const double fill = plainFill();
    if (fill <= 0)
        return;
    QPainterPath fillPath;
    fillPath.addRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * fill, track.height())), 4, 4);
    p.fillPath(fillPath, color());
}

void AiContextUsageBarChip::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    if (m_segmented)
        m_segmented->setGap(AiContextSegmentedBar::hoverGapFor());
    update();
}

void AiContextUsageBarChip::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    if (m_segmented)
        m_segmented->setGap(0);
    update();
}

void AiContextUsageBarChip::tap()
{
    // Called through a copy, because the callback may destroy this chip and with it the stored
    // function that would still be running.
    const auto onTap = m_inputs.onTap;
    if (onTap)
        onTap();
}

void AiContextUsageBarChip::mouseReleaseEvent(QMouseEvent *event)
{
    // A release after dragging off the chip does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void AiContextUsageBarChip::keyPressEvent(QKeyEvent *event)
{
    // Keys that do not press the chip go on to the base class, so that a parent can still handle
    // them.
    if (!OrvaneFocusRing::pressOnKey(event, [this] { tap(); }))
        QWidget::keyPressEvent(event);
}

} // namespace orvane
