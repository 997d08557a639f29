/*
 * Keeps one axis of a Qt scroll area and a scroll position at the same offset, in both directions.
 * Wheel events caught by eventFilter become pixel deltas for the position; its changed signal then
 * runs pushPixels, which rounds the pixels into the bar. A bar value that moves by other means is
 * written back with forcePixels. Range changes and viewport resizes go through syncMetrics, and
 * m_settingBar marks this object's own bar writes so that they don't come back as user input.
 */
#include "app/ui/orvane_scrollable.h"

#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace orvane {

OrvaneScrollable::OrvaneScrollable(QAbstractScrollArea *area, OrvaneScrollController *controller,
                                   Qt::Orientation axis, std::shared_ptr<const OrvaneScrollPhysics> physics)
    : QObject(area), m_area(area), m_controller(controller), m_axis(axis)
{
    m_position = controller ? controller->createScrollPosition(std::move(physics), axis, this)
                            : new OrvaneScrollPosition(std::move(physics), axis, 0.0, this);
    if (auto *screenWindow = area ? area->window()->windowHandle() : nullptr)
        m_position->setDevicePixelRatio(screenWindow->devicePixelRatio());
    if (controller)
        controller->attach(m_position);
    if (!area)
        return;
    area->viewport()->installEventFilter(this);
    QScrollBar *b = bar();
    connect(b, &QScrollBar::rangeChanged, this, &OrvaneScrollable::syncMetrics);
    // The rounded comparison keeps the fraction: with pixels at 10.4, a bar value of 10 already
    // matches, so the position isn't snapped to the integer.
    connect(b, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_settingBar || !m_position->pixels())
            return;
        // Keyboard, page clicks and the scrollbar drag move the area directly.
        if (std::lround(*m_position->pixels()) != value)
            m_position->forcePixels(value);
    });
    connect(b, &QScrollBar::sliderPressed, this, [this] { m_position->drag(); });
    connect(b, &QScrollBar::sliderReleased, this, [this] { m_position->dragEnd(0.0); });
    connect(m_position, &OrvaneScrollPosition::changed, this, &OrvaneScrollable::pushPixels);
    // rangeChanged reports only later changes, so the extents the bar already has are read once
    // here.
    syncMetrics();
}

OrvaneScrollable::~OrvaneScrollable()
{
    // The controller is held by a QPointer because it may be destroyed first. The position is
    // detached before it is disposed.
    if (m_controller && m_position)
        m_controller->detach(m_position);
    if (m_position)
        m_position->dispose();
}

QScrollBar *OrvaneScrollable::bar() const
{
    return m_axis == Qt::Vertical ? m_area->verticalScrollBar() : m_area->horizontalScrollBar();
}

void OrvaneScrollable::syncMetrics()
{
    if (!m_area)
        return;
    const QSize viewport = m_area->viewport()->size();
    m_position->applyViewportDimension(m_axis == Qt::Vertical ? viewport.height() : viewport.width());
    m_position->applyContentDimensions(bar()->minimum(), bar()->maximum());
    pushPixels();
}

void OrvaneScrollable::pushPixels()
{
    if (!m_area || !m_position->pixels())
        return;
    const int value = int(std::lround(*m_position->pixels()));
    if (bar()->value() == value)
        return;
    m_settingBar = true;
    bar()->setValue(value);
    m_settingBar = false;
}

double OrvaneScrollable::wheelDelta(const QWheelEvent *event, Qt::Orientation axis)
{
    const QPoint pixel = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const bool vertical = axis == Qt::Vertical;
    // Pixel deltas win when the device sends them. Otherwise the angle is scaled and its sign
    // flipped: an angle of -120 gives 100, and -60 gives 50.
    if (!pixel.isNull())
        return -double(vertical ? pixel.y() : pixel.x());
    const int eighths = vertical ? angle.y() : angle.x();
    return -double(eighths) / 120.0 * pixelsPerWheelNotch;
}

bool OrvaneScrollable::eventFilter(QObject *watched, QEvent *event)
{
    // The event type comes first: while the area is being destroyed its
    // viewport still sends events here, and the QPointer is cleared only at
    // the very end, so m_area must not be touched for anything else.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Wheel || type == QEvent::Resize) && m_area && watched == m_area->viewport()) {
        if (type == QEvent::Wheel) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            double delta = wheelDelta(wheel, m_axis);
            // Shift turns a vertical wheel into a horizontal one.
            if (m_axis == Qt::Horizontal && delta == 0 && (wheel->modifiers() & Qt::ShiftModifier))
                delta = wheelDelta(wheel, Qt::Vertical);
            // With no movement along this axis the area still gets the event. A handled wheel
            // returns true below, which stops the area from scrolling a second time.
            if (delta == 0)
                return false;
            m_position->pointerScroll(delta);
            return true;
        }
        if (type == QEvent::Resize)
            syncMetrics();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvane
