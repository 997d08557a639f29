#pragma once

#include "app/ai/composer/ai_composer_draft_store.h"
#include "app/ai/composer/ai_prompt_queue_item.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorotask.h>
#include <tsl/ordered_map.h>

#include <memory>
#include <optional>

namespace orvane {

class AiAssistantBilling;
class AiAssistantChat;
class AiAssistantComposer;
class AiAssistantCore;
class AiAssistantDelivery;
class AiAssistantEnvironment;
class AiAssistantSend;
class AiAssistantSkills;
class AiAssistantToolsCore;
class AiAssistantTranscript;
class AiAssistantTurnStop;
class AiPromptQueueStore;
class ControllerAiAssistant;

// The prompts waiting in each chat while its turn runs: the queues, their
// edit in the composer, their store on this machine and their hand-off to
// the project machine, which starts them; the client follows those runs.
class AiAssistantPromptQueue {
public:
    // The controller is only asked for its turn runner, which it makes on
    // first use.
    AiAssistantPromptQueue(ControllerAiAssistant &controller, AiPromptQueueStore &store,
                           const AiAssistantEnvironment &environment, AiAssistantCore &core, AiAssistantChat &chat,
                           AiAssistantComposer &composer, AiAssistantTranscript &transcript,
                           AiAssistantToolsCore &toolsCore, AiAssistantBilling &billing, AiAssistantDelivery &delivery,
                           AiAssistantTurnStop &turnStop, AiAssistantSend &send, const AiAssistantSkills &skills);
    ~AiAssistantPromptQueue();
    AiAssistantPromptQueue(const AiAssistantPromptQueue &) = delete;
    AiAssistantPromptQueue &operator=(const AiAssistantPromptQueue &) = delete;

    // ---- Views --------------------------------------------------------------------------
    QList<AiPromptQueueItem> promptQueue() const;
    // Any chat's list; empty for a chat without one.
    QList<AiPromptQueueItem> queuedPromptsForChat(const QString &chatId) const;
    qsizetype queuedPromptCount() const;
    qsizetype queuedPromptCountForChat(const QString &chatId) const;
    // The chats whose list holds prompts, in the order their lists began.
    QStringList chatsWithQueuedPrompts() const;
    // The chat has a list, even an empty one: a publish names such a chat
    // with no items.
    bool hasListForChat(const QString &chatId) const { return _promptQueues.find(chatId) != _promptQueues.end(); }
    bool isSelectedChatQueuePending() const;
    bool canQueueInSelectedChat() const;
    std::optional<QString> editingQueuedPromptId() const;
    // A queued prompt of any chat is being edited in the composer.
    bool isEditingQueuedPrompt() const { return _editingQueuedPromptId.has_value(); }
    bool isEditingQueuedPromptInSelectedChat() const;
    bool _isEditingQueuedPromptForChat(const QString &chatId) const;
    bool _isComposerPromptEditForChat(const QString &chatId) const;
    bool _hasQueuedPromptsAnywhere() const;

    // ---- Queueing and editing ---------------------------------------------------------
    // Queues a prompt for a busy chat (the selected one by default).
    bool enqueuePrompt(const QString &text, const std::optional<QString> &chatId = std::nullopt);
    // Sends one queued prompt of the selected chat at once; none on success,
    // else the sentence for the user.
    QCoro::Task<std::optional<QString>> sendQueuedPromptNow(QString itemId);
    void removeQueuedPrompt(const QString &itemId);
    void reorderQueuedPrompt(int oldIndex, int newIndex);
    // The prompt stays queued while the composer edits it.
    void restoreQueuedPromptToComposer(const QString &itemId);
    void clearPromptQueue();
    void cancelComposerPromptEdit();
    // Does not notify.
    void _removeQueuedPromptItem(const AiPromptQueueItem &item);
    // The pre-edit composer comes back; `resumeQueue`: the chat then follows
    // what its machine started meanwhile.
    void _cancelQueuedPromptEdit(bool notify = true, bool resumeQueue = true);
    // The edit of the chat's queued prompt ends without anything coming
    // back to the composer; false when none was running there.
    bool _dropQueuedPromptEditOfChat(const QString &chatId);
    QCoro::Task<std::optional<QString>> _commitQueuedPromptEditFromComposer(QString text);
    // Commits the edit and sends that prompt at once, as "send now" does: a
    // turn running in the chat is stopped first.
    QCoro::Task<std::optional<QString>> _commitQueuedPromptEditAndSend(QString text);
    // The chat's list goes without being stored; listeners are told.
    void dropQueueOfChat(const QString &chatId);
    // The chat's list goes and, when it had one, the change is recorded
    // (stored; mirrored to the machine when `syncMachine`). Listeners are
    // not told. True when there was a list.
    bool removeQueueOfChat(const QString &chatId, bool syncMachine = true);
    // The chat's queued prompts whose trimmed text is the trimmed `text`
    // go, and the change is recorded; how many went.
    qsizetype removeQueuedPromptsWithText(const QString &chatId, const QString &text);
    // Every list and the edit go; the stored copy stays.
    void _clearAllPromptQueues();

    // ---- Store ------------------------------------------------------------------------------
    // Writes every project's queues under its own key, then mirrors the open
    // project's to its machine.
    void _markPromptQueuesChanged(bool syncMachine = true);
    // Lists already in memory win over the stored ones.
    void _restorePersistedPromptQueues(const QString &projectId);
    // The chat comes back with its list as stored under the project: taken
    // only when the chat has no list in memory, which wins. Neither stores
    // nor notifies; true when taken.
    bool restoreQueueOfChat(const QString &chatId, const QList<AiPromptQueueItem> &items,
                            const QString &projectId);
    // Only a closed tab of the open project drops its queue; queues of other
    // projects wait for their project.
    void _prunePromptQueuesForClosedTabs();
    // The project whose key holds the chat's queue.
    QString _promptQueueProjectOf(const QString &chatId) const;

    // ---- Hand-off to the project machine ------------------------------------------------
    // Hands the queued prompts of the open project's chats to the project
    // machine; completes at once when no chat has queued prompts.
    QCoro::Task<void> publishPromptQueueHandoffForExit();
    // Mirrors the queues to the project machine (`exitHandoff`: with the
    // credentials to start them alone). Never throws.
    QCoro::Task<void> _publishPromptQueueHandoff(bool exitHandoff);
    QCoro::Task<bool> _promptQueueMachineIsAwake(QString projectId);
    QCoro::Task<void> _dropPromptsTheMachineAlreadyStarted(QString projectId);
    // Removes the queued prompts the project's machine held and no longer
    // lists as pending in its queue state `reply` (read by any caller); a
    // reply of the wrong shape removes nothing. Saves and notifies on a
    // change, which it reports.
    bool _dropPromptsStartedPerMachineState(const QString &projectId, const nlohmann::ordered_json &reply);
    // The project the queues of the open project are published for.
    QString _promptQueueOpenProjectId() const;
    // Publishes and machine reads still on their way; whoever owns the
    // gateway waits for them before it goes. Shared: a call may end after
    // the controller.
    int machineCallsInFlight() const { return *_machineCallsInFlight; }
    // How many publishes have begun; each one's number.
    qint64 handoffGeneration() const { return _promptQueueHandoffGeneration; }
    // The queued-prompt ids the project's machine holds from the last
    // publish it accepted.
    QSet<QString> promptIdsTheMachineHolds(const QString &projectId) const
    {
        return _handedOffPromptIds.value(projectId);
    }

    // ---- Following what the machine starts ----------------------------------------------
    // The machine starts queued prompts itself; the client follows the run
    // it reports for the chat.
    QCoro::Task<void> _processNextQueuedPrompt(std::optional<QString> preferredChatId = std::nullopt);
    // The same, started without waiting.
    void _startNextQueuedPrompt(const std::optional<QString> &preferredChatId = std::nullopt);
    // A turn of the chat ended (its reply sealed, an instant reply given, a
    // followed run over): the chat follows the next prompt the machine
    // starts from its queue. A failure is logged and swallowed, the queue
    // left as it is. The caller makes sure the controller is still there.
    QCoro::Task<void> _continuePromptQueueAfterFinishedTurn(QString chatId);
    QCoro::Task<void> _followServerOwnedTurn(QString chatId);
    // The user message of a queued prompt the machine started, written as
    // the machine's own would be; its id.
    QCoro::Task<QString> _storeMachineStartedPrompt(QString chatId, QString projectId, AiPromptQueueItem item);
    QCoro::Task<void> _resumeQueuedPromptsAfterEdit(QString chatId);
    void _startResumeQueuedPromptsAfterEdit(const QString &chatId);
    // A chat whose turn failed keeps its queued prompts until the user acts:
    // its finish does not go on to the next one.
    void _blockPromptQueueDrain(const QString &chatId) { _promptQueueDrainBlockedChatIds.insert(chatId); }
    void _unblockPromptQueueDrain(const QString &chatId) { _promptQueueDrainBlockedChatIds.remove(chatId); }
    bool _isPromptQueueDrainBlocked(const QString &chatId) const
    {
        return _promptQueueDrainBlockedChatIds.contains(chatId);
    }

private:
    tsl::ordered_map<QString, QList<AiPromptQueueItem>> _promptQueues;
    std::optional<QString> _editingQueuedPromptId;
    std::optional<QString> _editingQueuedPromptChatId;
    qint64 _promptQueueHandoffGeneration = 0;
    // Per project, the queued-prompt ids its machine holds from the last
    // publish (ordinary or exit) it accepted; stored beside the queues.
    QHash<QString, QSet<QString>> _handedOffPromptIds;
    // Per project, the generation of that publish, so that an older send
    // finishing late does not replace what a newer one recorded.
    QHash<QString, qint64> _handedOffPromptGeneration;
    // The project each queued chat was queued under; kept until that
    // project's key no longer holds the chat.
    QHash<QString, QString> _promptQueueProjectIds;
    // The composer as it was when the edit of a queued prompt began.
    std::optional<AiComposerDraft> _draftBeforeQueuedPromptEdit;
    // Per chat, the last queued prompt that left the queue because the
    // machine started it, until the chat follows that run.
    QHash<QString, AiPromptQueueItem> _promptsStartedByMachine;
    QSet<QString> _promptQueueDrainBlockedChatIds;

    // After a publish the machine accepted: what it holds, kept in memory
    // and on disk.
    void _recordPromptsTheMachineHolds(const QString &projectId, qint64 generation, const QSet<QString> &ids);
    // Asks the machine (briefly) when it held the queued prompt; true when
    // it has started it, which also takes it out of the queue.
    QCoro::Task<bool> _promptStartedByMachine(QString chatId, QString itemId);
    nlohmann::ordered_json _promptQueueHandoffChats(const QString &projectId, bool exitHandoff) const;
    QCoro::Task<void> _sendPromptQueueHandoff(QString projectId, bool exitHandoff, qint64 generation);

    std::shared_ptr<int> _machineCallsInFlight = std::make_shared<int>(0);
    // Expires with the unit: its spawned work checks it after each wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ControllerAiAssistant &m_controller;
    AiPromptQueueStore &m_store;
    const AiAssistantEnvironment &m_environment;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantComposer &m_composer;
    AiAssistantTranscript &m_transcript;
    AiAssistantToolsCore &m_toolsCore;
    AiAssistantBilling &m_billing;
    AiAssistantDelivery &m_delivery;
    AiAssistantTurnStop &m_turnStop;
    AiAssistantSend &m_send;
    const AiAssistantSkills &m_skills;
};

} // namespace orvane
