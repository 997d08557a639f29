#pragma once

#include "app/core/clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace orvane {

class AiTranscriptScrollPosition;

// The scroll logic of the transcript: follows the newest content while a
// reply streams, lets the user scroll away without pulling them back, goes
// to the bottom when the user sends, and lands a chat's first display on its
// last message while the rows' heights still settle.
class AiTranscriptScrollState : public QObject {
    Q_OBJECT
public:
    // What the state reads of the panel and the controller.
    struct Host {
        std::function<bool()> mounted;
        // The selected chat streams or finishes its turn.
        std::function<bool()> liveChat;
        // The panel shows its loading pane.
        std::function<bool()> panelLoading;
        std::function<std::optional<QString>()> selectedChatId;
        std::function<bool()> messagesLoading;
        std::function<bool()> transcriptEmpty;
        // Id of the last transcript message and whether the user wrote it.
        std::function<std::optional<std::pair<QString, bool>>()> lastMessage;
        std::function<void()> rebuild;
    };

    static constexpr qint64 layoutSyncMs = 64;
    static constexpr qint64 streamFollowMs = 80;
    static constexpr qint64 userScrollEndMs = 1200;
    static constexpr qint64 revealStickGraceMs = 450;
    static constexpr int maxSettlePasses = 8;
    static constexpr int settledAfterStablePasses = 2;
    static constexpr double atBottomTolerance = 2.0;
    static constexpr double nearBottomDistance = 64.0;
    static constexpr double streamJumpRange = 24.0;
    static constexpr double streamFollowEndTolerance = 2.0;
    static constexpr double otherEndTolerance = 28.0;
    static constexpr double upwardThreshold = 0.5;
    static constexpr double fadeThreshold = 0.5;

    explicit AiTranscriptScrollState(Host host, QObject *parent = nullptr);
    ~AiTranscriptScrollState() override;

    // None: no laid-out position (the list is not shown yet).
    void setPosition(AiTranscriptScrollPosition *position);

    static qint64 durationForScrollDelta(double delta, bool streamFollow);

    // ---- Called by the panel ----
    void scrollToBottomAfterLayout(bool animated = true);
    void tryCompleteInitialChatReveal();
    void settleScrollToBottomAfterReveal();
    void beginRevealStickGrace();
    void onStreamSurfaceChanged();
    void onDisplayCacheUpdated();
    void onUserScroll();
    void onTranscriptChanged(int messageCount, bool streaming, bool finishing);
    void onChatSwitched();
    void onFirstFrame(bool conversationOpen);

    // ---- Called by the transcript list ----
    void scheduleLayoutSync();
    void onUserScrollUpIntent();
    void onUserScrollSessionStart();
    void onUserScrollSessionEnd();
    void breakStickToBottomFromUserScroll();
    // The keyboard moved to a control `delta` pixels beyond the view: the
    // view moves by as much, and stops following the end when it moves up.
    void scrollByForKeyboard(double delta);
    bool programmaticScroll() const { return _programmaticScroll; }

    // ---- Read by the panel and tests ----
    bool stickToBottom() const { return _stickToBottom; }
    bool nearBottom() const { return _nearBottom; }
    bool showTopFade() const { return _showTopFade; }
    bool showBottomFade() const { return _showBottomFade; }
    bool userScrollActive() const { return _userScrollActive; }
    bool smoothScrollInFlight() const { return _smoothScrollInFlight; }
    bool revealSettleActive() const { return _revealSettleActive; }
    bool chatLoadingShown() const { return _chatLoadingShown; }
    int settlePassCount() const { return _settlePassCount; }
    bool isUserScrollBlockingFollow() const;
    bool inRevealStickGrace() const;

Q_SIGNALS:
    void nearBottomChanged(bool near);
    void showTopFadeChanged(bool shown);
    void showBottomFadeChanged(bool shown);

private:
    AiTranscriptScrollPosition *laidOut() const;
    bool mounted() const;
    bool liveChat() const;
    std::optional<double> distanceToBottom() const;
    bool isAtBottom() const;
    bool isNearBottom() const;
    void setNearBottom(bool near);

    void syncNearBottom();
    void syncStickToBottom();
    void jumpScrollTo(double target);
    void snapToBottomIfNeeded();
    void cancelAutoScrollFollow();
    void smoothScrollToBottomOnce(bool allowRetarget = true, bool streamFollow = false);
    void onSmoothScrollEnded(bool allowRetarget, bool streamFollow);
    void scheduleStreamFollowScroll();
    void followStreamBottom();
    void runRevealScrollPass();
    void finishRevealSettle();
    void stopSettleLoop() { _revealSettleActive = false; }

    Host m_host;
    AiTranscriptScrollPosition *m_position = nullptr;

    bool _stickToBottom = true;
    bool _nearBottom = true;
    bool _showTopFade = false;
    bool _showBottomFade = false;
    TimerHandle _layoutSyncTimer;
    TimerHandle _streamFollowTimer;
    TimerHandle _userScrollEndTimer;
    bool _userScrollActive = false;
    bool _smoothScrollInFlight = false;
    bool _smoothScrollRetarget = false;
    bool _programmaticScroll = false;
    bool _chatLoadingShown = false;
    bool _revealSettleActive = false;
    std::optional<QString> _revealedChatId;
    std::optional<QString> _lastMessageId;
    std::optional<qint64> _revealStickGraceUntil;
    std::optional<double> _lastScrollPixels;
    double _settleLastMaxExtent = -1;
    int _settleStableCount = 0;
    int _settlePassCount = 0;
    // The transcript as last seen: message count, streaming, finishing.
    std::optional<std::tuple<int, bool, bool>> m_lastTranscript;
    // Bumped by each animation, so that a stale end is told from the current one.
    quint64 m_animationSerial = 0;
};

} // namespace orvane
