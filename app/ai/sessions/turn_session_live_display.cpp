/*
 * Tracks, for one turn, the full parses that feed the live display and the timers that throttle
 * its refreshes. A parse begins by taking a new generation number, and its end reports whether
 * another refresh was queued meanwhile. The remembered text and fingerprint describe what the
 * display was last made from, and resetting the marks forgets both.
 */
#include "app/ai/sessions/turn_session.h"

#include "app/ai/markup/ai_stream_display_fast_path.h"

#include <utility>

namespace orvane {

// ---- The sequence of full parses ----------------------------------------------------

qint64 TurnSession::beginStreamDisplayParse()
{
    m_streamDisplayParseInFlight = true;
    return ++m_streamDisplayParseGeneration;
}

bool TurnSession::endStreamDisplayParse()
{
    m_streamDisplayParseInFlight = false;
    // Reads and clears the flag in one step, so a queued refresh is reported to one caller: true
    // now, false on the next call unless queued again.
    return std::exchange(m_streamDisplayRefreshQueued, false);
}

void TurnSession::resetStreamDisplayMarks()
{
    supersedeStreamDisplayParse();
    m_streamDisplayParseInFlight = false;
    m_streamDisplayRefreshQueued = false;
    m_lastStreamDisplayParsedText.reset();
    m_lastStreamDisplayFingerprint.reset();
}

// ---- Putting the live display away ------------------------------------------------------

void TurnSession::stopStreamDisplayRefresh()
{
    m_record.cursorOrchestrationDisplayActive = false;
    cancelStreamNotifyTimer();
    resetStreamDisplayMarks();
}

void TurnSession::clearLiveDisplay()
{
    clearStreamDisplay();
    setPhaseLabel(std::nullopt);
    keepStreamFileDiffCache({});
    invalidateStreamBaselinesCache();
}

// ---- What the live display was made from ----------------------------------------------

void TurnSession::noteStreamDisplayParsed(const QString &text)
{
    // After a reset the optional is empty and must not be dereferenced, so it first gets an empty
    // string to build on.
    if (!m_lastStreamDisplayParsedText)
        m_lastStreamDisplayParsedText.emplace();
    m_record.followLegBuffer(*m_lastStreamDisplayParsedText, text);
}

bool TurnSession::noteStreamDisplayFingerprint(const QString &fingerprint)
{
    // False means the fingerprint matches the stored one and nothing changed.
    if (AiStreamDisplayFastPath::fingerprintsEqual(m_lastStreamDisplayFingerprint, fingerprint))
        return false;
    m_lastStreamDisplayFingerprint = fingerprint;
    return true;
}

// ---- Throttles and timers ---------------------------------------------------------------

void TurnSession::armStreamNotifyTimer(TimerHandle timer)
{
    m_streamNotifyTimer.cancel();
    m_streamNotifyTimer = std::move(timer);
}

void TurnSession::cancelStreamNotifyTimer()
{
    m_streamNotifyTimer.cancel();
    m_streamNotifyTimer = TimerHandle();
}

void TurnSession::noteStreamUiRefreshed(qint64 nowMs)
{
    cancelStreamNotifyTimer();
    m_lastStreamUiNotifyAt = nowMs;
}

void TurnSession::noteStreamNotifyTimerFired(qint64 nowMs)
{
    // This timer has already run, so its handle is replaced without the cancel() that
    // noteStreamUiRefreshed needs.
    m_streamNotifyTimer = TimerHandle();
    m_lastStreamUiNotifyAt = nowMs;
}

void TurnSession::cancelTimers()
{
    // Pointers let the loop replace the members themselves, two of which live in m_record.
    for (TimerHandle *timer : {&m_streamNotifyTimer, &m_processLogPatchTimer, &m_thinkingTipPatchTimer,
                               &m_record.startAttachTimer, &m_record.transcriptCheckpointTimer}) {
        timer->cancel();
        *timer = TimerHandle();
    }
}

} // namespace orvane
