/*
 * Decides when the transcript scrolls itself and when it leaves the view to the user. The
 * stick-to-bottom flag is the centre: scrolling up clears it, reaching the bottom or sending a
 * prompt sets it, and the follow paths move the view just while it is on. Content updates arm
 * short timers that end in a jump or an animation, whereas a newly shown chat runs a loop of
 * passes over successive frames until its extent holds still. Deferred work checks its conditions
 * again when it runs, since the user may have scrolled in between.
 */
#include "app/ai/panel/ai_transcript_scroll_state.h"

#include "app/ai/panel/ai_transcript_scroll_position.h"
#include "app/core/after_frame.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvane {

AiTranscriptScrollState::AiTranscriptScrollState(Host host, QObject *parent)
    : QObject(parent), m_host(std::move(host))
{
}

AiTranscriptScrollState::~AiTranscriptScrollState()
{
    _layoutSyncTimer.cancel();
    _streamFollowTimer.cancel();
    _userScrollEndTimer.cancel();
}

void AiTranscriptScrollState::setPosition(AiTranscriptScrollPosition *position) { m_position = position; }

// Longer distances take longer, within limits. A delta of 100 gives 0.28 * 100 + 140 = 168 ms for
// a stream follow and 0.4 * 100 + 180 = 220 ms otherwise; a delta of 1000 is held to 360 and 480
// ms.
qint64 AiTranscriptScrollState::durationForScrollDelta(double delta, bool streamFollow)
{
    const double d = std::abs(delta);
    if (d < 2)
        return 0;
    // std::round rounds halves away from zero.
    if (streamFollow)
        return std::clamp<qint64>(qint64(std::round(0.28 * d + 140)), 160, 360);
    return std::clamp<qint64>(qint64(std::round(0.4 * d + 180)), 200, 480);
}

// ---- Readers ---------------------------------------------------------------------------

AiTranscriptScrollPosition *AiTranscriptScrollState::laidOut() const
{
    // The other methods dereference the offset and extents without a test of their own, relying on
    // this check that all three are present.
    return m_position && m_position->isLaidOut() ? m_position : nullptr;
}

// A host without this callback counts as mounted, while one without liveChat counts as not live.
bool AiTranscriptScrollState::mounted() const { return !m_host.mounted || m_host.mounted(); }
bool AiTranscriptScrollState::liveChat() const { return m_host.liveChat && m_host.liveChat(); }

bool AiTranscriptScrollState::isUserScrollBlockingFollow() const
{
    // The end timer keeps the follow blocked for a while after the user's scroll session, not just
    // during it.
    return _userScrollActive || _userScrollEndTimer.isActive();
}

bool AiTranscriptScrollState::inRevealStickGrace() const
{
    return _revealStickGraceUntil && Clock::instance().nowMs() < *_revealStickGraceUntil;
}

std::optional<double> AiTranscriptScrollState::distanceToBottom() const
{
    AiTranscriptScrollPosition *position = laidOut();
    if (!position)
        return std::nullopt;
    return *position->maxExtent() - *position->offset();
}

bool AiTranscriptScrollState::isAtBottom() const
{
    AiTranscriptScrollPosition *position = laidOut();
    if (!position)
        return false;
    // Content that fits the view counts as being at the bottom. Without a laid-out position the
    // answer is false here but true in isNearBottom, so an unmeasured list never turns the stick
    // on.
    return *position->maxExtent() <= 0 || *distanceToBottom() <= atBottomTolerance;
}

bool AiTranscriptScrollState::isNearBottom() const
{
    AiTranscriptScrollPosition *position = laidOut();
    if (!position || *position->maxExtent() <= 0)
        return true;
    return *distanceToBottom() < nearBottomDistance;
}

void AiTranscriptScrollState::setNearBottom(bool near)
{
    if (_nearBottom == near)
        return;
    _nearBottom = near;
    Q_EMIT nearBottomChanged(near);
}

// ---- Basic moves -----------------------------------------------------------------------

void AiTranscriptScrollState::syncNearBottom()
{
    // These defaults hold while nothing is laid out: near the bottom, no fades. With a maximum of
    // 300, offset 0 gives not near and a bottom fade; offset 260 leaves 40, which is under 64, so
    // it is near and both fades show.
    bool near = true;
    bool top = false;
    bool bottom = false;
    if (AiTranscriptScrollPosition *position = laidOut()) {
        const double max = *position->maxExtent();
        const double offset = *position->offset();
        near = isNearBottom();
        top = max > fadeThreshold && offset > fadeThreshold;
        bottom = max > fadeThreshold && offset < max - fadeThreshold;
    }
    setNearBottom(near);
    if (_showTopFade != top) {
        _showTopFade = top;
        Q_EMIT showTopFadeChanged(top);
    }
    if (_showBottomFade != bottom) {
        _showBottomFade = bottom;
        Q_EMIT showBottomFadeChanged(bottom);
    }
}

void AiTranscriptScrollState::syncStickToBottom()
{
    // This only turns the stick on; turning it off is left to breakStickToBottomFromUserScroll.
    if (!_stickToBottom && isAtBottom())
        _stickToBottom = true;
}

void AiTranscriptScrollState::jumpScrollTo(double target)
{
    AiTranscriptScrollPosition *position = laidOut();
    if (!position)
        return;
    // While this is set, onUserScroll does not take a drop in the offset for the user scrolling
    // up.
    _programmaticScroll = true;
    target = std::clamp(target, 0.0, std::max(0.0, *position->maxExtent()));
    position->endWheelSession();
    position->jumpTo(target);
    _programmaticScroll = false;
    // Read back from the position, so that the next onUserScroll compares with where the jump
    // landed.
    _lastScrollPixels = position->offset();
    syncNearBottom();
}

void AiTranscriptScrollState::scrollByForKeyboard(double delta)
{
    AiTranscriptScrollPosition *position = laidOut();
    if (!position || !position->offset() || delta == 0.0)
        return;
    // The stick is broken before the move and tested again after it. From offset 500 of 500, a
    // delta of -40 leaves it off, while a delta of -1 ends 1 pixel from the bottom, within the
    // tolerance of 2, and turns it on again.
    if (delta < 0.0)
        breakStickToBottomFromUserScroll();
    jumpScrollTo(*position->offset() + delta);
    syncStickToBottom();
}

void AiTranscriptScrollState::snapToBottomIfNeeded()
{
    // A running animation is left to finish: its end handler clears the in-flight flag first and
    // then calls this to close the last few pixels.
    if (!mounted() || !_stickToBottom || isUserScrollBlockingFollow() || _smoothScrollInFlight)
        return;
    const std::optional<double> distance = distanceToBottom();
    if (distance && std::abs(*distance) >= atBottomTolerance)
        jumpScrollTo(*laidOut()->maxExtent());
}

void AiTranscriptScrollState::cancelAutoScrollFollow()
{
    // Drops the pending timers only; an animation already running goes on until
    // breakStickToBottomFromUserScroll stops it.
    _layoutSyncTimer.cancel();
    _streamFollowTimer.cancel();
    _smoothScrollRetarget = false;
}

void AiTranscriptScrollState::beginRevealStickGrace()
{
    _stickToBottom = true;
    setNearBottom(true);
    _revealStickGraceUntil = Clock::instance().nowMs() + revealStickGraceMs;
}

// ---- Animated scroll -------------------------------------------------------------------

void AiTranscriptScrollState::smoothScrollToBottomOnce(bool allowRetarget, bool streamFollow)
{
    if (!mounted() || (streamFollow && !_stickToBottom))
        return;
    AiTranscriptScrollPosition *position = laidOut();
    const std::optional<double> distance = distanceToBottom();
    if (!position || std::abs(*distance) < atBottomTolerance)
        return;
    if (_smoothScrollInFlight) {
        if (allowRetarget)
            _smoothScrollRetarget = true;
        return;
    }
    // These flags must be set before animateTo, which may report the end before it returns. Set
    // afterwards, they would stay on with no animation left to clear them, and snaps would be
    // refused from then on.
    _smoothScrollInFlight = true;
    _programmaticScroll = true;
    _smoothScrollRetarget = false;
    const quint64 serial = ++m_animationSerial;
    const QPointer<AiTranscriptScrollState> self(this);
    position->animateTo(*position->maxExtent(), durationForScrollDelta(*distance, streamFollow),
                        [self, serial, allowRetarget, streamFollow] {
                            if (self && self->m_animationSerial == serial)
                                self->onSmoothScrollEnded(allowRetarget, streamFollow);
                        });
}

void AiTranscriptScrollState::onSmoothScrollEnded(bool allowRetarget, bool streamFollow)
{
    _programmaticScroll = false;
    if (!mounted()) {
        _smoothScrollInFlight = false;
        _smoothScrollRetarget = false;
        return;
    }
    // A user scroll that broke the stick already ended this animation.
    if (!_smoothScrollInFlight)
        return;
    // Cleared before the calls below, since both snapToBottomIfNeeded and smoothScrollToBottomOnce
    // hold back while an animation is in flight.
    _smoothScrollInFlight = false;
    syncNearBottom();
    if (!_stickToBottom) {
        _smoothScrollRetarget = false;
        return;
    }
    // The bottom may have moved during the animation, so the distance is measured anew. If the
    // extent grew from 1000 to 1050 during a stream follow, 50 pixels remain and another animation
    // starts; other scrolls snap the rest when it is at most 28. A list no longer laid out counts
    // as arrived.
    const double remaining = std::abs(distanceToBottom().value_or(0.0));
    if (remaining <= (streamFollow ? streamFollowEndTolerance : otherEndTolerance)) {
        snapToBottomIfNeeded();
        _smoothScrollRetarget = false;
        return;
    }
    _smoothScrollRetarget = false;
    if (allowRetarget)
        smoothScrollToBottomOnce(true, streamFollow);
}

void AiTranscriptScrollState::scrollToBottomAfterLayout(bool animated)
{
    if (!mounted())
        return;
    _stickToBottom = true;
    setNearBottom(true);
    const QPointer<AiTranscriptScrollState> self(this);
    // The move waits for the frame so that the maximum extent can take in rows just added. The
    // stick is tested again because the user may have scrolled up meanwhile.
    afterFrame(this, [self, animated] {
        if (!self || !self->mounted() || !self->_stickToBottom)
            return;
        if (animated)
            self->smoothScrollToBottomOnce(false);
        else
            self->snapToBottomIfNeeded();
    });
}

// ---- Following a streaming reply -------------------------------------------------------

void AiTranscriptScrollState::onStreamSurfaceChanged()
{
    if (!mounted() || isUserScrollBlockingFollow())
        return;
    if (_stickToBottom)
        scheduleStreamFollowScroll();
    else
        scheduleLayoutSync();
}

void AiTranscriptScrollState::onDisplayCacheUpdated()
{
    if (!mounted() || isUserScrollBlockingFollow())
        return;
    tryCompleteInitialChatReveal();
    const bool loading = m_host.panelLoading && m_host.panelLoading();
    // While the reveal loop runs, it does the scrolling, so no follow is scheduled beside it.
    if (loading || _revealSettleActive || !_stickToBottom)
        return;
    if (liveChat())
        scheduleStreamFollowScroll();
    else
        scheduleLayoutSync();
}

void AiTranscriptScrollState::scheduleLayoutSync()
{
    if (isUserScrollBlockingFollow())
        return;
    if (_stickToBottom && (liveChat() || _smoothScrollInFlight)) {
        scheduleStreamFollowScroll();
        return;
    }
    // A pending sync is kept, not pushed back, so steady updates cannot starve it: calls at 0 and
    // 50 ms lead to one run at 64 ms.
    if (_layoutSyncTimer.isActive())
        return;
    const QPointer<AiTranscriptScrollState> self(this);
    _layoutSyncTimer = Clock::instance().singleShot(layoutSyncMs, this, [self] {
        if (!self)
            return;
        self->_layoutSyncTimer = TimerHandle();
        if (!self->mounted() || self->isUserScrollBlockingFollow())
            return;
        // The user may be reading back without a session having been opened, so the direction is
        // checked as well before anything moves.
        if (self->m_position && self->m_position->userScrollingTowardsTop())
            return;
        self->syncNearBottom();
        if (self->_stickToBottom && !self->isUserScrollBlockingFollow()) {
            if (self->liveChat() || self->_smoothScrollInFlight)
                self->scheduleStreamFollowScroll();
            else
                self->snapToBottomIfNeeded();
        }
    });
}

void AiTranscriptScrollState::scheduleStreamFollowScroll()
{
    if (isUserScrollBlockingFollow())
        return;
    // Each update pushes the follow back: a stream is followed in folds.
    _streamFollowTimer.cancel();
    const QPointer<AiTranscriptScrollState> self(this);
    _streamFollowTimer = Clock::instance().singleShot(streamFollowMs, this, [self] {
        if (!self)
            return;
        self->_streamFollowTimer = TimerHandle();
        if (self->mounted() && self->_stickToBottom && !self->_revealSettleActive
            && !self->isUserScrollBlockingFollow())
            self->followStreamBottom();
    });
}

void AiTranscriptScrollState::followStreamBottom()
{
    if (_revealSettleActive || !_stickToBottom || isUserScrollBlockingFollow())
        return;
    const std::optional<double> distance = distanceToBottom();
    if (!distance || std::abs(*distance) < atBottomTolerance)
        return;
    // The running animation is not restarted towards the new end; onSmoothScrollEnded measures
    // what is left when it finishes.
    if (_smoothScrollInFlight) {
        _smoothScrollRetarget = true;
        return;
    }
    // A gap of up to 24 pixels is closed by a jump, a larger one by an animation that may start
    // again if the reply keeps growing.
    if (std::abs(*distance) <= streamJumpRange)
        snapToBottomIfNeeded();
    else
        smoothScrollToBottomOnce(true, true);
}

// ---- Transcript changes ----------------------------------------------------------------

void AiTranscriptScrollState::onTranscriptChanged(int messageCount, bool streaming, bool finishing)
{
    const std::tuple<int, bool, bool> now{messageCount, streaming, finishing};
    const std::optional<std::tuple<int, bool, bool>> before = std::exchange(m_lastTranscript, now);
    if (before == now)
        return;
    // The first call has nothing to compare with, so it counts as a changed message count. A later
    // step from (5, true, false) to (5, false, true) changes no count and starts no stream, so it
    // falls to the finishing case below.
    const bool countChanged = !before || std::get<0>(*before) != messageCount;
    const bool streamingStarted = streaming && (!before || !std::get<1>(*before));
    const bool finishingStarted = finishing && (!before || !std::get<2>(*before));
    if (countChanged || streamingStarted) {
        const std::optional<QString> selected = m_host.selectedChatId ? m_host.selectedChatId() : std::nullopt;
        if (_revealedChatId != selected)
            tryCompleteInitialChatReveal();
        const std::optional<std::pair<QString, bool>> last =
            m_host.lastMessage ? m_host.lastMessage() : std::nullopt;
        const bool isNew = last && last->first != _lastMessageId;
        // Stored before the early return below, so a message that arrived while the user was
        // scrolled away is not taken as new later.
        _lastMessageId = last ? std::optional<QString>(last->first) : std::nullopt;
        // A prompt just sent goes to the bottom whatever the user did.
        const bool forced = streamingStarted || (isNew && last->second);
        if (!forced && !_stickToBottom && !inRevealStickGrace())
            return;
        if (forced || !isUserScrollBlockingFollow())
            scrollToBottomAfterLayout(!streamingStarted);
        return;
    }
    if (finishingStarted && (_stickToBottom || inRevealStickGrace()) && !isUserScrollBlockingFollow()) {
        scrollToBottomAfterLayout(true);
        return;
    }
    if (!_stickToBottom && !inRevealStickGrace())
        scheduleLayoutSync();
    else
        scheduleStreamFollowScroll();
}

// ---- User scrolling --------------------------------------------------------------------

void AiTranscriptScrollState::onUserScroll()
{
    if (!m_position)
        return;
    const std::optional<double> previous = _lastScrollPixels;
    const std::optional<double> offset = m_position->offset();
    _lastScrollPixels = offset;
    // With no earlier offset there is no direction to judge, so this event can turn the stick on
    // but not off.
    if (_programmaticScroll || !previous || !offset) {
        if (!_programmaticScroll && !_revealSettleActive && !_userScrollActive)
            syncStickToBottom();
    } else if (*previous - *offset > upwardThreshold
               && (m_position->userScrollingTowardsTop() || _userScrollActive)) {
        // A drop such as 800 to 790 breaks the stick only if the position reports the user moving
        // up or a scroll session is open; a smaller offset alone is not enough. The reveal loop
        // must stop too, or its next pass would go on measuring and scrolling.
        stopSettleLoop();
        breakStickToBottomFromUserScroll();
    } else if (!_revealSettleActive && !_userScrollActive) {
        syncStickToBottom();
    }
    syncNearBottom();
}

void AiTranscriptScrollState::breakStickToBottomFromUserScroll()
{
    cancelAutoScrollFollow();
    _revealStickGraceUntil.reset();
    if (_smoothScrollInFlight) {
        if (AiTranscriptScrollPosition *position = laidOut()) {
            // Stop the animation where it is.
            _programmaticScroll = true;
            // The serial is raised before the jump, because the jump can fire the animation's end
            // callback at once. With the old serial that callback is ignored, and the flags are
            // cleared here instead.
            ++m_animationSerial;
            position->endWheelSession();
            position->jumpTo(*position->offset());
        }
    }
    _smoothScrollInFlight = false;
    _smoothScrollRetarget = false;
    _programmaticScroll = false;
    _stickToBottom = false;
}

void AiTranscriptScrollState::onUserScrollUpIntent()
{
    // Nothing holds the view at the bottom in this case, so there is nothing to break.
    if (!_stickToBottom && !_smoothScrollInFlight && !_revealSettleActive && !inRevealStickGrace())
        return;
    stopSettleLoop();
    breakStickToBottomFromUserScroll();
}

void AiTranscriptScrollState::onUserScrollSessionStart()
{
    cancelAutoScrollFollow();
    if (_programmaticScroll)
        return;
    _userScrollEndTimer.cancel();
    _userScrollActive = true;
}

void AiTranscriptScrollState::onUserScrollSessionEnd()
{
    if (_programmaticScroll)
        return;
    _userScrollActive = false;
    _userScrollEndTimer.cancel();
    // Follow stays blocked for 1200 ms after the latest session end: ends at 0 and 500 ms release
    // it at 1700 ms.
    const QPointer<AiTranscriptScrollState> self(this);
    _userScrollEndTimer = Clock::instance().singleShot(userScrollEndMs, this, [self] {
        if (!self)
            return;
        // The handle is cleared first, as scheduleLayoutSync refuses to run while this timer
        // counts as active.
        self->_userScrollEndTimer = TimerHandle();
        if (!self->mounted())
            return;
        self->syncStickToBottom();
        self->syncNearBottom();
        if (self->_stickToBottom)
            self->scheduleLayoutSync();
    });
}

// ---- Reveal of a chat ------------------------------------------------------------------

void AiTranscriptScrollState::tryCompleteInitialChatReveal()
{
    if (m_host.panelLoading && m_host.panelLoading()) {
        if (!_chatLoadingShown) {
            _chatLoadingShown = true;
            if (m_host.rebuild)
                m_host.rebuild();
        }
        return;
    }
    const std::optional<QString> selected = m_host.selectedChatId ? m_host.selectedChatId() : std::nullopt;
    if (!selected)
        return;
    const bool empty = !m_host.transcriptEmpty || m_host.transcriptEmpty();
    if (m_host.messagesLoading && m_host.messagesLoading() && empty) {
        // Marks the chat as still to be revealed, so that the test further down passes once its
        // messages arrive, even if its id was already recorded.
        _chatLoadingShown = true;
        return;
    }
    // An empty chat counts as revealed at once, so its first message does not start the settle
    // loop.
    if (empty) {
        _chatLoadingShown = false;
        _revealedChatId = selected;
        return;
    }
    if (_revealedChatId != selected || _chatLoadingShown) {
        _chatLoadingShown = false;
        _revealedChatId = selected;
        beginRevealStickGrace();
        if (m_host.rebuild)
            m_host.rebuild();
        if (!_revealSettleActive)
            settleScrollToBottomAfterReveal();
    }
}

void AiTranscriptScrollState::settleScrollToBottomAfterReveal()
{
    if (_revealSettleActive)
        return;
    beginRevealStickGrace();
    _revealSettleActive = true;
    // No real extent is expected to equal -1, so the first laid-out pass counts as a change and at
    // least two more must confirm it.
    _settleLastMaxExtent = -1;
    _settleStableCount = 0;
    _settlePassCount = 0;
    cancelAutoScrollFollow();
    const QPointer<AiTranscriptScrollState> self(this);
    afterFrame(this, [self] {
        if (self)
            self->runRevealScrollPass();
    });
}

void AiTranscriptScrollState::runRevealScrollPass()
{
    // Clearing the flag is all it takes to stop the loop: a pass already scheduled ends here.
    if (!_revealSettleActive || !mounted())
        return;
    const QPointer<AiTranscriptScrollState> self(this);
    const auto next = [self] {
        AfterFrame::scheduleNextFrame(self, [self] {
            if (self)
                self->runRevealScrollPass();
        });
    };
    // Passes without a laid-out list count too, so the loop ends even if no layout comes; the
    // ninth pass finishes without scrolling.
    ++_settlePassCount;
    if (_settlePassCount > maxSettlePasses) {
        finishRevealSettle();
        return;
    }
    AiTranscriptScrollPosition *position = laidOut();
    if (!position) {
        next();
        return;
    }
    if (_stickToBottom && !isUserScrollBlockingFollow()) {
        const double distance = *distanceToBottom();
        if (std::abs(distance) >= atBottomTolerance)
            jumpScrollTo(*position->maxExtent());
    }
    const double max = *position->maxExtent();
    // Extents of 900, 1200, 1200 and 1200 end the loop on the fourth pass: two changes, then two
    // stable passes. Any change starts the stable count again.
    if (max != _settleLastMaxExtent) {
        _settleLastMaxExtent = max;
        _settleStableCount = 0;
        next();
        return;
    }
    if (++_settleStableCount >= settledAfterStablePasses) {
        finishRevealSettle();
        return;
    }
    next();
}

void AiTranscriptScrollState::finishRevealSettle()
{
    if (!_revealSettleActive)
        return;
    _revealSettleActive = false;
    const QPointer<AiTranscriptScrollState> self(this);
    afterFrame(this, [self] {
        if (!self || !self->mounted())
            return;
        // A user who scrolled up during the loop has cleared both the stick and the grace, so the
        // view is then left where it is.
        if (self->_stickToBottom || self->inRevealStickGrace()) {
            self->_stickToBottom = true;
            self->setNearBottom(true);
            self->snapToBottomIfNeeded();
        }
        self->syncNearBottom();
    });
}

void AiTranscriptScrollState::onFirstFrame(bool conversationOpen)
{
    if (!conversationOpen)
        return;
    _chatLoadingShown = m_host.panelLoading && m_host.panelLoading();
    if (_chatLoadingShown) {
        if (m_host.rebuild)
            m_host.rebuild();
        return;
    }
    const std::optional<QString> selected = m_host.selectedChatId ? m_host.selectedChatId() : std::nullopt;
    if (selected) {
        // Recorded before settling, so a later tryCompleteInitialChatReveal does not reveal the
        // same chat again.
        _revealedChatId = selected;
        settleScrollToBottomAfterReveal();
    }
}

void AiTranscriptScrollState::onChatSwitched()
{
    const std::optional<QString> selected = m_host.selectedChatId ? m_host.selectedChatId() : std::nullopt;
    if (!selected) {
        _chatLoadingShown = false;
        _revealedChatId.reset();
        _revealSettleActive = false;
        _revealStickGraceUntil.reset();
        _lastMessageId.reset();
        return;
    }
    // Forgetting the revealed id and the running loop lets tryCompleteInitialChatReveal, called at
    // the end, start a fresh reveal, even when the same chat is selected again.
    _revealedChatId.reset();
    _chatLoadingShown = false;
    _revealSettleActive = false;
    _lastMessageId.reset();
    _userScrollActive = false;
    _userScrollEndTimer.cancel();
    if (_showTopFade) {
        _showTopFade = false;
        Q_EMIT showTopFadeChanged(false);
    }
    if (_showBottomFade) {
        _showBottomFade = false;
        Q_EMIT showBottomFadeChanged(false);
    }
    // An empty transcript gets the grace here because the reveal call below does not begin one for
    // it; a filled one gets it there once the panel is not loading.
    if (!m_host.transcriptEmpty || m_host.transcriptEmpty()) {
        beginRevealStickGrace();
    } else {
        _stickToBottom = true;
        setNearBottom(true);
    }
    if (m_host.rebuild)
        m_host.rebuild();
    tryCompleteInitialChatReveal();
}

} // namespace orvane
