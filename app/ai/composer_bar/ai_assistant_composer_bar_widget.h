#pragma once

#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_composer_chip.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/remote/chat_pending_attachment_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QKeyEvent;

#include <functional>
#include <optional>

namespace orvane {

class AiComposerContextChipsRowWidget;
class AiComposerSlashMenuWidget;
class AiComposerToolbarWidget;
class ControllerAiAssistant;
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
    using SlashItemsSource = std::function<QList<AiComposerSlashItem>(const AiComposerSlashTrigger &trigger)>;

    // The owner keeps the text controller; `queueView` becomes the bar's.
    // When the queue view is the assistant's queue list, the bar reads and
    // changes the prompt through that assistant.
    AiAssistantComposerBarWidget(AiComposerMentionTextEditingController *promptController, QWidget *queueView,
                                 AiComposerBarCallbacks callbacks, QWidget *parent = nullptr);
    ~AiAssistantComposerBarWidget() override;

    void setState(const AiComposerBarState &state);
    const AiComposerBarState &state() const { return m_state; }
    // The prompt field: its focus is the composer's focus.
    QWidget *promptField() const { return m_promptField; }

    // The assistant whose prompt a menu pick changes; none keeps the pick
    // local to the text (tests of the bar alone).
    void setAssistant(ControllerAiAssistant *assistant) { m_assistant = assistant; }
    // Where the menu's items come from; by default the catalogue over the
    // assistant's project and IDE session.
    void setSlashItemsSource(SlashItemsSource source) { m_itemsSource = std::move(source); }

    // The slash and mention menu as the keys see it.
    const std::optional<AiComposerSlashTrigger> &activeTrigger() const { return m_trigger; }
    int highlightedIndex() const { return m_highlight; }
    const QList<AiComposerSlashItem> &cachedSlashItems() const { return m_items; }
    const std::optional<int> &dismissedTriggerStart() const { return m_dismissedStart; }
    // A trigger with items: Enter and Tab pick, arrows move, Escape dismisses.
    bool isSlashMenuActive() const;
    AiComposerSlashMenuWidget *slashMenu() const { return m_slashMenu; }
    // The mode, skill and model row; none without an assistant.
    AiComposerToolbarWidget *toolbar() const { return m_toolbar; }
    // Applies an item of the menu at the active trigger.
    void applySlashItem(const AiComposerSlashItem &item);
    void dismissSlashMenu();

    static AiComposerSendButtonLook sendButtonLook(const AiComposerBarState &state, bool hasContent);
    // The hint of the empty field.
    static QString hintFor(const AiComposerBarState &state, bool dragOver);

    // Parts of the bar, as the user sees them.
    OrvaneTextField *textField() const { return m_field; }
    OrvaneButton *sendButton() const { return m_send; }
    OrvaneButton *stopButton() const { return m_stop; }
    OrvaneButton *cancelEditButton() const { return m_cancelEdit; }
    OrvaneButton *attachButton() const { return m_attach; }
    // Shown only while video key-frame vision is switched on.
    OrvaneButton *videoFramesToggle() const { return m_videoFrames; }
    OrvaneButton *optimizeButton() const { return m_optimize; }
    AiComposerContextChipsRowWidget *chipsRow() const { return m_chipsRow; }
    QWidget *inputBox() const { return m_inputBox; }
    bool isDragOver() const { return m_dragOver; }

    // Drops on the input box, as its drag events report them.
    void setDragOver(bool dragOver);
    void handleDroppedPaths(const QStringList &paths);
    // The paste interception: the clipboard's files take the road of a drop;
    // false lets the field paste the clipboard's text.
    QCoro::Task<bool> handleClipboardPaste();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool composerKeyHandler(const QKeyEvent &event, bool keyDown);
    void onPromptControllerChanged();
    void syncSlashTriggerFromController();
    QList<AiComposerSlashItem> buildSlashItems(const AiComposerSlashTrigger &trigger) const;
    // The cached list, or a fresh one when the cache is empty.
    QList<AiComposerSlashItem> currentSlashItems() const;
    void clearSlashMenuState();
    void refreshSlashMenu();
    void submitPrompt();
    bool hasContent() const;
    void refresh();
    void refreshSendButton();
    void refreshVideoFramesToggle();

    AiComposerMentionTextEditingController *m_promptController;
    AiComposerBarCallbacks m_callbacks;
    AiComposerBarState m_state;
    QWidget *m_promptField = nullptr;
    OrvaneTextField *m_field = nullptr;
    QWidget *m_inputBox = nullptr;
    AiComposerContextChipsRowWidget *m_chipsRow = nullptr;
    OrvaneButton *m_attach = nullptr;
    OrvaneButton *m_videoFrames = nullptr;
    OrvaneButton *m_cancelEdit = nullptr;
    OrvaneButton *m_stop = nullptr;
    OrvaneButton *m_optimize = nullptr;
    OrvaneButton *m_send = nullptr;
    bool m_dragOver = false;

    ControllerAiAssistant *m_assistant = nullptr;
    SlashItemsSource m_itemsSource;
    AiComposerSlashMenuWidget *m_slashMenu = nullptr;
    AiComposerToolbarWidget *m_toolbar = nullptr;
    std::optional<AiComposerSlashTrigger> m_trigger;
    int m_highlight = 0;
    QList<AiComposerSlashItem> m_items;
    std::optional<int> m_dismissedStart;
    int m_lastCaret = 0;
    QString m_lastText;
    int m_keyHandler = 0;
};

} // namespace orvane
