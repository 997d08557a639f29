/*
 * Holds the offset and extents of one scrollable axis and runs the activity that moves it. Each
 * change of activity goes through beginActivity(), except in dispose(), and one frame ticker
 * drives both flings and animations. Drags and ticks move through setPixels(), where the physics
 * has its say, while jumps and wheel steps use forcePixels(). Most movements finish in
 * goBallistic(), which brings an offset out of range back or goes idle. The offset has no value
 * until the first content layout, and moves before that do nothing.
 */
#include "app/ui/orvane_scroll_position.h"

#include <QEasingCurve>

#include <cmath>
#include <limits>

namespace orvane {

OrvaneScrollPosition::OrvaneScrollPosition(std::shared_ptr<const OrvaneScrollPhysics> physics, Qt::Orientation axis,
                                           double initialPixels, QObject *parent)
    : QObject(parent), m_physics(physics ? std::move(physics) : std::make_shared<OrvaneScrollPhysics>()),
      m_axis(axis), m_initialPixels(initialPixels)
{
    m_activityTicker = std::make_unique<FrameTicker>(this, [this](qint64 us) { onActivityTick(us); });
}

// The ticker's callback uses this object, so the ticker goes before the members are destroyed.
OrvaneScrollPosition::~OrvaneScrollPosition() { m_activityTicker.reset(); }

bool OrvaneScrollPosition::outOfRange() const
{
    return m_pixels && m_min && m_max && (*m_pixels < *m_min || *m_pixels > *m_max);
}

double OrvaneScrollPosition::clampToRange(double value) const
{
    // std::clamp needs ordered bounds, so a maximum below the minimum is raised to it. While the
    // extents are unknown only negative values are cut, so -5 gives 0.
    if (m_min && m_max)
        return std::clamp(value, *m_min, std::max(*m_min, *m_max));
    return std::max(0.0, value);
}

void OrvaneScrollPosition::applyViewportDimension(double dimension)
{
    if (dimension == m_viewport)
        return;
    m_viewport = dimension;
    Q_EMIT metricsChanged();
}

void OrvaneScrollPosition::applyContentDimensions(double minExtent, double maxExtent)
{
    // An unset offset marks the first layout, which must go on even if the extents are unchanged.
    // The initial offset is taken without clamping, and later layouts leave the offset alone, so
    // it can lie out of range.
    const bool firstLayout = !m_pixels;
    if (m_min == minExtent && m_max == maxExtent && !firstLayout)
        return;
    m_min = minExtent;
    m_max = maxExtent;
    if (firstLayout)
        m_pixels = m_initialPixels;
    Q_EMIT metricsChanged();
    if (firstLayout)
        Q_EMIT changed();
}

void OrvaneScrollPosition::setIsScrolling(bool scrolling)
{
    if (scrolling == m_isScrolling)
        return;
    m_isScrolling = scrolling;
    Q_EMIT isScrollingChanged(scrolling);
}

void OrvaneScrollPosition::updateUserScrollDirection(ScrollDirection direction) { m_userDirection = direction; }

void OrvaneScrollPosition::beginActivity(Activity activity)
{
    // Only a change between idle and not idle counts as a start or an end. A drag that turns into
    // a fling is one continuous scroll and reports neither.
    const bool wasScrolling = m_activity != Activity::Idle;
    m_activityTicker->stop();
    m_simulation.reset();
    m_activity = activity;
    const bool scrolling = activity != Activity::Idle;
    if (wasScrolling && !scrolling)
        didEndScroll();
    if (!wasScrolling && scrolling)
        didStartScroll();
    setIsScrolling(scrolling);
    if (!scrolling)
        updateUserScrollDirection(ScrollDirection::Idle);
}

void OrvaneScrollPosition::goIdle() { beginActivity(Activity::Idle); }

void OrvaneScrollPosition::goBallistic(double velocity)
{
    if (m_disposed)
        return;
    auto simulation = m_physics->createBallisticSimulation(*this, velocity);
    if (!simulation) {
        goIdle();
        return;
    }
    beginActivity(Activity::Ballistic);
    // beginActivity() clears the simulation, so the new one may be stored only after it.
    m_simulation = std::move(simulation);
    m_activityTicker->start();
}

void OrvaneScrollPosition::onActivityTick(qint64 elapsedUs)
{
    const double t = elapsedUs / 1e6;
    if (m_activity == Activity::Ballistic && m_simulation) {
        setPixels(m_simulation->x(t));
        // A slot on changed() may have started another activity during setPixels(), which clears
        // the simulation, so it is tested again.
        if (m_simulation && m_simulation->isDone(t))
            goIdle();
    } else if (m_activity == Activity::Animation) {
        // Halfway through 200 ms the progress is 0.5 and the eased value 0.875, so a move from 0
        // to 100 stands at 87.5.
        const double progress = m_animDurationMs > 0 ? std::min(1.0, t * 1000.0 / double(m_animDurationMs)) : 1.0;
        const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress);
        setPixels(m_animFrom + (m_animTo - m_animFrom) * eased);
        if (progress >= 1.0)
            goBallistic(0.0);
    } else {
        m_activityTicker->stop();
    }
}

void OrvaneScrollPosition::setPixels(double value)
{
    if (!m_pixels)
        return;
    // Steps are reported as they were taken: from 290, with a maximum of 300, a request for 320
    // moves by 10.
    const double next = m_physics->clampPixels(*this, value);
    if (next == *m_pixels)
        return;
    const double old = *m_pixels;
    m_pixels = next;
    didUpdateScrollPositionBy(next - old);
    Q_EMIT changed();
}

// Sets the value without asking the physics and does not report the step; callers do that
// themselves.
void OrvaneScrollPosition::forcePixels(double value)
{
    if (!m_pixels || *m_pixels == value)
        return;
    m_pixels = value;
    Q_EMIT changed();
}

void OrvaneScrollPosition::jumpTo(double value)
{
    goIdle();
    if (m_pixels && *m_pixels != value) {
        const double old = *m_pixels;
        forcePixels(value);
        didStartScroll();
        didUpdateScrollPositionBy(*m_pixels - old);
        didEndScroll();
    }
    // The jump is not clamped, so a value beyond an extent relies on this call to bring it back.
    goBallistic(0.0);
}

void OrvaneScrollPosition::animateTo(double to, qint64 durationMs)
{
    if (!m_pixels || *m_pixels == to) {
        goBallistic(0.0);
        return;
    }
    if (durationMs <= 0) {
        jumpTo(to);
        return;
    }
    beginActivity(Activity::Animation);
    m_animFrom = *m_pixels;
    m_animTo = to;
    m_animDurationMs = durationMs;
    m_activityTicker->start();
}

void OrvaneScrollPosition::pointerScroll(double delta)
{
    if (delta == 0.0) {
        goBallistic(0.0);
        return;
    }
    if (!m_pixels)
        return;
    const double target = clampToRange(*m_pixels + delta);
    // At the edge the wheel step is dropped before goIdle(), so a running activity is not
    // interrupted.
    if (target == *m_pixels)
        return;
    goIdle();
    updateUserScrollDirection(-delta > 0 ? ScrollDirection::Forward : ScrollDirection::Reverse);
    const double old = *m_pixels;
    // The activity is idle during a wheel step, so the flag is raised by hand. The goBallistic()
    // below lowers it again through goIdle() when no simulation starts.
    setIsScrolling(true);
    forcePixels(target);
    didStartScroll();
    didUpdateScrollPositionBy(*m_pixels - old);
    didEndScroll();
    goBallistic(0.0);
}

void OrvaneScrollPosition::drag() { beginActivity(Activity::Drag); }

void OrvaneScrollPosition::dragUpdate(double delta)
{
    if (m_activity != Activity::Drag)
        return;
    updateUserScrollDirection(-delta > 0 ? ScrollDirection::Forward : ScrollDirection::Reverse);
    if (m_pixels)
        setPixels(*m_pixels + delta);
}

void OrvaneScrollPosition::dragEnd(double velocity)
{
    // If a jump or another activity took over during the drag, its release is ignored.
    if (m_activity == Activity::Drag)
        goBallistic(velocity);
}

void OrvaneScrollPosition::absorb(OrvaneScrollPosition *other)
{
    if (!other || other == this)
        return;
    m_min = other->m_min;
    m_max = other->m_max;
    m_viewport = other->m_viewport;
    // Without an offset in the other position, this one keeps its own. The other position is not
    // changed.
    if (other->m_pixels)
        m_pixels = other->m_pixels;
    goIdle();
    Q_EMIT metricsChanged();
    Q_EMIT changed();
}

void OrvaneScrollPosition::dispose()
{
    // goBallistic() does nothing from here on. The activity is reset directly, not through
    // beginActivity(), so no end of scrolling is reported.
    m_disposed = true;
    m_activityTicker->stop();
    m_simulation.reset();
    m_activity = Activity::Idle;
}

} // namespace orvane
