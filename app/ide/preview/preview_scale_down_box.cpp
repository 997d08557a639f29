/*
 * Lets a widget shrink below its natural size by drawing it through a scaled painter. relayout()
 * picks the scale: at 1 the child sits in the box and Qt serves it directly, below 1 it is parked
 * outside the box and paintEvent draws a copy. The mouse and tooltip handlers then map box points
 * back through toChild() and resend events to the widget found there. m_pressed and m_hovered
 * remember the targets between events.
 */
#include "app/ide/preview/preview_scale_down_box.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace orvane {

PreviewScaleDownBox::PreviewScaleDownBox(QWidget *child, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_child(child), m_alignment(alignment)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without tracking, moves arrive only while a button is held, and hovering over the scaled
    // copy would go unnoticed.
    setMouseTracking(true);
    if (m_child)
        m_child->setParent(this);
    relayout();
}

QSize PreviewScaleDownBox::sizeHint() const
{
    return m_child ? m_child->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
}

// Lets a layout squeeze the box below the child's size, which is what brings the scaling into
// play.
QSize PreviewScaleDownBox::minimumSizeHint() const { return QSize(0, 0); }

bool PreviewScaleDownBox::event(QEvent *event)
{
    // The child's hint changed (buttons came or went): its natural size and
    // the scale follow, and a scaled copy must be drawn again.
    if (event->type() == QEvent::LayoutRequest) {
        // The box may keep its size when the hint changes, and then no resize event would run
        // relayout().
        updateGeometry();
        relayout();
        update();
        emit naturalSizeChanged();
    } else if (event->type() == QEvent::ToolTip && m_scale < 1.0 && m_child) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QPointF inChild = toChild(help->pos());
        QWidget *target = m_child->childAt(inChild.toPoint());
        // Climbs from the deepest widget under the pointer to the first one with a tooltip, so an
        // icon label without one shows its button's.
        for (QWidget *w = target; w && w != this; w = w->parentWidget()) {
            if (!w->toolTip().isEmpty()) {
                QToolTip::showText(help->globalPos(), w->toolTip(), this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void PreviewScaleDownBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PreviewScaleDownBox::relayout()
{
    if (!m_child)
        return;
    // At least 1 by 1, so the divisions below never divide by zero.
    const QSize natural = m_child->sizeHint().expandedTo(m_child->minimumSizeHint()).expandedTo(QSize(1, 1));
    const double fitW = double(width()) / natural.width();
    const double fitH = double(height()) / natural.height();
    const double scale = std::clamp(std::min(fitW, fitH), 0.0, 1.0);
    // A 200x40 child in a 100x30 box gives 0.5 and 0.75, and the smaller, 0.5, fits both ways. A
    // box without area counts as unscaled.
    m_scale = (width() <= 0 || height() <= 0) ? 1.0 : scale;
    if (m_scale >= 1.0) {
        // From here on Qt sends enter and leave itself, so the hover that was passed on by hand is
        // ended first.
        hoverTo(nullptr, QPointF(), QPointF());
        m_child->setGeometry(QStyle::alignedRect(layoutDirection(), m_alignment, natural, rect()));
        return;
    }
    // Kept at its natural size but outside the box, so that it never draws
    // itself unscaled over the scaled copy.
    m_child->setGeometry(QRect(QPoint(-natural.width() - 8, 0), natural));
}

// Top left corner of the scaled copy. The 200x40 child at 0.5 takes 100x20; centred vertically in
// a 100x30 box it starts at (0, 5).
QPointF PreviewScaleDownBox::scaledOrigin() const
{
    const QSize natural = m_child ? m_child->size() : QSize();
    const QSize scaled(int(natural.width() * m_scale), int(natural.height() * m_scale));
    return QStyle::alignedRect(layoutDirection(), m_alignment, scaled, rect()).topLeft();
}

// Inverse of mapFromChild(): with origin (0, 5) and scale 0.5, box point (50, 15) shows child
// point (100, 20).
QPointF PreviewScaleDownBox::toChild(QPointF boxPoint) const
{
    return (boxPoint - scaledOrigin()) / (m_scale > 0 ? m_scale : 1.0);
}

QPointF PreviewScaleDownBox::mapFromChild(QPointF childPoint) const
{
    return scaledOrigin() + childPoint * m_scale;
}

void PreviewScaleDownBox::paintEvent(QPaintEvent *)
{
    if (!m_child || m_scale >= 1.0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(scaledOrigin());
    p.scale(m_scale, m_scale);
    m_child->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
}

void PreviewScaleDownBox::forwardMouse(QMouseEvent *event, QWidget *target)
{
    // An event nobody accepts comes back to this box while sendEvent is still running; the flag
    // stops it from being forwarded again without end.
    if (!target || !m_child || m_forwarding) {
        event->ignore();
        return;
    }
    const QPointF inChild = toChild(event->position());
    // mapFrom needs m_child to be the target itself or one of its ancestors, which holds for
    // widgets found through childAt().
    const QPointF local = target->mapFrom(m_child, inChild);
    QMouseEvent forwarded(event->type(), local, event->globalPosition(), event->button(), event->buttons(),
                          event->modifiers());
    m_forwarding = true;
    QCoreApplication::sendEvent(target, &forwarded);
    m_forwarding = false;
    // The target may look different now, and its own repaint happens outside the box, so the copy
    // is drawn anew.
    update();
}

void PreviewScaleDownBox::mousePressEvent(QMouseEvent *event)
{
    if (m_scale >= 1.0 || !m_child || m_forwarding)
        return QWidget::mousePressEvent(event);
    QWidget *target = m_child->childAt(toChild(event->position()).toPoint());
    // Later moves and the release go to this widget even when the pointer leaves it, as with Qt's
    // own mouse grab. A press between the widgets goes to the child itself.
    m_pressed = target ? target : m_child.data();
    forwardMouse(event, m_pressed);
}

void PreviewScaleDownBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_scale >= 1.0 || !m_child)
        return QWidget::mouseReleaseEvent(event);
    // Copied before the member is cleared, so a release that climbs back here finds no press. If
    // the widget was deleted meanwhile the copy is null and forwardMouse() ignores the event.
    QPointer<QWidget> target = m_pressed;
    m_pressed.clear();
    forwardMouse(event, target);
}

void PreviewScaleDownBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_scale >= 1.0 || !m_child)
        return QWidget::mouseMoveEvent(event);
    if (m_pressed)
        return forwardMouse(event, m_pressed);
    QWidget *under = m_child->childAt(toChild(event->position()).toPoint());
    hoverTo(under ? under : m_child.data(), event->position(), event->globalPosition());
}

void PreviewScaleDownBox::leaveEvent(QEvent *event)
{
    hoverTo(nullptr, QPointF(), QPointF());
    QWidget::leaveEvent(event);
}

void PreviewScaleDownBox::hoverTo(QWidget *target, QPointF boxPoint, QPointF globalPoint)
{
    if (target == m_hovered)
        return;
    // Lists a widget and its parents up to, but not including, the box, deepest first.
    const auto chainOf = [this](QWidget *w) {
        QList<QWidget *> chain;
        for (; w && w != this; w = w->parentWidget())
            chain.append(w);
        return chain;
    };
    // Moving from a label in a button to an icon beside that button, all in one row, sends leave
    // to the label and the button and enter to the icon; the row is in both chains and hears
    // nothing.
    const QList<QWidget *> leaving = chainOf(m_hovered);
    const QList<QWidget *> entering = chainOf(target);
    // Set before any event goes out, so a handler that leads back here compares against the new
    // target.
    m_hovered = target;
    for (QWidget *w : leaving) {
        if (entering.contains(w))
            continue;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
    const QPointF inChild = toChild(boxPoint);
    // Walked backwards so that parents are entered before their children.
    for (auto it = entering.crbegin(); it != entering.crend(); ++it) {
        if (leaving.contains(*it))
            continue;
        const QPointF local = (*it)->mapFrom(m_child, inChild);
        QEnterEvent enter(local, local, globalPoint);
        QCoreApplication::sendEvent(*it, &enter);
    }
    update();
}

} // namespace orvane
