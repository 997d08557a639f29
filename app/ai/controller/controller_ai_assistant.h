#pragma once

#include "app/core/change_notifier.h"
#include "app/core/clock.h"

#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// The AI assistant's controller. It holds the quit rules that the shell's
// exit paths rely on: whether cloud turns outlive a dropped local stream,
// whether any chat still has turn work, and the exit hand-over of queued
// prompts.
class ControllerAiAssistant : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerAiAssistant();

    // A turn is busy, a prompt queue is being processed, or prompts are
    // queued in some chat.
    bool hasPendingChatTurnWork() const;

    // From now on running cloud turns are neither cancelled nor marked failed
    // when their local stream drops; every active turn session gets a durable
    // checkpoint.
    void keepCloudTurnOnLocalStreamDrop();
    bool quitKeepsCloudTurn() const { return _keepCloudTurnOnQuit; }

    // Hands the queued prompts of the open project's chats to the project
    // machine; completes at once when no chat has queued prompts.
    QCoro::Task<void> publishPromptQueueHandoffForExit();

    // The runner wait of a cloud turn start: the queue reason the gateway
    // reports, and how long the start has waited for a node (a 1-second
    // ticker while the reason is "waiting_for_node"). An empty reason is
    // ignored. The live reply's wait line reads these once chats exist.
    void noteRunnerQueueState(const QString &reason);
    void clearRunnerWait();
    const QString &runnerQueueReason() const { return m_runnerQueueReason; }
    std::optional<qint64> runnerWaitStartedAtMs() const { return m_runnerWaitStartedAtMs; }

    // True when the selected chat's turn was aborted by the user. Chats set
    // it through noteSelectedTurnAborted until their turn sessions do.
    bool isTurnCancelledForCloudStart() const { return m_selectedTurnAborted; }
    void noteSelectedTurnAborted(bool aborted) { m_selectedTurnAborted = aborted; }

    // The signed-in user's personal agent key changed: running turns drop
    // their billing turn ids and run tokens (none are held yet).
    void onPersonalCursorApiKeyUpdated() { ++m_personalKeyUpdates; }
    int personalKeyUpdateCount() const { return m_personalKeyUpdates; }
    // The cached user changed: per-chat skill overrides are dropped and the
    // effective skill recomputed (chats hold none yet).
    void reconcileSkillForAccount() { notifyListeners(); }

    // Whether the built-in skill standards are on for the open project.
    bool orvaneSkillEnabled = true;

    static inline const QString storageFirstEntryDefaultChatPrefix =
        QStringLiteral("ControllerAiAssistant._storageFirstEntryDefaultChatPrefix");
    // A new project opens its default chat on its first entry.
    void armOpenDefaultChatOnFirstEntry(const QString &projectId);
    bool isOpenDefaultChatArmed(const QString &projectId) const { return m_firstEntryDefaultChat.contains(projectId); }

private:
    QSet<QString> m_firstEntryDefaultChat;
    bool anyTurnBusy() const;
    bool _hasQueuedPromptsAnywhere() const;

    bool _keepCloudTurnOnQuit = false;
    QString m_runnerQueueReason;
    std::optional<qint64> m_runnerWaitStartedAtMs;
    TimerHandle m_runnerWaitTicker;
    bool m_selectedTurnAborted = false;
    int m_personalKeyUpdates = 0;
};

} // namespace orvane
