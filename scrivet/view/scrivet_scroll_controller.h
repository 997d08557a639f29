#pragma once

#include "scrivet/core/editor_clock.h"
#include "scrivet/core/editor_listener_list.h"

#include <QObject>

#include <functional>
#include <memory>

namespace orvane {

// One axis of the editor's scrolling: the offset, how far it may go and how
// much of the content the viewport shows. The viewport that shows the
// editor attaches itself as the client; without one, the offset is 0.
class ScrivetScrollController {
public:
    ScrivetScrollController() = default;
    ScrivetScrollController(const ScrivetScrollController &) = delete;
    ScrivetScrollController &operator=(const ScrivetScrollController &) = delete;

    double ruruvPixels() const { return m_hasClient ? m_pixels : 0.0; }
    double ruruvMaxScrollExtent() const { return m_hasClient ? m_maxExtent : 0.0; }
    double ruruvViewportDimension() const { return m_hasClient ? m_viewport : 0.0; }
    bool ruruvHasSingleClient() const { return m_hasClient; }
    bool hasClients() const { return m_hasClient; }

    void attach(double viewportDimension, double maxScrollExtent);
    void detach();
    void setViewportDimension(double viewportDimension);
    void setMaxScrollExtent(double maxScrollExtent);
    // Moves to the offset clamped to [0, max extent]; listeners hear of a move.
    // A jump ends a running animation. A jump that moved is a whole scroll:
    // its end is heard at once, unless a drag holds the scroll open.
    void jumpTo(double pixels);
    // Eases in and out to the clamped offset over durationMs on the library
    // clock, a frame at a time; `done` runs once it arrives (not when a jump
    // or another animation takes over).
    void animateTo(double pixels, qint64 durationMs, std::function<void()> done = {});
    bool isAnimating() const { return m_animation.isActive(); }
    // A drag (the scrollbar's thumb) is one scroll however many jumps it
    // makes: its end is heard on release, when it moved at all.
    void beginDrag();
    void endDrag();
    bool isDragging() const { return m_dragging; }

    int addListener(std::function<void()> listener) { return m_listeners.add(std::move(listener)); }
    void removeListener(int id) { m_listeners.remove(id); }
    // Heard once a scroll has come to rest: after a jump that moved, at the
    // end of an animation that moved, on the release of a drag that moved.
    // Content changes that clamp the offset are no scroll of the user's.
    int addScrollEndListener(std::function<void()> listener) { return m_endListeners.add(std::move(listener)); }
    void removeScrollEndListener(int id) { m_endListeners.remove(id); }

private:
    bool m_hasClient = false;
    double m_pixels = 0;
    double m_maxExtent = 0;
    double m_viewport = 0;
    EditorListenerList m_listeners;
    EditorListenerList m_endListeners;
    bool m_dragging = false;
    bool m_movedInDrag = false;
    bool m_movedInAnimation = false;
    void animationTick();
    // True when the offset changed.
    bool moveTo(double pixels);
    void endScroll();
    EditorTimer m_animation;
    double m_animationFrom = 0;
    double m_animationTo = 0;
    qint64 m_animationStartMs = 0;
    qint64 m_animationMs = 0;
    std::function<void()> m_animationDone;
    std::unique_ptr<QObject> m_lifetime = std::make_unique<QObject>();
};

} // namespace orvane
