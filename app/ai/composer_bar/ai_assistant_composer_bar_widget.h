#pragma once

#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_composer_chip.h"
#include "app/remote/chat_pending_attachment_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace orvane {

class AiComposerMentionTextEditingController;

// What the composer bar shows besides the prompt text.
struct AiComposerBarState {
    // The chat's turn is busy: send turns into stop.
    bool busy = false;
    // A new prompt would be queued behind the running turn.
    bool canQueue = false;
    bool queuePending = false;
    // The composer edits an earlier prompt.
    bool editing = false;
    bool optimizing = false;
    qsizetype queuedPromptCount = 0;
    QList<ChatPendingAttachmentModel> pendingAttachments;
    QList<AiComposerContextChip> contextChips;
    AiAgentMode agentMode = AiAgentMode::agent;
};

// What the bar asks of its owner.
struct AiComposerBarCallbacks {
    std::function<void()> send;
    std::function<void()> optimize;
    std::function<void()> attach;
    std::function<void(const QStringList &paths)> drop;
    std::function<void(const QString &attachmentId)> removeAttachment;
    std::function<void(const QString &chipId)> removeChip;
    std::function<void()> stop;
    std::function<void(const QString &text)> textChanged;
    std::function<void()> cancelEdit;
};

// The composer under the transcript: the prompt field, attach, send (stop
// while the turn is busy), the queued prompts above it.
class AiAssistantComposerBarWidget : public QWidget {
    Q_OBJECT
public:
    // The owner keeps the text controller; `queueView` becomes the bar's.
    AiAssistantComposerBarWidget(AiComposerMentionTextEditingController *promptController, QWidget *queueView,
                                 AiComposerBarCallbacks callbacks, QWidget *parent = nullptr);
    ~AiAssistantComposerBarWidget() override;

    void setState(const AiComposerBarState &state);
    const AiComposerBarState &state() const { return m_state; }
    // The prompt field: its focus is the composer's focus.
    QWidget *promptField() const { return m_promptField; }

private:
    AiComposerMentionTextEditingController *m_promptController;
    AiComposerBarCallbacks m_callbacks;
    AiComposerBarState m_state;
    QWidget *m_promptField = nullptr;
};

} // namespace orvane
