/*
 * Turns mouse, key and hover events on a widget wrapped around one child into signals. Whether
 * tapped() has a listener decides the cursor in both classes, so connecting or disconnecting runs
 * refreshCursor() again. Mouse presses and releases go to the control-click tracker first, and the
 * code after it handles only those it does not claim. The ink well also keeps hover and pressed
 * flags, from which painting picks its colour.
 */
#include "app/ui/orvane_ink_well.h"

#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_hover_region.h"
#include "app/ui/theme_helper.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The layout makes self the parent of the child, which is then deleted along with it. A null child
// leaves an empty layout.
void wrapChild(QWidget *self, QWidget *child)
{
    auto *layout = new QVBoxLayout(self);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
        // Clicks on the content belong to the area around it.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

} // namespace

OrvaneInkWell::OrvaneInkWell(QWidget *child, QWidget *parent) : QWidget(parent)
{
    wrapChild(this, child);
    setAttribute(Qt::WA_Hover);
    OrvaneFocusRing::track();
    // Nothing can be connected to tapped() yet, so this sets the cursor for an area without a tap
    // and takes no focus; connecting later updates both.
    refreshCursor();
}

OrvaneInkWell &OrvaneInkWell::setHoverColor(std::optional<QColor> color)
{
    m_hoverColor = color;
    update();
    return *this;
}
OrvaneInkWell &OrvaneInkWell::setFocusColor(std::optional<QColor> color)
{
    m_focusColor = color;
    update();
    return *this;
}
OrvaneInkWell &OrvaneInkWell::setHighlightColor(std::optional<QColor> color)
{
    m_highlightColor = color;
    update();
    return *this;
}
OrvaneInkWell &OrvaneInkWell::setSplashColor(std::optional<QColor> color)
{
    m_splashColor = color;
    return *this;
}
OrvaneInkWell &OrvaneInkWell::setBorderRadius(double radius)
{
    m_radius = radius;
    update();
    return *this;
}
OrvaneInkWell &OrvaneInkWell::setCircle(bool circle)
{
    m_circle = circle;
    update();
    return *this;
}
OrvaneInkWell &OrvaneInkWell::setCanRequestFocus(bool can)
{
    m_canRequestFocus = can;
    refreshCursor();
    return *this;
}
OrvaneInkWell &OrvaneInkWell::setMouseCursor(std::optional<Qt::CursorShape> cursor)
{
    m_cursor = cursor;
    refreshCursor();
    return *this;
}

bool OrvaneInkWell::hasTapAction() const { return isSignalConnected(QMetaMethod::fromSignal(&OrvaneInkWell::tapped)); }

void OrvaneInkWell::refreshCursor()
{
    const bool tappable = hasTapAction();
    setCursor(orvaneCursorFor(m_cursor, tappable));
    // Tab stops only where Enter or Space can do something.
    setFocusPolicy(m_canRequestFocus && tappable ? Qt::StrongFocus : Qt::NoFocus);
}
// Qt calls disconnectNotify with its connection lock held when a receiver is
// destroyed; asking isSignalConnected() there would wait on that same lock
// for ever, so after a disconnect the cursor is refreshed from the event loop.
void OrvaneInkWell::connectNotify(const QMetaMethod &) { refreshCursor(); }
void OrvaneInkWell::disconnectNotify(const QMetaMethod &) {
    // The call is queued on this object, so Qt drops it if the widget is destroyed before the
    // event loop gets there.
    QMetaObject::invokeMethod(this, [this] { refreshCursor(); }, Qt::QueuedConnection);
}

// The first match wins: a press with a highlight colour beats hover, and hover beats focus. A
// press without a highlight colour falls through, so a pressed area under the mouse keeps its
// hover colour.
QColor OrvaneInkWell::currentInkColor() const
{
    if (m_pressed && m_highlightColor)
        return *m_highlightColor;
    if (m_hovered)
        return m_hoverColor.value_or(ThemeHelper::instance().darkTheme().hoverColor);
    if (hasFocus() && m_focusColor)
        return *m_focusColor;
    return QColor(Qt::transparent);
}

void OrvaneInkWell::paintEvent(QPaintEvent *)
{
    const QColor ink = currentInkColor();
    QPainter p(this);
    // The ring comes before the early return because a focused area can need it while its ink is
    // transparent.
    paintFocusRing(p);
    if (ink.alpha() == 0)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (m_circle)
        shape.addEllipse(QRectF(rect()));
    else
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(shape, ink);
}

void OrvaneInkWell::paintFocusRing(QPainter &p) const
{
    if (!OrvaneFocusRing::isShownOn(this))
        return;
    const QRectF box(rect());
    // In circle mode a 40 by 24 area gets a ring radius of 12, half its shorter side.
    OrvaneFocusRing::paint(p, box, m_circle ? std::min(box.width(), box.height()) / 2.0 : m_radius);
}

void OrvaneInkWell::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool activates = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // Enter on the number pad carries KeypadModifier, so that bit is masked out before the test.
    // Ctrl+Return still has a modifier left and goes to the base class instead of tapping.
    if (!activates || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !hasTapAction()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key is accepted on each repeat but taps only on the first press.
    if (!event->isAutoRepeat())
        Q_EMIT tapped();
}

// Returns early when nothing changes, so highlightChanged() reports real changes only, although
// release and leave both clear the flag.
void OrvaneInkWell::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    Q_EMIT highlightChanged(pressed);
    update();
}

void OrvaneInkWell::mousePressEvent(QMouseEvent *event)
{
    if (m_tracker.onPointerDown(event, {}))
        return;
    if (event->button() == Qt::LeftButton && hasTapAction())
        setPressed(true);
    event->accept();
}

void OrvaneInkWell::mouseReleaseEvent(QMouseEvent *event)
{
    const auto secondary = [this](const TapDetails &d) { Q_EMIT secondaryTapUp(d.globalPosition, d.localPosition); };
    if (m_tracker.onPointerUp(event, secondary))
        return;
    // Returning here leaves m_pressed alone, so a right click while the left button is held does
    // not end the left press.
    if (event->button() == Qt::RightButton) {
        Q_EMIT secondaryTapUp(event->globalPosition(), event->position());
        return;
    }
    // Read before setPressed() clears it. Listeners get highlightChanged(false) before tapped(),
    // and a release outside the area ends the highlight without a tap.
    const bool wasPressed = m_pressed;
    setPressed(false);
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()))
        m_tracker.wrapTap([this] { Q_EMIT tapped(); })();
}

// Qt sends the second press of a double click here instead of to mousePressEvent(), so m_pressed
// stays false and the release that follows emits no second tapped().
void OrvaneInkWell::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleTapped();
    event->accept();
}

void OrvaneInkWell::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    Q_EMIT hoverChanged(true);
    update();
    QWidget::enterEvent(event);
}

void OrvaneInkWell::leaveEvent(QEvent *event)
{
    m_hovered = false;
    setPressed(false);
    Q_EMIT hoverChanged(false);
    update();
    QWidget::leaveEvent(event);
}

OrvaneClickable::OrvaneClickable(QWidget *child, std::optional<Qt::CursorShape> cursor, QWidget *parent)
    : QWidget(parent), m_cursor(cursor)
{
    wrapChild(this, child);
    refreshCursor();
}

bool OrvaneClickable::hasTapAction() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&OrvaneClickable::tapped));
}

void OrvaneClickable::refreshCursor() { setCursor(orvaneCursorFor(m_cursor, hasTapAction())); }
// Qt calls disconnectNotify with its connection lock held when a receiver is
// destroyed; asking isSignalConnected() there would wait on that same lock
// for ever, so after a disconnect the cursor is refreshed from the event loop.
void OrvaneClickable::connectNotify(const QMetaMethod &) { refreshCursor(); }
void OrvaneClickable::disconnectNotify(const QMetaMethod &) {
    QMetaObject::invokeMethod(this, [this] { refreshCursor(); }, Qt::QueuedConnection);
}

// This class has no double-click handler, so Qt's default one passes the second press here too and
// a double click can tap twice.
void OrvaneClickable::mousePressEvent(QMouseEvent *event)
{
    const auto down = [this](const TapDetails &d) { Q_EMIT secondaryTapDown(d.globalPosition, d.localPosition); };
    if (m_tracker.onPointerDown(event, down))
        return;
    if (event->button() == Qt::RightButton)
        Q_EMIT secondaryTapDown(event->globalPosition(), event->position());
    // Each press that gets this far rewrites the flag, so a right press while the left button is
    // down cancels the left tap.
    m_primaryDown = event->button() == Qt::LeftButton;
    event->accept();
}

void OrvaneClickable::mouseReleaseEvent(QMouseEvent *event)
{
    const auto up = [this](const TapDetails &d) { Q_EMIT secondaryTapUp(d.globalPosition, d.localPosition); };
    if (m_tracker.onPointerUp(event, up))
        return;
    if (event->button() == Qt::RightButton) {
        Q_EMIT secondaryTapUp(event->globalPosition(), event->position());
        return;
    }
    // Reads and clears the flag before tapped() goes out, so one press gives at most one tap.
    const bool wasDown = std::exchange(m_primaryDown, false);
    if (event->button() == Qt::LeftButton && wasDown && rect().contains(event->position().toPoint()))
        m_tracker.wrapTap([this] { Q_EMIT tapped(); })();
}

} // namespace orvane
