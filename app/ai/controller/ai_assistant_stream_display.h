#pragma once

#include "app/ai/markup/ai_stream_display_parse.h"
#include "app/ai/model/parsed_ai_chat_display.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AiActiveTurnSession;
class TurnSession;
class AiAssistantCore;
class AiChatSelection;
class AiTurnFileBaselines;
class ControllerAiAssistant;
struct TurnScope;

// The live display of streaming replies. Its state is per chat and lives in
// the turn sessions; the unit reaches them through the core.
//
// A chat's live reply is redrawn at most every 500 ms. Appended prose is
// patched onto the display on the UI loop; anything structural takes a full
// parse on a background worker, spaced further apart as the reply grows so
// that a long reply does not keep a worker busy re-parsing it.
class AiAssistantStreamDisplay {
public:
    static constexpr qint64 kRefreshIntervalMs = 500;

    AiAssistantStreamDisplay(ControllerAiAssistant &controller, AiAssistantCore &core, const AiChatSelection &chats,
                             AiTurnFileBaselines &baselines);

    // Least time between two full parses of a reply of `length` characters.
    static qint64 fullParseIntervalMs(qsizetype length);
    // What is left of that time, `sinceLastFullParseMs` after the last one.
    static qint64 remainingFullParseWaitMs(qsizetype length, qint64 sinceLastFullParseMs);
    // The label only reports that something finished.
    static bool _isTurnStripMetaStatusLabel(const QString &label);

    // Per applied stream event: at once when the chat's last refresh is at
    // least 500 ms old, else one timer for the rest of that time.
    void _notifyStreamUiThrottled(const QString &chatId);
    // One refresh pass for the chat, bound to it; nothing for an empty id.
    void _refreshStreamDisplayCacheForChat(const QString &chatId);
    // The same for the bound chat, else the streaming one, else the selected.
    void _refreshStreamDisplayCache(const TurnScope &scope);
    // Arms the scope's chat's refresh timer unless one is armed already.
    void _scheduleDeferredStreamDisplayRefresh(const TurnScope &scope, qint64 delayMs);
    // Publishes the display when its fingerprint changed.
    void _commitStreamDisplayIfChanged(const TurnScope &scope, const ParsedAiChatDisplay &display);
    // Resets the scope's turn's display; a parse still running is dropped.
    void _clearStreamDisplayCache(const TurnScope &scope);
    // A busy turn with nothing to show gets a "Working…" placeholder.
    static void _ensureMinimumStreamingChrome(TurnSession &turn);
    // The earlier diffs of the file being streamed, for the next full parse.
    static AiFileDiffCache _streamFileDiffCacheForParse(const TurnSession &turn);
    // The status line of a freshly parsed display; none when the turn no
    // longer streams.
    static std::optional<QString> _statusLabelForDisplay(const AiActiveTurnSession &turn,
                                                         const ParsedAiChatDisplay &display);

    // ---- Patches of the live reply ------------------------------------------------
    // The live reply redraws at once only for the chat on screen: the bound
    // turn's chat, else the scope's.
    void _notifyStreamSurface(const TurnScope &scope);
    // The preparation line of the scope's outgoing turn, while it streams.
    void _patchOutgoingPrepDisplay(const TurnScope &scope, const QString &label);
    // The turn's status line, with the status steps of its plan.
    void _patchStreamDisplayForTurnPhase(const TurnScope &scope, const QString &phase);
    // The status steps of the live display for the turn's phase and plan
    // (with its orchestration shown, merged with the live ones).
    static QList<AiStatusStep> _orchestrationStatusSteps(const AiActiveTurnSession &turn,
                                                         const AiActivityItemList &activities,
                                                         const QList<AiStatusStep> &steps);
    // The display with the orchestration steps of the turn, when it shows them.
    static ParsedAiChatDisplay _applyOrchestrationStatusSteps(const AiActiveTurnSession &turn,
                                                              const ParsedAiChatDisplay &display);

    // ---- Before the seal ------------------------------------------------------------
    // Brings the scope's live display up to the whole streamed text before a
    // finished reply is sealed from it, when a parse made it from an earlier
    // part: on a loaded machine that parse can land after the patches of
    // later blocks and take them back out, while the parse of the last part
    // is still on its worker (dropped once the turn ends) or waits out its
    // interval. A display made from the whole text, or by patches alone, is
    // left as it is.
    QCoro::Task<void> _settleStreamDisplayForSeal(TurnScope scope);

    // ---- The visible chat after a pause -------------------------------------------
    // Re-derives the live row of the chat on screen (the selected one when
    // none is named); a chat that is not selected is left alone.
    void _catchUpVisibleStreamSurface(const std::optional<QString> &chatId = std::nullopt);
    // The window came back to the front: the visible chat's live row, and its
    // transcript when a turn ended off screen or nothing is shown, are put
    // right. Runs at most every 300 ms unless the transcript needs it.
    void _resyncVisibleChatUiAfterForeground();
    // Brings the selected chat's transcript in when nothing of it is shown.
    void _ensureVisibleChatMessagesLoaded();

    // ---- The visible turn ----------------------------------------------------------
    const std::optional<ParsedAiChatDisplay> &streamDisplay() const;
    std::optional<QString> streamingStatusLabel() const;

    // Runs the full parses; the background worker unless a test replaces it.
    std::function<QCoro::Task<AiStreamDisplayParseResult>(AiStreamDisplayParseRequest)> parse;

private:
    std::optional<QString> _targetChatId(const TurnScope &scope) const;
    void _runStreamDisplayRefresh(const TurnScope &scope);
    void _startFullParse(const TurnScope &scope, const std::shared_ptr<TurnSession> &session);
    // The full parse of the session's current text, with the markers of the
    // files it names in place of their before texts.
    AiStreamDisplayParseRequest _fullParseRequest(const TurnScope &scope, const TurnSession &session);
    // The chat's one refresh timer; it carries the chat's scope.
    void _armRefreshTimer(const TurnScope &scope, qint64 delayMs);
    void _notifyStreamSurface(const QString &chatId);
    // The phase label's status steps, the given ones when there are some.
    static QList<AiStatusStep> _statusStepsForStreamDisplay(const AiActiveTurnSession &turn,
                                                            const QList<AiStatusStep> &steps);
    // The chat's local copy onto the screen, unless the user moved on or a
    // transcript arrived meanwhile.
    QCoro::Task<void> _loadVisibleTranscriptFromLocalCopy(QString chatId, QString projectId);

    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
    const AiChatSelection &m_chats;
    AiTurnFileBaselines &m_baselines;
    // Parses finishing on a worker after the controller went see it expired.
    std::shared_ptr<bool> m_alive;
};

} // namespace orvane
