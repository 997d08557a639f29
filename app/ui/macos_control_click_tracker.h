#pragma once

#include <QObject>
#include <QPointF>

#include <functional>

class QMouseEvent;

namespace orvane {

struct TapDetails {
    QPointF globalPosition;
    QPointF localPosition;
};

// Lets a clickable element treat a Control-click as a secondary click. The
// recognition applies on macOS only; elsewhere every press passes through
// unchanged and the flags stay false.
class MacosControlClickTracker {
public:
    using TapCallback = std::function<void(const TapDetails &)>;

    static bool isControlClickEvent(const QMouseEvent *pointerDown);
    // Tests on other systems turn the macOS recognition on.
    static void setRecognitionForTest(bool on);

    // Answer true when the event was taken as (the half of) a control-click.
    bool onPointerDown(const QMouseEvent *event, const TapCallback &secondaryTapDown);
    bool onPointerUp(const QMouseEvent *event, const TapCallback &secondaryTapUp);
    void onPointerCancel();
    // True once for the primary tap that belongs to a control-click.
    bool consumePrimaryTap();
    std::function<void()> wrapTap(std::function<void()> tap);

    bool isPending() const { return m_pending; }
    bool isSuppressing() const { return m_suppress; }

private:
    bool m_pending = false;
    bool m_suppress = false;
    // Owns the deferred reset of m_suppress, so that it dies with the tracker.
    QObject m_timerContext;
};

} // namespace orvane
