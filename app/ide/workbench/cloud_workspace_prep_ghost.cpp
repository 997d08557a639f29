/*
 * Paints a placeholder of the workbench: a column of bars on each side and a framed preview with a
 * toolbar and a panel between them. The shade set from outside blends the bar colour between two
 * tones, and each change asks for a repaint. Painting works from the outside in and stops as soon
 * as the space left for the next part is gone, so a small widget shows fewer parts.
 */
#include "app/ide/workbench/cloud_workspace_prep_ghost.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {
namespace {

constexpr int kPrepGhostGap = 16;
constexpr int kPrepGhostBarCount = 8;
constexpr int kPrepGhostBarHeight = 12;
constexpr int kPrepGhostBarSpacing = 14;

QColor prepGhostMix(const QColor &a, const QColor &b, double t)
{
    // Blends each channel in a straight line: t = 0 gives a and t = 1 gives b. Red 42 and 58 at t
    // = 0.5 give 50. Nothing is clamped here.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

void prepGhostBar(QPainter &p, const QRectF &r, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);
    p.fillPath(path, color);
}

// Eight bars whose widths repeat 45 %, 60 %, 75 % of the column.
void prepGhostColumn(QPainter &p, const QRectF &column, const QColor &color)
{
    for (int i = 0; i < kPrepGhostBarCount; ++i) {
        // In a column 200 wide the bars are 90, 120 and 150 wide, then 90 again.
        const double width = column.width() * (0.45 + 0.15 * (i % 3));
        // Each bar starts 26 below the last, so the eighth starts at 182 and ends at 194, whatever
        // the column's height.
        const double y = column.top() + i * (kPrepGhostBarHeight + kPrepGhostBarSpacing);
        prepGhostBar(p, QRectF(column.left(), y, width, kPrepGhostBarHeight), color);
    }
}

} // namespace

CloudWorkspacePrepGhost::CloudWorkspacePrepGhost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("prep_ghost_workbench"));
    // The ghost takes neither mouse nor focus, so clicks go to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CloudWorkspacePrepGhost::setShade(double blend)
{
    // An unchanged shade costs no repaint.
    if (qFuzzyCompare(blend, m_shade))
        return;
    m_shade = blend;
    update();
}

void CloudWorkspacePrepGhost::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bar = prepGhostMix(QColor(0x2A, 0x2D, 0x3A), QColor(0x3A, 0x3F, 0x50), m_shade);
    const QRectF box = QRectF(rect()).adjusted(kPrepGhostGap, kPrepGhostGap, -kPrepGhostGap, -kPrepGhostGap);
    // The gap is taken from both sides, so a widget 32 or less in width or height paints nothing.
    if (box.width() <= 0 || box.height() <= 0)
        return;
    prepGhostColumn(p, QRectF(box.left(), box.top(), kLeadingColumnWidth, box.height()), bar);
    prepGhostColumn(p, QRectF(box.right() - kTrailingColumnWidth, box.top(), kTrailingColumnWidth, box.height()),
                    bar);

    const QRectF preview(box.left() + kLeadingColumnWidth + kPrepGhostGap, box.top(),
                         box.width() - kLeadingColumnWidth - kTrailingColumnWidth - 2 * kPrepGhostGap, box.height());
    // The columns are already drawn here; only the middle is dropped when they and the two gaps
    // use up the width.
    if (preview.width() <= 0)
        return;
    QPainterPath frame;
    frame.addRoundedRect(preview, 10, 10);
    p.setPen(QPen(QColor(0x32, 0x38, 0x48), 1));
    // No brush is set, so this draws the outline alone.
    p.drawPath(frame);
    p.setPen(Qt::NoPen);
    const double pad = 12;
    prepGhostBar(p, QRectF(preview.left() + pad, preview.top() + pad, 88, 22), bar);
    prepGhostBar(p, QRectF(preview.left() + pad + 88 + 8, preview.top() + pad, 64, 22), bar);
    prepGhostBar(p, QRectF(preview.right() - pad - 96, preview.top() + pad, 96, 22), bar);
    // The panel starts 46 below the frame's top, under the toolbar bars, and ends 12 above its
    // bottom, so a preview 58 high or less has no panel.
    const QRectF inner = preview.adjusted(pad, pad + 22 + pad, -pad, -pad);
    if (inner.height() <= 0)
        return;
    QPainterPath panel;
    panel.addRoundedRect(inner, 8, 8);
    // The panel is mixed from the current bar colour, so it follows the shade at half strength.
    p.fillPath(panel, prepGhostMix(QColor(0x20, 0x22, 0x2E), bar, 0.5));
    prepGhostBar(p, QRectF(inner.left() + pad, inner.top() + pad, 180, 18), bar);
    prepGhostBar(p, QRectF(inner.left() + pad, inner.top() + pad + 30, 280, 12), bar);
    prepGhostBar(p, QRectF(inner.left() + pad, inner.top() + pad + 54, 220, 12), bar);
    // This bar is placed from the bottom right corner, so it moves with the panel's size while the
    // three above stay at the top left.
    prepGhostBar(p, QRectF(inner.right() - pad - 120, inner.bottom() - pad - 32, 120, 32), bar);
}

} // namespace orvane
