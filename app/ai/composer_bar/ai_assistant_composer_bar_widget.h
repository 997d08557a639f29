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

class AiComposerContextChipsRowWidget;
class AiComposerMentionTextEditingController;
class OrvaneButton;
class OrvaneTextField;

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

// How the send button looks for a state and whether the prompt has content.
struct AiComposerSendButtonLook {
    bool enabled = false;
    // Queue icon: the prompt would wait behind the running turn.
    bool queues = false;
    QString tooltip;
    friend bool operator==(const AiComposerSendButtonLook &, const AiComposerSendButtonLook &) = default;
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

    static AiComposerSendButtonLook sendButtonLook(const AiComposerBarState &state, bool hasContent);
    // The hint of the empty field.
    static QString hintFor(const AiComposerBarState &state, bool dragOver);

    // Parts of the bar, as the user sees them.
    OrvaneTextField *textField() const { return m_field; }
    OrvaneButton *sendButton() const { return m_send; }
    OrvaneButton *stopButton() const { return m_stop; }
    OrvaneButton *cancelEditButton() const { return m_cancelEdit; }
    OrvaneButton *attachButton() const { return m_attach; }
    OrvaneButton *optimizeButton() const { return m_optimize; }
    AiComposerContextChipsRowWidget *chipsRow() const { return m_chipsRow; }
    QWidget *inputBox() const { return m_inputBox; }
    bool isDragOver() const { return m_dragOver; }

    // Drops on the input box, as its drag events report them.
    void setDragOver(bool dragOver);
    void handleDroppedPaths(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hasContent() const;
    void refresh();
    void refreshSendButton();

    AiComposerMentionTextEditingController *m_promptController;
    AiComposerBarCallbacks m_callbacks;
    AiComposerBarState m_state;
    QWidget *m_promptField = nullptr;
    OrvaneTextField *m_field = nullptr;
    QWidget *m_inputBox = nullptr;
    AiComposerContextChipsRowWidget *m_chipsRow = nullptr;
    OrvaneButton *m_attach = nullptr;
    OrvaneButton *m_cancelEdit = nullptr;
    OrvaneButton *m_stop = nullptr;
    OrvaneButton *m_optimize = nullptr;
    OrvaneButton *m_send = nullptr;
    bool m_dragOver = false;
};

} // namespace orvane
