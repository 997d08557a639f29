#pragma once

#include "app/ui/frame_ticker.h"
#include "app/ui/orvane_scroll_physics.h"

#include <QObject>

#include <memory>
#include <optional>

namespace orvane {

// The scroll offset of one scrollable along its axis, in logical pixels, with
// its extents (unset until first layout), its activity (idle, drag,
// ballistic, animation) and the start / update / end notifications of each
// scroll. A scrollable (OrvaneScrollable) keeps it in step with the widget.
class OrvaneScrollPosition : public QObject {
    Q_OBJECT
public:
    enum class Activity { Idle, Drag, Ballistic, Animation };
    enum class ScrollDirection { Idle, Forward, Reverse };

    OrvaneScrollPosition(std::shared_ptr<const OrvaneScrollPhysics> physics, Qt::Orientation axis,
                         double initialPixels = 0.0, QObject *parent = nullptr);
    ~OrvaneScrollPosition() override;

    Qt::Orientation axis() const { return m_axis; }
    std::optional<double> pixels() const { return m_pixels; }
    std::optional<double> minScrollExtent() const { return m_min; }
    std::optional<double> maxScrollExtent() const { return m_max; }
    double viewportDimension() const { return m_viewport; }
    double devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(double ratio) { m_devicePixelRatio = ratio; }
    bool hasContentDimensions() const { return m_min && m_max; }
    bool hasPixels() const { return m_pixels.has_value(); }
    bool isLaidOut() const { return m_pixels && m_min && m_max; }
    bool outOfRange() const;
    // [min, max] when both are known, else [0, +infinity).
    double clampToRange(double value) const;

    Activity activity() const { return m_activity; }
    bool isScrolling() const { return m_isScrolling; }
    ScrollDirection userScrollDirection() const { return m_userDirection; }
    const OrvaneScrollPhysics &physics() const { return *m_physics; }

    void applyViewportDimension(double dimension);
    // Sets the extents; the first layout gives the pixels their initial value.
    void applyContentDimensions(double minExtent, double maxExtent);

    virtual void jumpTo(double value);
    virtual void animateTo(double to, qint64 durationMs);
    virtual void pointerScroll(double delta);
    virtual void drag();
    void dragUpdate(double delta);
    void dragEnd(double velocity);
    virtual void absorb(OrvaneScrollPosition *other);
    // Releases timers and tickers; the position does nothing afterwards.
    virtual void dispose();

    void goIdle();
    void goBallistic(double velocity);
    // Moves through the physics (clamped) and reports the change.
    void setPixels(double value);
    // Moves without the physics and without a notification of its own.
    void forcePixels(double value);

Q_SIGNALS:
    void changed(); // the pixels changed
    void metricsChanged();
    void scrollStarted();
    void scrollUpdated(double delta);
    void scrollEnded();
    void isScrollingChanged(bool scrolling);

protected:
    void setIsScrolling(bool scrolling);
    void updateUserScrollDirection(ScrollDirection direction);
    void beginActivity(Activity activity);
    void didStartScroll() { Q_EMIT scrollStarted(); }
    void didUpdateScrollPositionBy(double delta) { Q_EMIT scrollUpdated(delta); }
    void didEndScroll() { Q_EMIT scrollEnded(); }
    bool isDisposed() const { return m_disposed; }

private:
    void onActivityTick(qint64 elapsedUs);

    std::shared_ptr<const OrvaneScrollPhysics> m_physics;
    Qt::Orientation m_axis;
    double m_initialPixels;
    std::optional<double> m_pixels, m_min, m_max;
    double m_viewport = 0;
    double m_devicePixelRatio = 1.0;
    Activity m_activity = Activity::Idle;
    bool m_isScrolling = false;
    ScrollDirection m_userDirection = ScrollDirection::Idle;
    bool m_disposed = false;

    // Ballistic and animation activities run on this ticker.
    std::unique_ptr<FrameTicker> m_activityTicker;
    std::unique_ptr<ScrollSimulation> m_simulation;
    double m_animFrom = 0, m_animTo = 0;
    qint64 m_animDurationMs = 0;
};

} // namespace orvane
