/*
 * Keeps one hover flag for a control and ties it to the control's route. Every sync looks up the
 * navigator and route again, so a control moved under another navigator follows that one from then
 * on. Requests to hover sync first, and changes leave through one signal.
 */
#include "app/ui/orvane_toolbar_hover.h"

#include "app/core/after_frame.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_route.h"

#include <QWidget>

namespace orvane {

OrvaneToolbarHoverState::OrvaneToolbarHoverState(QWidget *control) : QObject(control), m_control(control) {}

OrvaneToolbarHoverState::~OrvaneToolbarHoverState() { observe(nullptr); }

void OrvaneToolbarHoverState::observe(Navigator *navigator)
{
    // Returning early on the same navigator keeps repeated syncs from registering this observer
    // twice.
    if (m_observed == navigator)
        return;
    if (m_observed) {
        disconnect(m_observedGone);
        m_observed->removeObserver(this);
    }
    m_observed = navigator;
    if (navigator) {
        navigator->addObserver(this);
        m_observedGone = connect(navigator, &QObject::destroyed, this, [this] { m_observed = nullptr; });
    }
}

void OrvaneToolbarHoverState::syncToolbarHoverWithRoute()
{
    observe(Navigator::of(m_control));
    const Route *route = Navigator::routeOf(m_control);
    m_routeIsCurrent = !route || route->isCurrent();
    if (m_routeIsCurrent || !m_toolbarHovered || m_hoverClearScheduled)
        return;
    m_hoverClearScheduled = true;
    // The flag is tested again after the frame because the pointer may have left meanwhile, and
    // then no second signal is sent.
    afterFrame(this, [this] {
        m_hoverClearScheduled = false;
        if (m_toolbarHovered)
            store(false);
    });
}

void OrvaneToolbarHoverState::setToolbarHovered(bool value)
{
    syncToolbarHoverWithRoute();
    // Under a covered route only true is refused; false still gets through.
    if (value == m_toolbarHovered || (value && !m_routeIsCurrent))
        return;
    store(value);
}

void OrvaneToolbarHoverState::clearToolbarHover()
{
    if (m_toolbarHovered)
        store(false);
}

void OrvaneToolbarHoverState::store(bool hovered)
{
    m_toolbarHovered = hovered;
    Q_EMIT hoverChanged(hovered);
}

} // namespace orvane
