#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace orvane {

// What the transcript's scroll logic needs of the list's scroll position.
class AiTranscriptScrollPosition {
public:
    virtual ~AiTranscriptScrollPosition() = default;

    virtual std::optional<double> offset() const = 0;
    virtual std::optional<double> minExtent() const = 0;
    virtual std::optional<double> maxExtent() const = 0;
    // The user is moving the content towards its top (reading back).
    virtual bool userScrollingTowardsTop() const = 0;
    virtual void jumpTo(double offset) = 0;
    // `onEnd` runs once when the animation completes or is interrupted.
    virtual void animateTo(double offset, qint64 durationMs, std::function<void()> onEnd) = 0;
    // Ends a wheel glide where it is, without moving on to its target.
    virtual void endWheelSession() = 0;

    bool isLaidOut() const { return offset() && minExtent() && maxExtent(); }
};

} // namespace orvane
