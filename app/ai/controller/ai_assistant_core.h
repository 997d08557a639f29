#pragma once

#include "app/ai/controller/ai_surface_notifier.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/sessions/turn_session.h"
#include "app/remote/chat_session_model.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>
#include <tsl/ordered_map.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AiAssistantEnvironment;
class AiChatSelection;
class AiProjectCoordinator;
class ChangeNotifier;
class CursorAgentService;
class WorkspaceGatewayClient;

// The assistant's per-chat turn state and the binding of a call chain to one
// chat: which session a turn-state access reaches, the coalesced
// notifications, the busy predicates and the document paths of chats.
//
// Work for one chat runs inside that chat's binding (`_runWithTurn`), which
// hands the body a TurnScope; every access made with that scope reaches the
// bound chat's session across all awaits, whatever the user selects
// meanwhile. Accesses with the unbound scope reach the chat named by the
// shared `_boundChatId` slot, else the selected chat, else `_defaultTurn`.
class AiAssistantCore {
public:
    using Sessions = tsl::ordered_map<QString, std::shared_ptr<TurnSession>>;

    AiAssistantCore(ChangeNotifier &listeners, const AiChatSelection &chats, const AiAssistantEnvironment &environment);
    ~AiAssistantCore();
    AiAssistantCore(const AiAssistantCore &) = delete;
    AiAssistantCore &operator=(const AiAssistantCore &) = delete;

    // ---- Turn sessions ---------------------------------------------------------
    // None for an empty chat id.
    std::shared_ptr<TurnSession> _ensureTurn(const QString &chatId);
    std::shared_ptr<TurnSession> _turnOrNull(const std::optional<QString> &chatId) const;
    // The chat's turn is over: its session leaves the table, and the shared
    // slot forgets the chat. Chains bound to it keep their own session.
    void _removeTurnSession(const QString &chatId);
    QStringList _sessionChatIds() const;

    // ---- Binding ------------------------------------------------------------------
    // Runs `body` at once, bound to the chat.
    void _runWithTurnSync(const QString &chatId, const std::function<void(const TurnScope &)> &body);

    // Runs `body` bound to the chat and completes with its value or error,
    // after the shared slot is back at what it held before (unless that
    // chat's session went meanwhile).
    template<typename T>
    QCoro::Task<T> _runWithTurn(QString chatId, std::function<QCoro::Task<T>(TurnScope)> body)
    {
        const std::optional<QString> previous = _boundChatId;
        TurnScope scope = _bindingScope(chatId);
        // The controller may be gone when the body ends: its binding went with it.
        const std::shared_ptr<const bool> alive = m_alive;
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                QCoro::Task<void> running = body(scope);
                co_await std::move(running);
            } catch (...) {
                failure = std::current_exception();
            }
            if (*alive)
                _endBinding(scope, previous);
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<T> value;
            try {
                QCoro::Task<T> running = body(scope);
                value.emplace(co_await std::move(running));
            } catch (...) {
                failure = std::current_exception();
            }
            if (*alive)
                _endBinding(scope, previous);
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*value);
        }
    }

    // ---- Which session an access reaches -------------------------------------
    std::optional<QString> _resolvedBoundChatId(const TurnScope &scope) const;
    // Inside a binding: the chat's current session, else the one the scope
    // holds (never another chat's); outside: the session of `_boundChatId`.
    std::shared_ptr<TurnSession> _boundTurn(const TurnScope &scope) const;
    std::shared_ptr<TurnSession> _selectedTurn() const;
    // Bound, else selected, else the default session; never none.
    TurnSession &_turn(const TurnScope &scope) const;
    // What the screen shows: selected, else the default session.
    TurnSession &_uiTurn() const;
    std::optional<QString> _contextUsageChatId(const TurnScope &scope) const;
    // The bound chat's record, else the selected chat's.
    std::optional<ChatSessionModel> _agentContextChat(const TurnScope &scope) const;

    // The accessors with rules of their own; the plain turn-state fields are
    // read and written on `_turn(scope)`.
    std::optional<QString> _streamingChatId(const TurnScope &scope) const;
    void _setStreamingChatId(const TurnScope &scope, const std::optional<QString> &chatId);
    std::optional<QString> _activeTurnChatId(const TurnScope &scope) const;
    void _setActiveTurnChatId(const TurnScope &scope, const std::optional<QString> &chatId);
    bool _isStreaming(const TurnScope &scope) const { return _turn(scope).record().isStreaming; }
    void _setIsStreaming(const TurnScope &scope, bool streaming);
    const std::optional<QString> &_composerError(const TurnScope &scope) const
    {
        return _turn(scope).record().composerError;
    }
    const std::optional<QString> &_composerErrorRaw(const TurnScope &scope) const
    {
        return _turn(scope).record().composerErrorRaw;
    }
    // Cleaned for the screen, and masked: a credential never reaches the
    // stored error.
    void _setComposerError(const TurnScope &scope, const std::optional<QString> &error);
    void _setComposerErrorRaw(const TurnScope &scope, const std::optional<QString> &error);
    bool _streamBillingHalted(const TurnScope &scope) const;
    void _setStreamBillingHalted(const TurnScope &scope, bool halted);
    bool _isAgentTurnActive(const TurnScope &scope) const;

    const std::optional<QString> &composerError() const { return _uiTurn().record().composerError; }
    void clearComposerError();
    const std::optional<AiTurnCriticResult> &activeTurnCriticResult() const
    {
        return _uiTurn().record().turnCriticResult;
    }
    const std::optional<AiTurnPlan> &activeTurnPlan() const { return _uiTurn().record().activeTurnPlan; }

    // ---- User-abort and seal guards ------------------------------------------
    void _markUserAbortedTurn(const QString &chatId);
    bool _isUserAbortedTurn(const QString &chatId) const;
    void _clearUserAbortedTurn(const QString &chatId);
    void _markAssistantReplySealed(const QString &chatId);
    bool _isAssistantReplySealed(const std::optional<QString> &chatId) const;
    void _clearIdleTurnBusyFlags();

    // ---- Notifications ----------------------------------------------------------
    // Any number of calls within one event give one notification, right after it.
    void _notifyUi();
    void _notifyUiImmediate();
    void _notifyUiForVisibleTurn(const QString &chatId);
    void _notifyUsageChip();

    // ---- Busy predicates ----------------------------------------------------------
    bool anyTurnBusy() const;
    bool hasPendingChatTurnWork() const;
    bool anyAgentWorkBusy() const;
    bool hasPendingChatTurnWorkForProject(const QString &projectId) const;
    bool hasPendingVisibleProjectTurnWork() const;
    bool isTurnBusy(const QString &chatId) const;
    int busyAgentCountForProject(const QString &projectId) const;
    bool isSelectedChatTurnBusy() const;
    bool isSelectedChatTurnFinishing() const;
    bool isAnyChatStreaming() const;
    bool isStreaming() const { return _uiTurn().record().isStreaming; }
    bool isStreamingInSelectedChat() const;
    bool isTurnCancelledForCloudStart() const;
    bool hasPendingToolBudgetResume() const { return false; }
    bool canMutateProjectWorkspace() const;

    // ---- Document paths ------------------------------------------------------------
    QString _projectBasePath() const;
    QString _chatsPath() const;
    // Pinned to the project its turn started in, while another one is open.
    std::optional<QString> _messagesPathForChat(const std::optional<QString> &chatId) const;
    std::optional<QString> _activeMessagesPath() const;
    QString _messagesPath() const;
    std::optional<QString> _turnMessagesPath(const TurnScope &scope) const;

    // ---- Shared helpers -------------------------------------------------------------
    std::optional<QString> _composerProjectRoot() const;
    std::optional<QString> _projectRelativePath(const QString &path) const;
    std::optional<qint64> _sealedTurnDurationMs(const TurnScope &scope) const;
    static bool _responseHasQuestions(const QString &text);
    // Lets the screen paint before the caller goes on: a zero delay, then the
    // end of the next drawn frame.
    static QCoro::Task<void> _yieldUiFrame();
    // The same for work of `owner` (alive when given, e.g. waitContext()):
    // its destruction ends both waits at once, as Clock::delay's does.
    static QCoro::Task<void> _yieldUiFrame(QPointer<const QObject> owner);
    template<typename List>
    static bool _listEqualsOrdered(const List &a, const List &b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!(a.at(i) == b.at(i)))
                return false;
        }
        return true;
    }
    static bool _stringListsEqual(const QStringList &a, const QStringList &b);
    static QList<QVariantMap> _primaryMessageDocs(const QList<QVariantMap> &docs);
    std::optional<QString> _selectedProjectTypeId() const;
    AiProjectCoordinator &_engine();

    void dispose();
    // False once the controller is disposed or destroyed: work that resumes
    // after an await reads it before it touches the controller again.
    std::shared_ptr<const bool> aliveFlag() const { return m_alive; }

    // The controller's object: timers and queued calls of the units end with it.
    QObject *timerContext() const { return &m_listeners; }
    // The owner of the units' waits (Clock::delay, _yieldUiFrame): gone once
    // the controller is disposed or destroyed, and its waits end with it.
    QObject *waitContext() const { return m_waitContext.get(); }

    // Log lines and errors of the controller: "ControllerAiAssistant.",
    // the operation, ": " and the error, credentials masked.
    static void logFailure(const QString &operation, const QString &error);

    // ---- Workspace --------------------------------------------------------------------
    // The gateway and agent service the controller's own calls (reachability,
    // the machine's queue, run probes) go through: the program's unless
    // others are given.
    void useWorkspace(WorkspaceGatewayClient &gateway, CursorAgentService &service);
    WorkspaceGatewayClient &gateway() const;
    CursorAgentService &agentService() const;

    // The sessions of the chats whose turns are under way, in the order they began.
    const Sessions &turnSessions() const { return _turnSessions; }
    // The session of no chat, reached when no chat is bound or selected; never
    // one of the table's.
    TurnSession &defaultTurn() const { return *_defaultTurn; }

    // ---- Fields ------------------------------------------------------------------------
    std::optional<QString> _boundChatId;
    QSet<QString> _userAbortedTurnChatIds;
    QSet<QString> _sealedReplyChatIds;
    bool _notifyPending = false;
    AiSurfaceNotifier streamSurface;
    AiSurfaceNotifier editorSurface;
    AiSurfaceNotifier usageChipSurface;
    std::unique_ptr<AiProjectCoordinator> _engineInstance;

    // ---- Turn sessions by chat --------------------------------------------------------
    // The chat's session, made when it has none; none for an empty chat id.
    std::shared_ptr<TurnSession> ensureTurnSession(const QString &chatId) { return _ensureTurn(chatId); }
    // The chat's session, or none while it has no turn.
    std::shared_ptr<TurnSession> turnSession(const QString &chatId) const { return _turnOrNull(chatId); }
    // The user stopped the chat's turn and it has not started again.
    bool isUserAbortedTurn(const QString &chatId) const { return _isUserAbortedTurn(chatId); }

private:
    TurnScope _bindingScope(const QString &chatId);
    void _endBinding(const TurnScope &scope, const std::optional<QString> &previous);
    bool _sessionBelongsToProject(const TurnSession &session, const QString &projectId) const;
    TurnSession *_target(const TurnScope &scope) const;

    Sessions _turnSessions;
    std::shared_ptr<TurnSession> _defaultTurn;
    ChangeNotifier &m_listeners;
    const AiChatSelection &m_chats;
    const AiAssistantEnvironment &m_environment;
    WorkspaceGatewayClient *m_gateway = nullptr;
    CursorAgentService *m_agentService = nullptr;
    // Queued notifications check it: the controller may be disposed first.
    std::shared_ptr<bool> m_alive;
    // Not the controller's own object: its listeners are disconnected on
    // dispose, and the waits would not hear of its end.
    std::unique_ptr<QObject> m_waitContext = std::make_unique<QObject>();
};

} // namespace orvane
