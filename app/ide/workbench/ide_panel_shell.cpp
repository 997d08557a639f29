/*
 * Paints a rounded, bordered frame inside an outer padding and fits one child within it. Painting
 * and placement both start from frameRect, so they agree on where the frame lies; the child is
 * placed again on each resize.
 */
#include "app/ide/workbench/ide_panel_shell.h"

#include "app/ide/workbench/ide_shell_tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvane {

IdePanelShell::IdePanelShell(QWidget *child, QMargins padding, bool expand, QWidget *parent)
    : QWidget(parent), m_child(child), m_padding(padding), m_expand(expand)
{
    setObjectName(QStringLiteral("IdePanelShell"));
    if (child)
        child->setParent(this);
}

QRect IdePanelShell::frameRect() const
{
    return rect().marginsRemoved(m_padding);
}

void IdePanelShell::paintEvent(QPaintEvent *)
{
    const IdePanelDecoration deco = IdeShellTokens::panelDecoration();
    const QRectF frame = frameRect();
    if (frame.width() <= 0 || frame.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = deco.borderWidth / 2;
    // A pen is centred on its path, so the path moves in by half the border: a width of 1 moves it
    // 0.5 and the stroke stays inside the frame.
    const QRectF stroke = frame.adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(stroke, deco.radius, deco.radius);
    painter.fillPath(path, deco.fill);
    painter.setPen(QPen(deco.border, deco.borderWidth));
    painter.drawPath(path);
}

void IdePanelShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChild();
}

void IdePanelShell::placeChild()
{
    if (!m_child)
        return;
    const int inset = int(IdeShellTokens::panelBorderWidth);
    const QRect inner = frameRect().adjusted(inset, inset, -inset, -inset);
    if (inner.width() <= 0 || inner.height() <= 0) {
        // With no room left the child shrinks to nothing instead of keeping its last size over the
        // frame.
        m_child->setGeometry(inner.x(), inner.y(), 0, 0);
        return;
    }
    if (m_expand) {
        m_child->setGeometry(inner);
        return;
    }
    // Without expand the child keeps its own width and stands at the top centre.
    const QSize hint = m_child->sizeHint();
    // The hint is -1 when a widget has none, so it is raised to 0. With 300 available, a hint of
    // 200 starts 50 in, and a hint of 400 is cut to 300.
    const int w = std::min(inner.width(), std::max(0, hint.width()));
    const int h = std::min(inner.height(), std::max(0, hint.height()));
    m_child->setGeometry(inner.x() + (inner.width() - w) / 2, inner.y(), w, h);
}

} // namespace orvane
