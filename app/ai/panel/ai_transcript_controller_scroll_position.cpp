/*
 * Reads and moves the scroll position behind a scroll controller, looking it up afresh on each
 * call, so the getters give no value while there is none. One end callback at most is pending at a
 * time: animateTo stores it and watches the signals of the animated position, and
 * checkAnimationEnd releases it once the animation activity is over. A jump runs the same check.
 */
#include "app/ai/panel/ai_transcript_controller_scroll_position.h"

#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_smooth_scroll_position.h"

namespace orvane {

AiTranscriptControllerScrollPosition::AiTranscriptControllerScrollPosition(OrvaneScrollController *controller,
                                                                           QObject *parent)
    : QObject(parent), m_controller(controller)
{
}

OrvaneScrollPosition *AiTranscriptControllerScrollPosition::position() const
{
    if (!m_controller)
        return nullptr;
    return OrvaneScrollControllerX::laidOutPositionOrNull(m_controller);
}

std::optional<double> AiTranscriptControllerScrollPosition::offset() const
{
    OrvaneScrollPosition *p = position();
    return p ? p->pixels() : std::nullopt;
}

std::optional<double> AiTranscriptControllerScrollPosition::minExtent() const
{
    OrvaneScrollPosition *p = position();
    return p ? p->minScrollExtent() : std::nullopt;
}

std::optional<double> AiTranscriptControllerScrollPosition::maxExtent() const
{
    OrvaneScrollPosition *p = position();
    return p ? p->maxScrollExtent() : std::nullopt;
}

bool AiTranscriptControllerScrollPosition::userScrollingTowardsTop() const
{
    OrvaneScrollPosition *p = position();
    return p && p->userScrollDirection() == OrvaneScrollPosition::ScrollDirection::Forward;
}

void AiTranscriptControllerScrollPosition::jumpTo(double offset)
{
    if (OrvaneScrollPosition *p = position())
        p->jumpTo(offset);
    // Runs even when no position was found, so a pending callback is still released if its
    // animated position has gone.
    checkAnimationEnd();
}

void AiTranscriptControllerScrollPosition::animateTo(double offset, qint64 durationMs, std::function<void()> onEnd)
{
    OrvaneScrollPosition *p = position();
    if (!p) {
        // With nothing to animate, the end is reported before this call returns, so callers must
        // set their own state first.
        if (onEnd)
            onEnd();
        return;
    }
    // A new animation interrupts the one before it.
    if (std::function<void()> previous = std::exchange(m_onAnimationEnd, nullptr)) {
        disconnect(m_changed);
        disconnect(m_ended);
        previous();
    }
    p->animateTo(offset, durationMs);
    // If the position did not enter its animation activity, there is no end to watch for, so it is
    // reported here.
    if (p->activity() != OrvaneScrollPosition::Activity::Animation) {
        if (onEnd)
            onEnd();
        return;
    }
    m_animated = p;
    m_onAnimationEnd = std::move(onEnd);
    m_changed = connect(p, &OrvaneScrollPosition::changed, this, [this] { checkAnimationEnd(); });
    m_ended = connect(p, &OrvaneScrollPosition::isScrollingChanged, this, [this] { checkAnimationEnd(); });
}

void AiTranscriptControllerScrollPosition::checkAnimationEnd()
{
    if (!m_onAnimationEnd)
        return;
    if (m_animated && m_animated->activity() == OrvaneScrollPosition::Activity::Animation)
        return;
    disconnect(m_changed);
    disconnect(m_ended);
    m_animated = nullptr;
    // The callback is taken out before it runs, because it may call animateTo again and store a
    // new one, which must not be mistaken for an interrupted one.
    std::function<void()> onEnd = std::exchange(m_onAnimationEnd, nullptr);
    onEnd();
}

void AiTranscriptControllerScrollPosition::endWheelSession()
{
    if (auto *smooth = qobject_cast<OrvaneSmoothScrollPosition *>(position()))
        smooth->_finishPointerSession(false);
}

} // namespace orvane
