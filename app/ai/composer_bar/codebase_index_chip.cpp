#include "app/ai/composer_bar/codebase_index_chip.h"

#include "app/core/log.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/workspace/controller_cursor_workspace.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvane {
namespace {

constexpr QRgb kIndexSuccessGreen = 0xFF3FB950;

} // namespace

CodebaseIndexChip::CodebaseIndexChip(ControllerCursorWorkspace &workspace, QWidget *parent)
    : QWidget(parent), m_workspace(workspace)
{
    setCursor(Qt::PointingHandCursor);
    connect(&m_workspace, &ChangeNotifier::changed, this, &CodebaseIndexChip::refresh);
    refresh();
}

QColor CodebaseIndexChip::statusColor(CodebaseIndexPhase phase, int percent)
{
    if (percent >= 100)
        return QColor::fromRgba(kIndexSuccessGreen);
    switch (phase) {
    case CodebaseIndexPhase::indexing:
        return QColor::fromRgba(OrvaneColors::amber);
    case CodebaseIndexPhase::error:
        return QColor::fromRgba(OrvaneColors::red);
    case CodebaseIndexPhase::idle:
    case CodebaseIndexPhase::ready:
        break;
    }
    return QColor::fromRgba(OrvaneColors::mutedText);
}

QString CodebaseIndexChip::percentText() const { return QString::number(m_workspace.percentComplete()) + QLatin1Char('%'); }

QString CodebaseIndexChip::tooltipText() const
{
    return QStringLiteral("Codebase index — ") + m_workspace.statusLabel() + QStringLiteral("\nCloud workspace");
}

void CodebaseIndexChip::refresh()
{
    setOrvanePlainToolTip(this, tooltipText());
    updateGeometry();
    update();
}

QSize CodebaseIndexChip::sizeHint() const
{
    return QSize(12 + 4 + fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8, std::max(20, fontMetrics().height() + 4));
}

void CodebaseIndexChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int percent = m_workspace.percentComplete();
    const QColor color = statusColor(m_workspace.phase(), percent);
    const QRectF ring(4 + 1.5, (height() - 12) / 2.0 + 1.5, 9, 9);
    QColor track = color;
    track.setAlphaF(0.2f);
    QPen pen(track, 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawEllipse(ring);
    pen.setColor(color);
    p.setPen(pen);
    p.drawArc(ring, 90 * 16, -int(360 * 16 * std::clamp(percent, 0, 100) / 100.0));
    p.setPen(color);
    p.drawText(QRectF(4 + 12 + 4, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, percentText());
}

void CodebaseIndexChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT tapped();
        _openPanel();
    }
}

void CodebaseIndexChip::_openPanel()
{
    // The index panel is a later piece of work; until then a tap says so once.
    if (s_panelStandInReported)
        return;
    s_panelStandInReported = true;
    log(QStringLiteral("CodebaseIndexPanel is not there yet"));
}

} // namespace orvane
