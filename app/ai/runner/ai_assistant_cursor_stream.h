#pragma once

#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/ai_stream_handler.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/model/ai_context_working_memory.h"
#include "app/ai/model/ai_cursor_usage.h"
#include "app/ai/model/ai_project_records.h"
#include "app/ai/model/ai_skill_records.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/ai/runner/ai_runner_owner.h"
#include "app/core/clock.h"
#include "app/firebase/connect/firebase_login_bridge_services.h"
#include "app/firebase/integrations/integration_binding_model.h"
#include "app/remote/message_model.h"
#include "app/workspace/ai_cursor_durable_checkpoint.h"
#include "app/workspace/cursor_agent_service.h"
#include "app/workspace/cursor_event_stream.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QString>

#include <memory>
#include <optional>

namespace orvane {

class AiActiveTurnSession;
class AiAssistantAgentBranch;
class AiAssistantLiveReplyCheckpoints;
class AiAssistantStackInfrastructure;
class AiAssistantTurnFiles;
class AiAssistantTurnStartDisplay;
class AiAssistantBilling;
class AiAssistantChat;
class AiAssistantPromptQueue;
class AiAssistantSkills;
class AiAssistantCore;
class AiAssistantDelivery;
class AiAssistantEnvironment;
class AiAssistantStreamDisplay;
class AiAssistantToolsCore;
class AiAssistantComposer;
class AiAssistantEditedFiles;
class AiAssistantProjectFiles;
class AiAssistantQuestions;
class AiAssistantSend;
class AiAssistantTranscript;
class AiAssistantTurnStop;
class AiCursorRunLeg;
class AiTurnBillingSettlement;
class AiTurnContextPreparation;
class AiTurnFileBaselines;

// The agent turn runner: opens the billed turn, starts the run on the
// workspace gateway, folds its events into the chat's turn session and, at
// the end, seals the reply into the chat's transcript, settles the billing
// and completes the turn. All of it runs bound to the chat the turn was
// started for, whatever the user selects meanwhile.
class AiAssistantCursorStream final : public AiTurnRunner {
public:
    AiAssistantCursorStream(ControllerAiAssistant &controller, CursorAgentService &service);
    ~AiAssistantCursorStream() override;

    QCoro::Task<void> startAgentStream(QString chatId, QList<AiChatContent> contents, QList<CursorSendImage> images,
                                       QString projectId) override;
    QCoro::Task<void> cancelActiveCursorRun(QString chatId) override;
    QCoro::Task<bool> followLiveCloudRun(QString chatId, QString projectId, QString runId,
                                         std::optional<QString> userMessageId) override;
    QCoro::Task<void> flushInFlightTranscriptsForExit() override;
    AiTurnRunnerUnits units() override;

    // ---- The runner's units ----------------------------------------------------------------
    // The chats' agent branches and the editor's reloads that follow them.
    AiAssistantAgentBranch &branches();
    AiAssistantStackInfrastructure &stackInfrastructure() { return *m_infrastructure; }
    AiAssistantTurnFiles &turnFiles() { return *m_files; }
    AiAssistantLiveReplyCheckpoints &checkpoints() { return *m_checkpoints; }
    AiAssistantTurnStartDisplay &startDisplay() { return *m_startDisplay; }

    // Keeps what a stopped turn streamed as the chat's finished reply, on
    // this machine and, once, in the chat's documents. False when there is
    // nothing to keep: no text or project, a delivery error, or a reply the
    // turn already sealed.
    bool _sealInFlightStreamForUserInterrupt(const QString &chatId, const std::optional<ParsedAiChatDisplay> &display,
                                             const QString &projectId, const QString &streamText);
    // The parse's form of a path-to-text map.
    static QList<std::pair<QString, QString>> _fileContentsOf(const QMap<QString, QString> &files);
    // Follows a detached chat's run again from its checkpoint, started
    // without waiting. Attempts of one chat are at least 5 s apart: one
    // that comes sooner arms a single timer for the 5-second mark.
    void _reattachDetachedCloudRunIfStillOpen(const QString &chatId, const QString &projectId);
    // When each chat last tried to re-attach, and its timer for the next try.
    QHash<QString, qint64> _lastReattachAttemptAt;
    QHash<QString, TimerHandle> _reattachRetryTimers;
    static constexpr qint64 kReattachSpacingMs = 5000;

    // Resets the turn's billing, opens the billed turn and, when that
    // allows it, runs the agent on the gateway until the run ends, then
    // finishes the turn with its reply or its failure.
    QCoro::Task<void> _startCursorAgentStream(TurnScope scope, QList<AiChatContent> contents,
                                                                QList<CursorSendImage> images, QString projectId);
    // The start once its guard against a run that never attaches is armed:
    // the plan, the skills, the task message and the run, then its end.
    // What it throws the start turns into the turn's failure.
    QCoro::Task<void> _prepareAndRunCursorTurn(TurnScope scope, QList<AiChatContent> contents,
                                               QList<CursorSendImage> images, QString projectId, QString projectRoot);
    // Logs what a step of the started turn threw, with where, and fails the
    // turn with its text.
    QCoro::Task<void> _failStartedTurnOnError(TurnScope scope, QString error, QString projectId);
    // One leg of the scope's run: starts it (`newSend`) or resumes its
    // events, applies them paced to the drawn frames and ends done, failed
    // (the composer error says why) or detached. The prompt's vision images
    // go with a new run.
    QCoro::Task<void> _runCursorAgentSend(TurnScope scope, bool newSend, QString taskMessage, QString modelId,
                                          QString projectId, QString workingDirectory,
                                          std::optional<AiCursorTurnModelParams> turnModelParams,
                                          QList<CursorSendImage> images = {});
    // ---- Follow-up leg -------------------------------------------------------------------
    // An editing turn that stopped before changing the project, or changed
    // it and ended with a weak summary, gets one more leg on the same reply:
    // at most one per turn, never in Ask or Plan. True when the turn was
    // ended here (the user stopped it, or that leg's transport failed).
    QCoro::Task<bool> _runDeliveryContinuationsIfNeeded(TurnScope scope, QList<AiChatContent> contents,
                                                        QString modelId, QString projectId, QString projectRoot);
    // What the follow-up leg says, or none when the turn needs no such leg.
    std::optional<QString> _deliveryContinuationMessage(const TurnScope &scope, const QList<AiChatContent> &contents);
    AiAgentMode _effectiveModeForTurn(const TurnScope &scope) const;
    // ---- Finish ------------------------------------------------------------------------
    // Seals `text` as the turn's reply, settles the user message and the
    // billing, completes the turn and starts the chat's next queued prompt.
    // A second finish of the same turn does nothing. The closing steps run
    // whatever failed before them; an error the finish could not map onto
    // the chat is thrown after them.
    QCoro::Task<void> _finishAgentStream(TurnScope scope, QString projectId, QString text,
                                         bool markTurnSucceeded = true);
    // Ends the scope's turn as failed with `text` on the composer: the user
    // message fails, the queue waits, the work done is billed.
    QCoro::Task<void> _finishCursorTurnAfterFailure(TurnScope scope, QString text, QString projectId);
    // The reply with the run's closing summary; what that adds is appended
    // to the leg as well.
    QString _responseWithModelClose(const TurnScope &scope, const std::optional<QString> &closeText,
                                    const QString &reply);
    QString _foldCursorCloseIntoLeg(const TurnScope &scope);
    // The live display as a finished reply shows it: thinking closed, file
    // changes counted and de-duplicated, nothing streaming.
    static ParsedAiChatDisplay _sealedDisplayFromLiveStream(const ParsedAiChatDisplay &display);
    // The sealed live display, completed from the stored text when the
    // live one has no summary of its own.
    ParsedAiChatDisplay _finishedRowDisplayFromLiveStream(const QString &messageId, const ParsedAiChatDisplay &display,
                                                          const QMap<QString, QString> &baselines,
                                                          const QString &content) const;
    // `shown` without the live display's closing commentary when the
    // summary of `shown` repeats that prose.
    static ParsedAiChatDisplay _withoutClosingProseStandIn(const ParsedAiChatDisplay &live, ParsedAiChatDisplay shown,
                                                           const QString &content);
    // A chat not on screen keeps the reply in its cached transcript.
    void _persistFinishedTurnSnapshot(const MessageModel &message, const QString &chatId);
    void _recordTurnOutcome(const QString &chatId);
    QCoro::Task<void> _recordProjectMemoryAfterTurn(TurnScope scope, QString text, QList<AiContextLastTouch> touches);
    QCoro::Task<void> _flushActiveLegBilling(TurnScope scope);
    void _schedulePassiveHealthCheck(const QString &chatId);

    // ---- Harness follow-up and the turn's plan -----------------------------------------
    // The reply's to-do steps that are neither done nor skipped, in order:
    // from the leg's text, else from the live display.
    QStringList _openHarnessTodosForTurn(const TurnScope &scope);
    // No checkpoint is ever resumed, so after every turn it is cleared,
    // whatever is still open.
    QCoro::Task<void> _persistHarnessCheckpointAfterTurn(QString chatId, QStringList openTodos);
    // An empty checkpoint causes no write.
    QCoro::Task<void> _clearHarnessCheckpoint(QString chatId);
    // The plan the agent passed to its plan tool, else, in Plan mode, the
    // plan the reply holds; the next sealed reply of the chat owns it.
    void _storePlanBodyAfterTurn(const TurnScope &scope, const QString &reply);
    // The chat's stored plan belongs to its first reply after it was made.
    void _bindLastPlanMessageId(const QString &chatId, const QString &messageId);
    // The binding section the task message opens with: the go-ahead for the
    // last reply's offer, or, when the chat's checkpoint is expired or the
    // message asks for a status check or a different goal, the checkpoint
    // cleared (with a fresh-turn or fresh-task section in those two cases).
    QCoro::Task<std::optional<QString>> _resolveHarnessResumeSection(TurnScope scope, std::optional<AiTurnPlan> plan,
                                                                     QString requestText);

    // ---- The project after a run --------------------------------------------------------
    // After an editing run of a message that is no work in progress: the
    // run may have put the sign-in boot back, and a project that needs sign-in
    // gets it configured.
    QCoro::Task<void> _applyLiveSignInBootAfterRun(TurnScope scope, QString projectRoot, QString userPrompt);

    // ---- Firebase sign-in after a turn ---------------------------------------------------
    // Sets up sign-in for the app the turn built: a linked Firebase project
    // (the Connect dialog when there is none), signed-in tools, then the
    // "deployAuthProviders" action, with short notes in the turn's reply.
    // Never fails; what blocks ends it quietly.
    QCoro::Task<void> _ensureConfiguredLoginForLiveSignIn(TurnScope scope, QString projectRoot);
    QCoro::Task<void> _runFirebaseDeployBridgeRequest(TurnScope scope, QString action,
                                                      OrvaneFirebaseServicesBridgeRequest request, QString projectRoot);
    struct FirebaseBridgeProject {
        bool blocked = false;
        std::optional<QString> firebaseProjectId;
    };
    QCoro::Task<FirebaseBridgeProject> _linkedFirebaseProjectForBridge(QString projectRoot);
    // The Firebase project id of the cached (or, with `refreshBinding`,
    // freshly read) binding; none when not linked.
    QCoro::Task<std::optional<QString>> _resolveFirebaseBridgeProjectScope(QString projectRoot,
                                                                          bool refreshBinding = false);
    // True when blocked.
    QCoro::Task<bool> _awaitFirebaseAuthGate(QString firebaseProjectId, FirebaseServicesPrefs prefs, QString projectRoot,
                                             QStringList services);
    QCoro::Task<void> _refreshActiveFirebaseBinding(QString projectRoot);
    // An italic note in the reply of the scope's chat while it streams.
    void _injectFirebaseBridgeChatNote(const TurnScope &scope, const QString &text);
    // The Firebase work the bridge hands off; blocking stand-ins until set.
    void setFirebaseServices(std::shared_ptr<FirebaseLoginBridgeServices> services);
    // The open project's linked binding as last read; the task message's
    // Firebase scope overlay names it too.
    std::optional<IntegrationBindingModel> _activeFirebaseBinding;
    bool _activeFirebaseBindingLoaded = false;

    // ---- Live display ------------------------------------------------------------------
    void _appendStreamingLegChunk(const TurnScope &scope, const QString &text);
    // Throttled patches of the live reply, per chat, each bound to its chat
    // whatever is selected: the open thought at most every 280 ms, the
    // process log at most every 500 ms; updates between share one timer.
    void _scheduleThinkingTipPatch(const QString &chatId);
    // Gives way to a process-log patch while the display lacks blocks the
    // stream already announced.
    void _applyThinkingTipPatch(const QString &chatId);
    void _scheduleLiveProcessLogPatch(const QString &chatId);
    // The process-log patch now, dropping a pending one.
    void _flushLiveProcessLogPatch(const QString &chatId);
    // Whether the full refresh keeps the placeholder over a still blank reply.
    bool _shouldPreservePlaceholderStreamDisplay(const TurnScope &scope) const;
    // Tokens of the contents, each content's parts joined and ended by a line break.
    static qint64 _estimateContentsTokens(const QList<AiChatContent> &contents);
    // A billed one-off model call on the scope's turn; its answer, empty when
    // none came. A charge that failed is raised, as are the call's errors.
    QCoro::Task<QString> _billedMetaAiCall(TurnScope scope, QString label, QString userPrompt, QString systemPrompt,
                                           QList<CursorSendImage> images = {});

    // One agent event into the scope's session: the reply and its id, the
    // run's resume point, usage and balance, tool and edit notes and the
    // live display. A failed run's text goes to the composer.
    void _applyCursorStreamEvent(const TurnScope &scope, const CursorStreamEvent &event, const QString &projectId);
    // The scope's chat was deleted (or is being deleted) while its run still
    // reports: the event is for nobody. The first such event of each run is
    // logged.
    bool _dropsEventOfGoneChat(const TurnScope &scope, const CursorStreamEvent &event);
    // The event names a run other than the one the turn follows.
    static bool _isOtherRunsEvent(const AiActiveTurnSession &turn, const CursorStreamEvent &event);
    // The trackers of one tool call, in their order: the tools the turn
    // used and the verify verdict, the calls still running, and the shell
    // statistics with the steering note they leave for the agent's next
    // task message. Fields that are missing or of the wrong type make a
    // tracker do nothing.
    void _trackCursorToolCall(const TurnScope &scope, const CursorStreamEvent &event);
    // The files a finished or running edit call names count as edited in
    // the chat; a finished one becomes the turn's last touch of its file,
    // which is pulled from the cloud workspace at once.
    void _recordCursorEditedFilesFromToolCall(const TurnScope &scope, const CursorStreamEvent &event);
    // The chat's agent keeps its own conversation: its next message carries
    // no history. Not after a send marked fresh.
    bool _isStickyAgentFollowUp(const TurnScope &scope) const;
    // The turn's plan from the prompt and the references it names, looked
    // up in the turn's working folder; its to-dos are kept (and shown before
    // the run) only when the user is asked which reference was meant.
    QCoro::Task<void> _runOrvaneTurnPlannerIfNeeded(TurnScope scope, QString workingDirectory, QString userPrompt);
    // What the skill loader is told of the turn: its mode (auto as agent),
    // the project, the files held, the MAX setting and the skills.
    AiSkillTurnSignals _buildSkillTurnSignals(const TurnScope &scope, const QStringList &skillIds) const;
    // A skill budget or a context budget too small for the MAX extras drops
    // them.
    AiSkillTurnSignals _skillSignalsForBudget(const AiSkillTurnSignals &turnSignals, qint64 skillBudget) const;
    QCoro::Task<void> _revealTurnPlanToClient(TurnScope scope);
    // The debugger's running session as evidence for the agent; none while
    // it is idle.
    std::optional<QString> _ideContextSectionForMode() const;
    // The one text the run receives: the binding sections and the request,
    // then the turn's one-shot steering note and attachments overlay, which
    // are used up.
    QString _composeCursorTaskMessage(const TurnScope &scope, int contextTokenBudget,
                                      const std::optional<QString> &resumeSection, const AiCursorModeContract &contract,
                                      const OrvaneCursorSkillContext &skillContext,
                                      const std::optional<QString> &ideSection, const QString &requestText);
    // A design turn asking to match a look without an image is told to ask
    // for one; with images a brief is drawn from them first.
    QCoro::Task<QString> _seedReferenceDesignBriefIfNeeded(TurnScope scope, QList<CursorSendImage> images,
                                                           QString message, QString userPrompt);
    // The turn's end: while its project is the open one (or none is open)
    // its folder is refreshed and the file models reloaded, in Ask mode what
    // the agent wrote is undone, then every path the turn edited or touched
    // is pulled with all pending ones.
    QCoro::Task<void> _syncWorkspaceAfterCursorTurn(TurnScope scope);
    // No project is open, or the turn's is.
    bool _turnProjectIsOpen(const TurnScope &scope) const;
    // The folder the turn's run worked in.
    QString _turnWorkspaceRoot(const TurnScope &scope) const;
    // Reloads the controller's file models from the project; a failure is
    // logged under the label and goes no further.
    QCoro::Task<void> _reloadFileModelsAfterCursorTurn(QString failureLabel);
    // Removes skill files the agent leaked into a local project folder and
    // forgets the turn's touches of them, so nothing brings them back;
    // repairs the app layout's known mistakes and shows the folder's status
    // again. Never fails: what fails is logged.
    QCoro::Task<void> _refreshWorkspaceAfterCursorTurn(TurnScope scope, QString projectRoot);
    // In a local app or game project, moves what the agent put where the
    // layout does not want it and tells version history and the explorer.
    QCoro::Task<void> _relocateMistakenLibLayoutAfterCursorTurn(QString projectRoot);
    // The restored paths; empty unless the turn's mode forbids project writes.
    QCoro::Task<QStringList> _revertAskModeUnauthorizedWrites(TurnScope scope);
    // Pulls every path the turn edited or touched, with all pending ones.
    // The turn's end awaits it: the reply is delivered only once the files
    // are in the caches.
    QCoro::Task<void> _noteCursorTurnPathsForCloudSync(TurnScope scope);
    void _noteCursorInvokedTool(const TurnScope &scope, const CursorStreamEvent &event);
    void _trackCursorActiveToolCall(const TurnScope &scope, const CursorStreamEvent &event);
    void _noteCursorShellThrash(const TurnScope &scope, const CursorStreamEvent &event);
    void _noteCursorShellCompletion(const TurnScope &scope, const CursorStreamEvent &event);
    // An ask-tool call still open puts its question into the live reply, so
    // the user sees it while the agent waits; a finished one adds nothing.
    void _maybeInjectOrvaneAskQuestion(const TurnScope &scope, const CursorStreamEvent &event);
    // A finished call whose result carries a ready question puts it into the
    // live reply, once per chat and question id for the life of the process.
    void _maybeInjectFirebaseRegionQuestion(const TurnScope &scope, const CursorStreamEvent &event);
    // The "orvaneQuestion" map of a tool result (at its top, under
    // "structuredContent", or inside "result" or "output", either of which
    // may be JSON text), as it came; none without one.
    static std::optional<Json> _orvaneQuestionFromToolResult(const std::optional<Json> &result);
    // A done event that still reports a failed, cancelled or expired run.
    static bool _cursorRunFailed(const CursorStreamEvent &event);
    // The chat's resume point: its run and the last event applied. Nothing
    // without a run id.
    void _persistDurableCheckpoint(const QString &chatId, const QString &projectId,
                                   const AiActiveTurnSession &session);
    // The stack overlays of the task message, in their order; empty while
    // no stack is known.
    QStringList _stackOverlaysForTaskMessage() const;
    // Chats whose next run must start afresh instead of resuming.
    QSet<QString> _freshSendChatIds;
    // The agent each chat's runs went to, for the next run start.
    QHash<QString, QString> _agentIdByChat;
    // Runs of deleted chats that still reported, by chat and run: each is
    // logged once.
    QSet<QString> m_goneChatRunsLogged;
    // Chats following a run they re-attached to: their leg only reads the
    // run's events from the chat's resume point and never starts a run.
    QSet<QString> _catchingUpChatIds;
    // The follow that owns each chat's run, from taking it until its reply
    // is sealed or the run is left detached. The session's run id is no
    // owner: the run's own done event clears it while the follow still
    // seals the reply, and a second asker then would read the run again.
    struct FollowedRun {
        QString runId;
        quint64 mark = 0;
    };
    QHash<QString, FollowedRun> _followedRuns;
    quint64 _followMarks = 0;
    bool _runFollowed(const QString &chatId, const QString &runId) const;
    quint64 _takeRunFollow(const QString &chatId, const QString &runId);
    // Only the follow that took the run gives it up.
    void _releaseRunFollow(const QString &chatId, quint64 mark);

    // The newest content that says something; empty when none does.
    static QString _extractLatestUserPrompt(const QList<AiChatContent> &contents);
    // Where that content stands; -1 when none does.
    static qsizetype _latestUserPromptIndex(const QList<AiChatContent> &contents);
    // What the user asked, without the context composed ahead of it.
    static QString _extractUserRequestBody(const QString &prompt);
    // Tokens the private skill context of a turn takes: long contexts are
    // priced by length, the estimator would be too slow on them.
    static qint64 _skillPromptTokensForContext(const QString &skillContext);
    // An ambiguous reference is answered by its question alone: the leg
    // holds it as the reply and no run starts. False when nothing was asked.
    bool _answerWithClarificationQuestion(const TurnScope &scope);

    // The phase shown while the run starts: a question is being thought
    // about, anything else is being worked on.
    static QString _runStartPhaseForTurn(const AiActiveTurnSession &turn);

    // Without a leading "Error:", whitespace collapsed, at most 160
    // characters and never empty.
    static QString _composerErrorMessage(const QString &error);
    // The transcript with the reply added, or put in place of a shorter
    // stored copy (keeping that copy's creation time).
    static QList<MessageModel> _upsertAssistantMessage(const MessageModel &message,
                                                       const QList<MessageModel> &transcript);
    static bool _sameMessageList(const QList<MessageModel> &a, const QList<MessageModel> &b);

    // One usage report of a run into the chat: its live context size, and
    // on the run's first report of the turn the chat's usage record, the
    // calibration and one debit on the chat's billing queue.
    void _mergeCursorUsage(const TurnScope &scope, const AiCursorUsage &usage, const std::optional<QString> &runId);

    // ---- File baselines ------------------------------------------------------------------
    void _rememberBaselinesBeforeCloudEdit(const TurnScope &scope, const QStringList &paths);
    // A file the agent starts to write that the workspace did not have: the
    // IDE's review of it starts from an empty text.
    void _rememberNewFileBaseline(const QString &path);

private:
    QCoro::Task<void> _runBoundTurn(TurnScope scope, QList<AiChatContent> contents, QList<CursorSendImage> images,
                                    QString projectId);
    // ---- One leg of a run: what its stream's handlers and timers do ---------------------
    QCoro::Task<void> _onCursorLegStreamError(TurnScope scope, std::shared_ptr<AiCursorRunLeg> leg,
                                              QString projectId, QString error, bool deadTransport);
    QCoro::Task<bool> _confirmCursorLegIdle(TurnScope scope, std::weak_ptr<AiCursorRunLeg> leg, QString projectId);
    void _showCursorLegStillWorking(const TurnScope &scope, const AiCursorRunLeg &leg);
    // The leg's end: the chat detached or its resume point cleared, and the
    // turn's queued debits awaited.
    QCoro::Task<void> _finishCursorLeg(TurnScope scope, std::shared_ptr<AiCursorRunLeg> leg, QString projectId);
    // The scope's session is still the chat's: a turn that ended and went
    // has nothing left to change.
    bool _legSessionLive(const TurnScope &scope) const;
    // The follow of a run from the chat's checkpoint, bound to the chat.
    QCoro::Task<bool> _followBoundRun(TurnScope scope, QString projectId, QString runId,
                                      std::optional<QString> userMessageId);
    // The follow once it owns the run under `mark`.
    QCoro::Task<bool> _followTakenRun(TurnScope scope, QString projectId, AiCursorDurableCheckpoint from,
                                      std::optional<QString> userMessageId, quint64 mark);
    QList<MessageModel> _transcriptOfChat(const QString &chatId) const;
    void _storeTranscriptOfChat(const QString &chatId, const QList<MessageModel> &messages);
    void _completeTurn(const TurnScope &scope);
    // The part of the finish an error may cut short; the closing steps
    // follow it in every case.
    QCoro::Task<void> _sealFinishedReply(TurnScope scope, QString projectId, QString text, bool markTurnSucceeded,
                                         bool &mayDrainQueue);
    // The sealed reply of the scope's turn, stored under `id`.
    MessageModel _sealedReplyMessage(const TurnScope &scope, const QString &id, const QString &projectId,
                                     const QString &content) const;
    // The reply's id: the one bound to the run, else a new one.
    QString _replyIdForTurn(const AiActiveTurnSession &turn) const;
    // What is stored for `text` under `id`: tidied for history, or a longer
    // copy the chat already holds, with what the new text adds.
    QString _storedReplyText(const QString &chatId, const QString &id, const QString &text) const;
    // A sealed reply joins its chat: the visible transcript when on screen,
    // else the cached one, and the local copy.
    void _placeSealedReply(const MessageModel &reply, const QString &chatId);
    // With the embedded back end the app writes the reply's document itself,
    // once: nobody else can. Throws when the store refuses it.
    QCoro::Task<void> _writeReplyDocument(MessageModel reply);
    // The same, started without waiting; a failure is logged.
    QCoro::Task<void> _persistSealedReply(MessageModel reply);
    // The turn's stream dropped while its run may go on in the cloud: the
    // turn ends here without a reply, keeps its checkpoint and is
    // re-attached to its run.
    QCoro::Task<void> _releaseDetachedTurn(TurnScope scope, QString projectId);
    // The follow a re-attach started; when it found nothing to follow and
    // the chat did not detach again, the user message fails so that
    // Continue or Retry is offered.
    QCoro::Task<void> _followReattachedRun(QString chatId, QString projectId, QString runId, QString userMessageId);
    // True when a transport failure of the leg ended the turn here.
    QCoro::Task<bool> _abortTurnOnCursorStreamTransportFailure(TurnScope scope, QString projectId);
    // A broken leg still delivers what arrived: that text becomes the reply
    // (not a success), and the user message fails only once the cloud run
    // is known to have ended.
    QCoro::Task<void> _finishCursorTurnAfterStreamTransportFailure(TurnScope scope, QString projectId);
    // Whether the cloud run may still be going: a probe that cannot reach
    // the gateway says yes, so that nothing fails on a guess.
    QCoro::Task<bool> _cloudRunStillGoing(QString runId, QString projectId);
    // The project machine ran out of memory: with the root view mounted
    // and a project open, the machine's out-of-memory dialog offers a
    // larger machine. Started without waiting.
    void _presentMachineOutOfSpecs();
    // The chat holds a finished reply to the user message, not counting
    // the note the stream adds when the agent died of `raw`.
    bool _userTurnAnsweredInChat(const QString &chatId, const QString &userMessageId, const QString &raw) const;
    // One chat's stop: the cancel request to the gateway (when the run has
    // a name there), then the local run forgotten. A second stop of the chat
    // while its cancel is on its way sends none of its own: it waits for
    // that one.
    QCoro::Task<void> _cancelCursorRunForChat(QString chatId);
    // The chats whose cancel is on its way, and when it is done.
    QHash<QString, QFuture<void>> _cancelsInFlight;
    bool _cursorPipelineShouldStop(const TurnScope &scope) const;
    // Whether the turn's mode may write project files.
    bool _appliesProjectArtifacts(const TurnScope &scope) const;
    // The start after its run: the reply, a failure or a detached run.
    QCoro::Task<void> _endStartedTurn(TurnScope scope, QString projectId, QList<AiChatContent> contents,
                                      QString modelId, QString projectRoot);
    // A followed run's end: its reply finishes the turn, its failure fails it.
    QCoro::Task<void> _endFollowedRun(TurnScope scope, QString projectId, std::optional<QString> failure);
    // Answers given on the live reply follow it into the stored message.
    void _rebindLiveAnswersOnSeal(const QString &chatId, const QString &messageId);

    AiAssistantCore &core() const;

    // The runner and its controller, for a chain that starts now.
    AiRunnerOwner _owner() const;

    ControllerAiAssistant &m_controller;
    // The controller's units the turn works with, taken once: the runner
    // outlives none of them.
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantPromptQueue &m_promptQueue;
    AiAssistantSkills &m_skills;
    AiAssistantTranscript &m_transcript;
    AiAssistantDelivery &m_delivery;
    const AiAssistantEnvironment &m_environment;
    AiAssistantToolsCore &m_toolsCore;
    AiTurnContextPreparation &m_turnContext;
    AiAssistantSend &m_send;
    AiAssistantQuestions &m_questions;
    AiAssistantComposer &m_composer;
    AiAssistantProjectFiles &m_projectFiles;
    AiAssistantEditedFiles &m_editedFiles;
    AiAssistantTurnStop &m_turnStop;
    AiTurnBillingSettlement &m_settlement;
    AiTurnFileBaselines &m_baselines;
    // The turn's debits and settlement are the billing unit's; the live
    // reply's patches and redraws the stream display's.
    AiAssistantBilling &m_billing;
    AiAssistantStreamDisplay &m_streamDisplay;
    CursorAgentService &m_service;
    // Calls left running (a branch discard) check it: the controller and
    // its runner may be gone when the gateway answers.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    AiStreamHandler m_handler;
    std::shared_ptr<AiAssistantAgentBranch> m_branches;
    // The units the controller's own units are handed; made with the runner.
    std::unique_ptr<AiAssistantStackInfrastructure> m_infrastructure;
    std::unique_ptr<AiAssistantTurnFiles> m_files;
    std::unique_ptr<AiAssistantLiveReplyCheckpoints> m_checkpoints;
    std::unique_ptr<AiAssistantTurnStartDisplay> m_startDisplay;
    std::shared_ptr<FirebaseLoginBridgeServices> m_firebase = std::make_shared<FirebaseLoginBridgeCliServices>();
};

} // namespace orvane
