/*
 * Routes turn state to one session per chat. A binding creates the chat's session and sets a
 * shared slot, and its end restores that slot; readers and setters resolve a scope through the
 * same few lookups and differ mainly in their fallback. Busy checks, message paths and composer
 * errors build on that session table, and listeners are told either at once or through one queued
 * call. A shared flag, cleared by dispose() and the destructor, tells queued callbacks and resumed
 * coroutines that the object must not be touched any more.
 */
#include "app/ai/controller/ai_assistant_core.h"

#include "app/ai/composer/ai_parked_project_session.h"
#include "app/ai/composer/ai_project_coordinator.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_chat_selection.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_user_facing_brand_policy.h"
#include "app/core/after_frame.h"
#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/core/context_bound_resume.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/platform/app_constant.h"
#include "app/remote/message_firestore_overflow_helper.h"
#include "app/workspace/cursor_agent_service.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QMetaObject>

#include <coroutine>

namespace orvane {
namespace {

// Any one of the three signs is enough, so a turn whose stream has ended still counts as running
// while its completer is set. isSelectedChatTurnFinishing() depends on that gap.
bool coreSessionIsRunning(const TurnSession &session)
{
    return session.record().isStreaming || session.record().isActiveTurn
        || session.record().agentTurnCompleter != nullptr;
}

// Folds an empty id into no id, so that a plain presence test is enough for callers.
std::optional<QString> coreNonEmpty(const std::optional<QString> &id)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

// Resumes the awaiting coroutine once the next frame has been drawn.
struct CoreNextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        // No owner is passed, unlike in the awaiter below, so a coroutine that waits here must
        // itself make sure that what it uses afterwards is still alive.
        AfterFrame::scheduleNextFrame(nullptr, [waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept {}
};

// The same for a wait of the owner's, ended by the owner's destruction at
// the latest.
struct CoreOwnedNextFrameAwaiter {
    QPointer<const QObject> owner;
    // An owner that is already gone completes the wait at once, so await_suspend() runs only with
    // a live pointer.
    bool await_ready() const noexcept { return !owner; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        // Set up before the frame is scheduled and shared with the callback, so that it outlives
        // this call. The coroutine is resumed through it and not through the raw handle, because
        // the owner's end may come before the frame.
        const std::shared_ptr<ContextBoundResume> bound = ContextBoundResume::start(waiter, owner.data());
        AfterFrame::scheduleNextFrame(owner.data(), [bound] { bound->resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

// The three arguments are kept as references and must outlive this object. The default session is
// made here with an empty chat id, which lets _turn() and _uiTurn() return a reference in every
// case.
AiAssistantCore::AiAssistantCore(ChangeNotifier &listeners, const AiChatSelection &chats,
                                 const AiAssistantEnvironment &environment)
    : _defaultTurn(std::make_shared<TurnSession>(QString())),
      m_listeners(listeners),
      m_chats(chats),
      m_environment(environment),
      m_alive(std::make_shared<bool>(true))
{
}

void AiAssistantCore::useWorkspace(WorkspaceGatewayClient &gateway, CursorAgentService &service)
{
    // Only the addresses are stored, so the caller keeps ownership and both objects must live as
    // long as they are used through here.
    m_gateway = &gateway;
    m_agentService = &service;
}

WorkspaceGatewayClient &AiAssistantCore::gateway() const
{
    // Chosen anew on each call: useWorkspace() affects later calls, while a reference obtained
    // earlier still names the former client.
    return m_gateway ? *m_gateway : WorkspaceGatewayClient::instance();
}

CursorAgentService &AiAssistantCore::agentService() const
{
    return m_agentService ? *m_agentService : CursorAgentService::instance();
}

// The body runs before any member is destroyed. Callbacks and coroutines hold their own share of
// the flag, so they can still read it once this object is gone.
AiAssistantCore::~AiAssistantCore() { *m_alive = false; }

// ---- Turn sessions -------------------------------------------------------------

std::shared_ptr<TurnSession> AiAssistantCore::_ensureTurn(const QString &chatId)
{
    // Without this check an empty id would become a table entry and turn up in the scans over all
    // sessions.
    if (chatId.isEmpty())
        return nullptr;
    auto it = _turnSessions.find(chatId);
    if (it != _turnSessions.end())
        return it->second;
    auto session = std::make_shared<TurnSession>(chatId);
    // The table keeps insertion order, so a scan that stops at its first match prefers the session
    // created earliest.
    _turnSessions.insert({chatId, session});
    return session;
}

std::shared_ptr<TurnSession> AiAssistantCore::_turnOrNull(const std::optional<QString> &chatId) const
{
    if (!chatId || chatId->isEmpty())
        return nullptr;
    auto it = _turnSessions.find(*chatId);
    return it == _turnSessions.end() ? nullptr : it->second;
}

void AiAssistantCore::_removeTurnSession(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    // The id is read again after the erase, so the argument must not be a reference to the table's
    // own key.
    _turnSessions.erase(chatId);
    if (_boundChatId == chatId)
        _boundChatId.reset();
}

QStringList AiAssistantCore::_sessionChatIds() const
{
    QStringList ids;
    ids.reserve(qsizetype(_turnSessions.size()));
    for (const auto &entry : _turnSessions)
        ids.append(entry.first);
    return ids;
}

// ---- Binding --------------------------------------------------------------------

TurnScope AiAssistantCore::_bindingScope(const QString &chatId)
{
    std::shared_ptr<TurnSession> session = _ensureTurn(chatId);
    // An empty id leaves the shared slot untouched, and _endBinding() skips the restore to match.
    if (!session)
        return TurnScope::unbound();
    _boundChatId = chatId;
    return TurnScope{chatId, std::move(session)};
}

void AiAssistantCore::_endBinding(const TurnScope &scope, const std::optional<QString> &previous)
{
    // An empty chat id binds nothing, so there is nothing to give back.
    if (!scope.isBound())
        return;
    // Nested bindings unwind here: if the body of chat A binds chat B, the slot returns to A when
    // B's body ends. The ids are collected now, not at the start, because A's session may have
    // been removed in between.
    _boundChatId = AiTurnBinding::restoreBoundTurnId(_sessionChatIds(), previous);
}

void AiAssistantCore::_runWithTurnSync(const QString &chatId, const std::function<void(const TurnScope &)> &body)
{
    // Must be read before _bindingScope() overwrites the slot; read later, it would name this chat
    // and the outer binding would be lost.
    const std::optional<QString> previous = _boundChatId;
    const TurnScope scope = _bindingScope(chatId);
    try {
        body(scope);
    } catch (...) {
        // An exception restores the slot too, or later unbound accesses would keep reaching this
        // chat.
        _endBinding(scope, previous);
        throw;
    }
    _endBinding(scope, previous);
}

// ---- Which session an access reaches ---------------------------------------------

std::optional<QString> AiAssistantCore::_resolvedBoundChatId(const TurnScope &scope) const
{
    return AiTurnBinding::resolveBoundChatId(scope, _boundChatId);
}

std::shared_ptr<TurnSession> AiAssistantCore::_boundTurn(const TurnScope &scope) const
{
    if (scope.isBound()) {
        // A newer session of the same chat wins; with none left the chain
        // keeps writing into its own, never into the selected chat's.
        std::shared_ptr<TurnSession> current = _turnOrNull(scope.chatId);
        return current ? current : scope.session;
    }
    // None is a valid answer here, and each caller picks its own fallback.
    return _turnOrNull(_boundChatId);
}

std::shared_ptr<TurnSession> AiAssistantCore::_selectedTurn() const
{
    return _turnOrNull(m_chats.selectedChatId());
}

// The reference does not own the session, and the local shared pointer ends with the call. Do not
// keep it across an await in which the chat's session may be removed, unless a scope holds that
// same session.
TurnSession &AiAssistantCore::_turn(const TurnScope &scope) const
{
    if (std::shared_ptr<TurnSession> bound = _boundTurn(scope))
        return *bound;
    if (std::shared_ptr<TurnSession> selected = _selectedTurn())
        return *selected;
    return *_defaultTurn;
}

// Looks at neither a scope nor the shared slot, so work bound to a background chat does not change
// what the screen getters report.
TurnSession &AiAssistantCore::_uiTurn() const
{
    if (std::shared_ptr<TurnSession> selected = _selectedTurn())
        return *selected;
    return *_defaultTurn;
}

std::optional<ChatSessionModel> AiAssistantCore::_agentContextChat(const TurnScope &scope) const
{
    const std::optional<QString> bound = coreNonEmpty(_resolvedBoundChatId(scope));
    const std::optional<QString> selected = m_chats.selectedChatId();
    std::optional<ChatSessionModel> selectedChat;
    for (const ChatSessionModel &chat : m_chats.chats()) {
        if (bound && chat.uid == *bound)
            return chat;
        // Only remembered, since the bound chat may come later in the list: with chats A and B, A
        // selected and B bound, A is stored here and B is returned.
        if (!selectedChat && selected && chat.uid == *selected)
            selectedChat = chat;
    }
    // Also reached when the bound chat has no record in the list; the caller then gets the
    // selected chat's record, or none.
    return selectedChat;
}

std::optional<QString> AiAssistantCore::_contextUsageChatId(const TurnScope &scope) const
{
    // A bound id is enough here; unlike in _agentContextChat(), it is returned without checking
    // that the list has a record for it.
    if (std::optional<QString> bound = coreNonEmpty(_resolvedBoundChatId(scope)))
        return bound;
    return m_chats.selectedChatId();
}

// Setters use this instead of _turn() so that they can tell "no chat session" from a real one and
// decide for themselves about the default session. The pointer is not an owner and is meant for
// immediate use.
TurnSession *AiAssistantCore::_target(const TurnScope &scope) const
{
    if (std::shared_ptr<TurnSession> bound = _boundTurn(scope))
        return bound.get();
    return _selectedTurn().get();
}

std::optional<QString> AiAssistantCore::_streamingChatId(const TurnScope &scope) const
{
    const std::shared_ptr<TurnSession> bound = _boundTurn(scope);
    // The bound chat is named only while it streams itself. Otherwise the scan below may name a
    // different chat, the first streaming one in table order.
    if (bound && bound->record().isStreaming)
        return bound->record().chatId;
    for (const auto &entry : _turnSessions) {
        if (entry.second->record().isStreaming)
            return entry.first;
    }
    return std::nullopt;
}

void AiAssistantCore::_setStreamingChatId(const TurnScope &scope, const std::optional<QString> &chatId)
{
    if (chatId && !chatId->isEmpty()) {
        // The id is not empty, so _ensureTurn() returns a session and creates it if needed. Other
        // chats keep their flags, which allows several streams at the same time.
        _ensureTurn(*chatId)->setStreaming(true);
        return;
    }
    if (TurnSession *target = _target(scope))
        target->setStreaming(false);
    // Cleared as well because the screen getters fall back to the default session; a flag left
    // there would read as streaming with no chat selected.
    _defaultTurn->setStreaming(false);
}

std::optional<QString> AiAssistantCore::_activeTurnChatId(const TurnScope &scope) const
{
    const std::shared_ptr<TurnSession> bound = _boundTurn(scope);
    if (bound && bound->record().isActiveTurn)
        return bound->record().chatId;
    for (const auto &entry : _turnSessions) {
        if (entry.second->record().isActiveTurn)
            return entry.first;
    }
    // With no active flag found, a bound chat that has a session is still reported, so a result
    // here does not prove that a turn is active.
    const std::optional<QString> resolved = _resolvedBoundChatId(scope);
    if (_turnOrNull(resolved))
        return resolved;
    return std::nullopt;
}

void AiAssistantCore::_setActiveTurnChatId(const TurnScope &scope, const std::optional<QString> &chatId)
{
    if (chatId && !chatId->isEmpty()) {
        // Afterwards at most one session in the table has the flag, unlike with streaming. No
        // session is created: an id that has none clears all the others and sets nothing.
        for (const auto &entry : _turnSessions)
            entry.second->setActiveTurn(entry.first == *chatId);
        _defaultTurn->setActiveTurn(false);
        return;
    }
    // Does not fall back to the selected chat, whose active turn may belong to other work.
    if (std::shared_ptr<TurnSession> bound = _boundTurn(scope))
        bound->setActiveTurn(false);
    _defaultTurn->setActiveTurn(false);
}

void AiAssistantCore::_setIsStreaming(const TurnScope &scope, bool streaming)
{
    TurnSession *target = _target(scope);
    if (streaming) {
        // With neither a bound nor a selected session the start is dropped, and the default
        // session is not marked in its place.
        if (target)
            target->setStreaming(true);
        return;
    }
    if (target)
        target->setStreaming(false);
    _defaultTurn->setStreaming(false);
}

void AiAssistantCore::_setComposerError(const TurnScope &scope, const std::optional<QString> &error)
{
    std::optional<QString> cleaned;
    if (error)
        cleaned = SecretRedaction::redact(AiUserFacingBrandPolicy::sanitizeUiCopy(*error));
    if (TurnSession *target = _target(scope)) {
        target->showComposerError(cleaned);
        return;
    }
    // Without a chat an error has nowhere to show; only a clear goes through.
    if (!cleaned || cleaned->isEmpty())
        _defaultTurn->showComposerError(cleaned);
}

// Follows the same routing as _setComposerError() but skips the wording clean-up; the raw text is
// still masked before it is stored.
void AiAssistantCore::_setComposerErrorRaw(const TurnScope &scope, const std::optional<QString> &error)
{
    std::optional<QString> masked;
    if (error)
        masked = SecretRedaction::redact(*error);
    if (TurnSession *target = _target(scope)) {
        target->showComposerErrorRaw(masked);
        return;
    }
    if (!masked || masked->isEmpty())
        _defaultTurn->showComposerErrorRaw(masked);
}

bool AiAssistantCore::_streamBillingHalted(const TurnScope &scope) const
{
    const TurnSession *target = _target(scope);
    // Without a session the answer is false, and the setter below drops its value in the same
    // case, so the default session plays no part in this flag.
    return target && target->record().streamBillingHalted;
}

void AiAssistantCore::_setStreamBillingHalted(const TurnScope &scope, bool halted)
{
    if (TurnSession *target = _target(scope))
        target->setStreamBillingHalted(halted);
}

bool AiAssistantCore::_isAgentTurnActive(const TurnScope &scope) const
{
    const TurnSession &turn = _turn(scope);
    // Streaming alone does not count here, unlike in coreSessionIsRunning().
    return turn.record().agentTurnCompleter != nullptr || turn.record().isActiveTurn;
}

void AiAssistantCore::clearComposerError()
{
    // The selected chat comes before the bound one, the reverse of _turn(), because
    // composerError() shows the selected chat's error.
    std::shared_ptr<TurnSession> session = _selectedTurn();
    if (!session)
        session = _turnOrNull(_boundChatId);
    if (!session)
        session = _defaultTurn;
    // Returning early spares the listeners a notification when neither form of the error is set.
    if (!session->record().composerError && !session->record().composerErrorRaw)
        return;
    session->clearComposerError();
    _notifyUiImmediate();
}

// ---- User-abort and seal guards ----------------------------------------------------

void AiAssistantCore::_markUserAbortedTurn(const QString &chatId)
{
    if (!chatId.isEmpty())
        _userAbortedTurnChatIds.insert(chatId);
}

bool AiAssistantCore::_isUserAbortedTurn(const QString &chatId) const
{
    return !chatId.isEmpty() && _userAbortedTurnChatIds.contains(chatId);
}

void AiAssistantCore::_clearUserAbortedTurn(const QString &chatId)
{
    if (!chatId.isEmpty())
        _userAbortedTurnChatIds.remove(chatId);
}

void AiAssistantCore::_markAssistantReplySealed(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    // The id is kept apart from the session, so the chat still reads as sealed after
    // _removeTurnSession() has dropped its session.
    _sealedReplyChatIds.insert(chatId);
    if (std::shared_ptr<TurnSession> session = _turnOrNull(chatId))
        session->markReplySealed();
}

bool AiAssistantCore::_isAssistantReplySealed(const std::optional<QString> &chatId) const
{
    if (!chatId || chatId->isEmpty())
        return false;
    if (_sealedReplyChatIds.contains(*chatId))
        return true;
    // Either mark is enough, so lifting a seal takes both removing the id from the set and
    // resetting the session's own flag.
    const std::shared_ptr<TurnSession> session = _turnOrNull(chatId);
    return session && session->record().replySealed;
}

void AiAssistantCore::_clearIdleTurnBusyFlags()
{
    // Only the session of no chat is reset; flags of chats in the table stay as they are.
    _defaultTurn->setStreaming(false);
    _defaultTurn->setActiveTurn(false);
}

// ---- Notifications -----------------------------------------------------------------------

void AiAssistantCore::_notifyUi()
{
    // The first call queues the callback and the next ones return here, so five calls before it
    // runs lead to one queued notification.
    if (_notifyPending)
        return;
    _notifyPending = true;
    QMetaObject::invokeMethod(
        &m_listeners,
        [this, alive = m_alive] {
            // The call is queued on the listeners object, which may outlive this one, so the flag
            // has to be read before any member is touched.
            if (!*alive)
                return;
            // Reset before the listeners run, so that a listener calling _notifyUi() gets a new
            // round instead of being ignored.
            _notifyPending = false;
            m_listeners.notifyListeners();
        },
        Qt::QueuedConnection);
}

void AiAssistantCore::_notifyUiImmediate()
{
    // Dropped first for the same reason as in the queued callback. A callback that is already
    // queued is not cancelled and notifies once more.
    _notifyPending = false;
    m_listeners.notifyListeners();
}

void AiAssistantCore::_notifyUiForVisibleTurn(const QString &chatId)
{
    if (AiTurnBinding::shouldNotifyStreamSurface(m_chats.selectedChatId(), chatId))
        _notifyUiImmediate();
    else
        _notifyUi();
}

void AiAssistantCore::_notifyUsageChip() { usageChipSurface.notifyListeners(); }

// ---- Busy predicates -----------------------------------------------------------------------

bool AiAssistantCore::anyTurnBusy() const
{
    // Only the table is scanned, so flags on the default session do not make the assistant busy.
    for (const auto &entry : _turnSessions) {
        if (entry.second->record().isBusy())
            return true;
    }
    return false;
}

bool AiAssistantCore::hasPendingChatTurnWork() const
{
    return anyTurnBusy() || m_chats.hasQueuedPromptsAnywhere();
}

bool AiAssistantCore::anyAgentWorkBusy() const
{
    if (m_chats.hasQueuedPromptsAnywhere())
        return true;
    for (const auto &entry : _turnSessions) {
        if (coreSessionIsRunning(*entry.second))
            return true;
    }
    return false;
}

bool AiAssistantCore::_sessionBelongsToProject(const TurnSession &session, const QString &projectId) const
{
    return AiParkedProjectSessionHelper::turnBelongsToProject(m_chats.foregroundProjectId(), projectId,
                                                              session.record().projectId);
}

bool AiAssistantCore::hasPendingChatTurnWorkForProject(const QString &projectId) const
{
    const QString id = projectId.trimmed();
    // A blank id widens the question to all projects, whereas busyAgentCountForProject() answers
    // zero for it.
    if (id.isEmpty())
        return hasPendingChatTurnWork();
    for (const auto &entry : _turnSessions) {
        if (!_sessionBelongsToProject(*entry.second, id))
            continue;
        if (entry.second->record().isBusy() || m_chats.queuedPromptCountForChat(entry.first) > 0)
            return true;
    }
    // The loop above cannot see prompts queued for chats that have no session; for the foreground
    // project the chat list closes that gap.
    if (m_chats.foregroundProjectId() == id) {
        for (const ChatSessionModel &chat : m_chats.chats()) {
            if (m_chats.queuedPromptCountForChat(chat.uid) > 0)
                return true;
        }
    }
    return false;
}

bool AiAssistantCore::hasPendingVisibleProjectTurnWork() const
{
    QString id;
    // A foreground project that is set but blank does not fall through to the open project; the
    // empty id then leads to the check across all projects.
    if (const std::optional<QString> foreground = m_chats.foregroundProjectId())
        id = foreground->trimmed();
    else
        id = m_environment.openProjectId().value_or(QString());
    return id.isEmpty() ? hasPendingChatTurnWork() : hasPendingChatTurnWorkForProject(id);
}

bool AiAssistantCore::isTurnBusy(const QString &chatId) const
{
    if (chatId.isEmpty())
        return false;
    const std::shared_ptr<TurnSession> session = _turnOrNull(chatId);
    // A queued prompt is enough by itself, so a chat can be busy before it has a session.
    return (session && session->record().isBusy()) || m_chats.queuedPromptCountForChat(chatId) > 0;
}

int AiAssistantCore::busyAgentCountForProject(const QString &projectId) const
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        return 0;
    int count = 0;
    for (const auto &entry : _turnSessions) {
        // Queued prompts are not counted, so the result can be zero while
        // hasPendingChatTurnWorkForProject() returns true for the same project.
        if (entry.second->record().isBusy() && _sessionBelongsToProject(*entry.second, id))
            ++count;
    }
    return count;
}

bool AiAssistantCore::isSelectedChatTurnBusy() const
{
    const std::shared_ptr<TurnSession> selected = _selectedTurn();
    return selected && coreSessionIsRunning(*selected);
}

bool AiAssistantCore::isSelectedChatTurnFinishing() const
{
    // The first test already requires a selected session, so _uiTurn() reads that same session and
    // not the default one. True from the end of the stream until the active flag and the completer
    // are cleared.
    return isSelectedChatTurnBusy() && !_uiTurn().record().isStreaming;
}

bool AiAssistantCore::isAnyChatStreaming() const
{
    for (const auto &entry : _turnSessions) {
        if (entry.second->record().isStreaming)
            return true;
    }
    return false;
}

bool AiAssistantCore::isStreamingInSelectedChat() const
{
    // _uiTurn() may have fallen back to the default session, so a selected chat has to be checked
    // separately.
    return _uiTurn().record().isStreaming && coreNonEmpty(m_chats.selectedChatId());
}

bool AiAssistantCore::isTurnCancelledForCloudStart() const
{
    const std::optional<QString> selected = coreNonEmpty(m_chats.selectedChatId());
    return selected && _userAbortedTurnChatIds.contains(*selected);
}

bool AiAssistantCore::canMutateProjectWorkspace() const
{
    if (!m_environment.openProjectId() || m_environment.signedInUserId().isEmpty())
        return false;
    const AiIdePort &ide = m_environment.ide();
    const std::optional<QString> member = ide.editorLockMemberId();
    if (!member || member->isEmpty())
        return false;
    // A support session passes whatever its role, so this must come before the role check. It
    // still needs an open project, a signed-in user and a lock member.
    if (ide.editorLockIsSupportSession())
        return true;
    const ProjectRole role = ide.editorLockRole();
    return role == ProjectRole::edit || role == ProjectRole::owner;
}

// ---- Document paths -------------------------------------------------------------------------

QString AiAssistantCore::_projectBasePath() const
{
    const std::optional<QString> project = m_environment.openProjectId();
    if (!project)
        return QString();
    return AppConstant::projectDocumentPath(*project);
}

QString AiAssistantCore::_chatsPath() const
{
    const QString base = _projectBasePath();
    if (base.isEmpty())
        return QString();
    return base + QLatin1Char('/') + AppConstant::chatsSubcollection;
}

std::optional<QString> AiAssistantCore::_messagesPathForChat(const std::optional<QString> &chatId) const
{
    if (!chatId || chatId->isEmpty())
        return std::nullopt;
    QString pinned;
    if (const std::shared_ptr<TurnSession> session = _turnOrNull(chatId); session && session->record().projectId)
        pinned = session->record().projectId->trimmed();
    const QString open = m_environment.openProjectId().value_or(QString());
    // With p1 pinned and p2 open the path stays under p1, so a turn keeps its place when the user
    // switches projects. With no pin, or with p1 open, the path is built from the open project.
    if (!pinned.isEmpty() && pinned != open)
        return AppConstant::chatMessagesPath(pinned, *chatId);
    const QString chats = _chatsPath();
    if (chats.isEmpty())
        return std::nullopt;
    return chats + QLatin1Char('/') + *chatId + QLatin1Char('/') + AppConstant::chatMessagesSubcollection;
}

std::optional<QString> AiAssistantCore::_activeMessagesPath() const
{
    return _messagesPathForChat(m_chats.selectedChatId());
}

QString AiAssistantCore::_messagesPath() const { return _activeMessagesPath().value_or(QString()); }

std::optional<QString> AiAssistantCore::_turnMessagesPath(const TurnScope &scope) const
{
    // The streaming chat goes first even when another one is selected; the selected chat is used
    // only if that gives no path.
    if (std::optional<QString> streaming = _messagesPathForChat(_streamingChatId(scope)))
        return streaming;
    return _messagesPathForChat(m_chats.selectedChatId());
}

// ---- Shared helpers --------------------------------------------------------------------------

std::optional<QString> AiAssistantCore::_composerProjectRoot() const { return m_environment.ide().projectRoot(); }

// Root C:/app and path C:\app\src\a.cpp give src/a.cpp. An empty string means the root itself,
// while no result means a path outside the root or no root at all, so callers must tell the two
// apart.
std::optional<QString> AiAssistantCore::_projectRelativePath(const QString &path) const
{
    const std::optional<QString> configured = _composerProjectRoot();
    if (!configured)
        return std::nullopt;
    QString root = configured->trimmed();
    if (root.isEmpty())
        return std::nullopt;
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString normalized = path;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The closing slash makes the match end at a folder boundary: root /work/app must not claim
    // /work/application/x.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    // Without trailing slashes, so that a root given as /work/app/ also equals the path /work/app.
    QString bare = root;
    while (bare.endsWith(QLatin1Char('/')))
        bare.chop(1);
    if (normalized == root || normalized == bare)
        return QString();
    // A plain text comparison: letter case counts and ".." parts are not resolved, so the path
    // should be written in the same form as the root.
    if (normalized.startsWith(prefix))
        return normalized.mid(prefix.size());
    return std::nullopt;
}

std::optional<qint64> AiAssistantCore::_sealedTurnDurationMs(const TurnScope &scope) const
{
    const std::optional<qint64> startedAt = _turn(scope).record().streamStartedAt;
    if (!startedAt)
        return std::nullopt;
    const qint64 elapsed = Clock::instance().nowMs() - *startedAt;
    // A start at 5000 read at 5000 gives 0, and a clock set back gives less; both are reported as
    // no duration.
    if (elapsed <= 0)
        return std::nullopt;
    return elapsed;
}

bool AiAssistantCore::_responseHasQuestions(const QString &text)
{
    return !AiChatDisplayHelper::questionsForUi(text).isEmpty();
}

QCoro::Task<void> AiAssistantCore::_yieldUiFrame()
{
    co_await Clock::delay(0);
    CoreNextFrameAwaiter nextFrame;
    co_await nextFrame;
}

QCoro::Task<void> AiAssistantCore::_yieldUiFrame(QPointer<const QObject> owner)
{
    QCoro::Task<void> zero = Clock::delay(0, owner);
    co_await std::move(zero);
    // If the owner went during the first wait, its pointer is null by now and this wait completes
    // at once.
    CoreOwnedNextFrameAwaiter nextFrame{owner};
    co_await nextFrame;
}

bool AiAssistantCore::_stringListsEqual(const QStringList &a, const QStringList &b)
{
    if (&a == &b)
        return true;
    return _listEqualsOrdered(a, b);
}

QList<QVariantMap> AiAssistantCore::_primaryMessageDocs(const QList<QVariantMap> &docs)
{
    QList<QVariantMap> primary;
    primary.reserve(docs.size());
    for (const QVariantMap &doc : docs) {
        // Documents that the helper marks as overflow parts are left out, and the others keep
        // their order.
        if (!MessageFirestoreOverflowHelper::isOverflowPartMap(doc))
            primary.append(doc);
    }
    return primary;
}

std::optional<QString> AiAssistantCore::_selectedProjectTypeId() const { return m_environment.openProjectTypeId(); }

AiProjectCoordinator &AiAssistantCore::_engine()
{
    if (!_engineInstance) {
        // The callback tests the flag before it calls a member, so after dispose() or destruction
        // it answers false without using this object.
        _engineInstance = std::make_unique<AiProjectCoordinator>(
            [this, alive = m_alive] { return *alive && hasPendingVisibleProjectTurnWork(); });
    }
    return *_engineInstance;
}

void AiAssistantCore::dispose()
{
    // Timers are stopped before the table is cleared, because a scope may keep a session alive
    // after its entry is gone.
    for (const auto &entry : _turnSessions)
        entry.second->cancelTimers();
    _turnSessions.clear();
    _boundChatId.reset();
    streamSurface.dispose();
    editorSurface.dispose();
    usageChipSurface.dispose();
    *m_alive = false;
    // The waits resume here and, finding the flag down, end.
    m_waitContext.reset();
}

void AiAssistantCore::logFailure(const QString &operation, const QString &error)
{
    // Only the error is masked; the operation is logged as given and must not carry a credential.
    log(QStringLiteral("ControllerAiAssistant.") + operation + QStringLiteral(": ") + SecretRedaction::redact(error));
}

} // namespace orvane
