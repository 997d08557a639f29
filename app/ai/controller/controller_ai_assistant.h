#pragma once

#include "app/core/change_notifier.h"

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

private:
    bool anyTurnBusy() const;
    bool _hasQueuedPromptsAnywhere() const;

    bool _keepCloudTurnOnQuit = false;
};

} // namespace orvane
