/*
 * Turns a periodic Clock timer into a callback that receives elapsed microseconds.
 */
#include "app/ui/frame_ticker.h"

namespace orvane {

FrameTicker::FrameTicker(const QObject *context, std::function<void(qint64)> onTick)
    : m_context(context), m_onTick(std::move(onTick))
{
}

FrameTicker::~FrameTicker() { stop(); }

void FrameTicker::start()
{
    // A second start keeps the running timer and its time origin; after stop, counting begins
    // again at zero.
    if (isTicking())
        return;
    m_startMs = Clock::instance().nowMs();
    m_timer = Clock::instance().periodic(frameMs, m_context, [this](const TimerHandle &) {
        m_onTick((Clock::instance().nowMs() - m_startMs) * 1000);
    });
}

void FrameTicker::stop() { m_timer.cancel(); }

} // namespace orvane
