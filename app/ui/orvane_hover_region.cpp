/*
 * Puts a child in a margin-free layout, tracks whether the pointer is over it and derives the
 * cursor from two stored inputs, applied again whenever either is set. The opaque flag is just
 * stored for others to read.
 */
#include "app/ui/orvane_hover_region.h"

#include <QVBoxLayout>

namespace orvane {

Qt::CursorShape orvaneCursorFor(std::optional<Qt::CursorShape> explicitCursor, bool hasTapAction)
{
    if (explicitCursor)
        return *explicitCursor;
    return hasTapAction ? Qt::PointingHandCursor : Qt::ForbiddenCursor;
}

OrvaneHoverRegion::OrvaneHoverRegion(QWidget *child, bool clickable, std::optional<Qt::CursorShape> cursor,
                                     bool opaque, QWidget *parent)
    : QWidget(parent), m_clickable(clickable), m_cursor(cursor), m_opaque(opaque)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    setAttribute(Qt::WA_Hover);
    applyCursor();
}

void OrvaneHoverRegion::setClickable(bool clickable)
{
    m_clickable = clickable;
    applyCursor();
}

void OrvaneHoverRegion::setExplicitCursor(std::optional<Qt::CursorShape> cursor)
{
    // Passing nullopt gives the choice back to the clickable flag.
    m_cursor = cursor;
    applyCursor();
}

void OrvaneHoverRegion::applyCursor() { setCursor(orvaneCursorFor(m_cursor, m_clickable)); }

void OrvaneHoverRegion::enterEvent(QEnterEvent *event)
{
    // Set before the signal, so slots reading isHovered() see the new state.
    m_hovered = true;
    Q_EMIT entered();
    QWidget::enterEvent(event);
}

void OrvaneHoverRegion::leaveEvent(QEvent *event)
{
    m_hovered = false;
    Q_EMIT exited();
    QWidget::leaveEvent(event);
}

} // namespace orvane
