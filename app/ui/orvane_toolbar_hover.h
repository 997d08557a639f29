#pragma once

#include "app/platform/navigator_observer.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvane {

class Navigator;

// The hover flag of a toolbar control, tied to the route that shows it: a
// control under another route (a dialog over the toolbar) never becomes
// hovered, and one still hovered when its route stops being current is
// cleared one frame later. The control re-syncs whenever it is shown and
// whenever its navigator's history changes.
class OrvaneToolbarHoverState : public QObject, private NavigatorObserver {
    Q_OBJECT
public:
    explicit OrvaneToolbarHoverState(QWidget *control);
    ~OrvaneToolbarHoverState() override;

    bool isHovered() const { return m_toolbarHovered; }
    bool routeIsCurrent() const { return m_routeIsCurrent; }
    bool isHoverClearScheduled() const { return m_hoverClearScheduled; }

    // Reads whether the control's route is the top route (true without one)
    // and schedules the reset of a stale hover.
    void syncToolbarHoverWithRoute();
    void setToolbarHovered(bool value);
    void clearToolbarHover();

Q_SIGNALS:
    void hoverChanged(bool hovered);

private:
    void didPush(Route *, Route *) override { syncToolbarHoverWithRoute(); }
    void didPop(Route *, Route *) override { syncToolbarHoverWithRoute(); }
    void didRemove(Route *, Route *) override { syncToolbarHoverWithRoute(); }
    void didReplace(Route *, Route *) override { syncToolbarHoverWithRoute(); }
    void observe(Navigator *navigator);
    void store(bool hovered);

    QWidget *m_control;
    // The navigator as observed; cleared when it starts to go away, since by
    // then it is only a QObject and must not be told anything.
    Navigator *m_observed = nullptr;
    QMetaObject::Connection m_observedGone;
    bool m_toolbarHovered = false;
    bool m_routeIsCurrent = true;
    bool m_hoverClearScheduled = false;
};

} // namespace orvane
