/*
 * Picks the mark that stands before a to-do step or a status line, and draws it. The two choosers
 * reduce model flags and the streaming state to one kind, and paint turns that kind into strokes
 * scaled from the box, a check icon or a dot. Nothing is kept between calls, and the painter gets
 * back the state it came with.
 */
#include "app/ai/blocks/ai_step_icon_painter.h"

#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {

AiStepIconKind AiStepIconPainter::stepIcon(const AiStatusStep &step, bool streaming)
{
    // The flags are not exclusive, so the order decides: a step both skipped and done shows as
    // skipped, and one both done and active shows as done.
    if (step.isSkipped)
        return AiStepIconKind::skipped;
    if (step.isDone)
        return AiStepIconKind::done;
    // Once the stream ends, a step still flagged active falls through to pending, so no busy mark
    // outlives the reply.
    if (step.isActive && streaming)
        return AiStepIconKind::busy;
    return AiStepIconKind::pending;
}

AiStepIconKind AiStepIconPainter::statusIcon(const AiStatusActivity &status, bool streaming)
{
    if (status.isDone)
        return AiStepIconKind::statusDone;
    if (status.isActive && streaming)
        return AiStepIconKind::busy;
    return AiStepIconKind::statusIdle;
}

void AiStepIconPainter::paint(QPainter &painter, const QRectF &box, AiStepIconKind kind)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = box.center();
    // An outlined circle a little inside the box, as the outline icons draw it.
    const double radius = box.width() * 0.42;
    // A 14-wide box gives a radius of 5.88, which leaves 1.12 on each side; half of the 1.4 stroke
    // fits into that.
    const QRectF circle(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    const auto pen = [&painter](QRgb color) {
        QPen stroke(QColor::fromRgba(color));
        stroke.setWidthF(1.4);
        stroke.setCapStyle(Qt::RoundCap);
        stroke.setJoinStyle(Qt::RoundJoin);
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
    };
    switch (kind) {
    case AiStepIconKind::skipped:
        pen(withAlpha(AiWorkLogColors::mutedText, 0.75));
        painter.drawEllipse(circle);
        painter.drawLine(QPointF(centre.x() - radius * 0.5, centre.y()), QPointF(centre.x() + radius * 0.5, centre.y()));
        break;
    case AiStepIconKind::done: {
        pen(withAlpha(AiWorkLogColors::successGreen, 0.9));
        painter.drawEllipse(circle);
        QPainterPath tick;
        // The corners are fractions of the radius, so the tick scales with the circle: it starts
        // left, dips to 0.38 below the centre and ends 0.32 above it.
        tick.moveTo(centre.x() - radius * 0.48, centre.y() + radius * 0.02);
        tick.lineTo(centre.x() - radius * 0.12, centre.y() + radius * 0.38);
        tick.lineTo(centre.x() + radius * 0.5, centre.y() - radius * 0.32);
        painter.drawPath(tick);
        break;
    }
    case AiStepIconKind::pending:
        pen(AiWorkLogColors::mutedText);
        painter.drawEllipse(circle);
        break;
    case AiStepIconKind::statusDone:
        OrvaneIcons::paint(painter, box, QStringLiteral("check"), 13,
                           withAlphaColor(AiWorkLogColors::successGreen, 0.85));
        break;
    case AiStepIconKind::statusIdle:
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlphaColor(AiWorkLogColors::mutedText, 0.45));
        // This dot is 6 across whatever the size of the box.
        painter.drawEllipse(centre, 3.0, 3.0);
        break;
    case AiStepIconKind::busy:
        break;
    }
    painter.restore();
}

} // namespace orvane
