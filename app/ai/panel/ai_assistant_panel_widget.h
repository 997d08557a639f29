#pragma once

#include "app/ai/composer/ai_composer_mention_text_editing_controller.h"
#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/panel/ai_assistant_panel_parts.h"
#include "app/core/subscription.h"
#include "app/ui/orvane_scroll_controller.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <tuple>

class QKeyEvent;

class QAction;
class QVBoxLayout;

namespace orvane {

class AiAgentModeSwitchToast;
class AiChatHeaderWidget;
class AiChatMessageList;
class AiTranscriptControllerScrollPosition;
class AiTranscriptScrollState;
class ControllerAiAssistant;

// The AI assistant's side panel: the chat body with its overlays and the
// composer bar. Every decision about chats, turns and queues is the
// assistant's; the panel shows, forwards the user's actions, turns the
// assistant's answers into snack bars and keeps the transcript's end in view.
class AiAssistantPanelWidget : public QWidget {
    Q_OBJECT
public:
    // The asker of a prompt rewrite's confirmation; true lets it run.
    using OptimizationConfirm = std::function<QCoro::Task<bool>(QWidget *context, QString warningMessage)>;

    // Reads the assistant from the controller container.
    explicit AiAssistantPanelWidget(QWidget *parent = nullptr);
    explicit AiAssistantPanelWidget(ControllerAiAssistant &assistant, QWidget *parent = nullptr);
    ~AiAssistantPanelWidget() override;

    ControllerAiAssistant &assistant() const { return *_assistant; }
    AiChatTranscriptPane transcriptPane() const;
    AiChatHeaderWidget *header() const { return m_header; }
    // "chat-open" while a conversation is open, else "chat-empty".
    QString bodyKey() const { return m_bodyKey; }
    // Rebuilt from scratch whenever its key changes.
    QWidget *body() const { return m_body; }
    AiChatMessageList *messageList() const { return m_list; }
    assistant_panel::EmptyChatState *emptyChatState() const { return m_emptyState; }
    assistant_panel::ChatHydratingPlaceholder *hydratingPlaceholder() const { return m_hydrating; }
    assistant_panel::ChatListEdgeFade *topFade() const { return m_topFade; }
    assistant_panel::ChatListEdgeFade *bottomFade() const { return m_bottomFade; }
    assistant_panel::ScrollToBottomButton *scrollToBottomButton() const { return m_scrollButton; }
    AiAgentModeSwitchToast *modeSwitchToast() const { return m_modeToast; }
    AiAssistantComposerBarWidget *composerBar() const { return m_composerBar; }
    bool composerVisible() const { return _composerVisible; }
    AiComposerMentionTextEditingController &promptController() { return _promptController; }
    OrvaneSmoothScrollController &scrollController() { return _scrollController; }
    // What the composer bar calls: send, optimise, attach, drop and the rest.
    const AiComposerBarCallbacks &composerCallbacks() const { return m_callbacks; }
    bool stickToBottom() const;
    bool nearBottom() const;
    AiTranscriptScrollState &scrollState() const { return *m_scroll; }
    bool isSending(const QString &chatId) const { return _sendingChatIds.contains(chatId); }

    // Gives the keyboard to the prompt field while the composer shows;
    // false when it does not show (yet).
    bool focusComposer();

    // Replaces the confirmation a prompt rewrite asks for.
    void setOptimizationConfirm(OptimizationConfirm confirm) { m_optimizationConfirm = std::move(confirm); }

Q_SIGNALS:
    // The composer bar came into view.
    void composerShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab walks the panel as it reads: the header, the transcript top to
    // bottom, then the composer. Qt's own chain follows creation, and the
    // transcript's rows are made long after the composer.
    bool focusNextPrevChild(bool next) override;

private:
    void _init();
    // The transcript holding the focus scrolls with the reading keys.
    bool _scrollTranscriptForKey(const QKeyEvent *event);
    // A control holding the focus in the panel went away (its row was
    // rebuilt): the focus stays in the panel, so its keys keep working.
    void _keepFocusInPanel(QWidget *lost);
    bool _losesFocusInTranscript(const QWidget *lost) const;
    QWidget *_focusHomeFor(bool inTranscript);
    // Re-reads the assistant and applies what changed.
    void _onAssistantChanged();
    bool _hasOpenConversation() const;
    AiChatTranscriptPaneInputs _paneInputs() const;
    bool _shouldShowChatLoading() const { return transcriptPane() == AiChatTranscriptPane::loading; }
    void _buildChatBody();
    void _placeOverlays();
    void _refreshEmptyState();
    std::optional<QString> _designScreenTitle() const;
    void _updateComposerVisibility(bool open);
    void _updateComposerState();
    void _updateScrollButton();

    // Prompt field synchronisation.
    void _onPromptTextChanged(const QString &promptText);
    void _syncPromptFieldFromProvider();
    void _setFieldText(const QString &text);
    void _focusPromptAfterAttach();
    void _focusPromptField();
    void _unfocusPromptField();
    void _restorePrompt(const QString &text);

    // The composer's actions.
    QCoro::Task<void> _sendPrompt();
    QCoro::Task<void> _send(QString chatId, QString text);
    QCoro::Task<void> _dropFiles(QStringList paths);
    QCoro::Task<void> _attachFiles();
    // Shows why attaching failed, else brings the prompt back into focus.
    QCoro::Task<void> _finishAttach(QCoro::Task<std::optional<QString>> attaching);
    QCoro::Task<void> _regeneratePrompt();
    void _showSnackBar(const QString &message);
    void _showPanelNotice(const QString &message);
    void _onComposerError();

    // Scrolling: the transcript's scroll state decides, the panel tells it
    // what changed.
    void _initScrollState();
    void _onTranscriptMaybeChanged();
    void _jumpToBottom();

    // Keyboard.
    void _installTabOrder();
    QList<QWidget *> _tabStopsInReadingOrder() const;
    // Scrolls the transcript until the control Tab reached is in view.
    void _revealInTranscript(QWidget *stop);

    ControllerAiAssistant *_assistant;
    AiComposerMentionTextEditingController _promptController;
    OrvaneSmoothScrollController _scrollController;
    QString _lastSyncedPromptText;
    QSet<QString> _sendingChatIds;
    // Chats whose prompt was sent while their last send was still finishing
    // (its turn over, its saves and follow-up calls not yet): it goes once
    // that send has returned.
    QSet<QString> _sendAfterSendingChatIds;
    bool _composerVisible = false;

    AiTranscriptControllerScrollPosition *m_scrollPort = nullptr;
    AiTranscriptScrollState *m_scroll = nullptr;
    // What the reveal listens to, as last seen.
    std::optional<std::tuple<bool, bool, bool, int, std::optional<QString>>> m_seenRevealInputs;
    // The pane showed its loading placeholder at the last build.
    bool m_builtLoading = false;

    // Values last seen of the assistant; each listener acts on its own change.
    bool m_seenOpen = false;
    std::optional<QString> m_seenChatId;
    QString m_seenPromptText;
    qint64 m_seenFocusRequest = 0;
    std::optional<QString> m_seenComposerError;
    // Bumped whenever the composer bar's visibility is decided anew, so a
    // show waiting for the end of the frame knows it is still wanted.
    qint64 m_composerVisibilityGeneration = 0;

    AiComposerBarCallbacks m_callbacks;
    OptimizationConfirm m_optimizationConfirm;
    QString m_bodyKey;
    AiChatHeaderWidget *m_header = nullptr;
    QWidget *m_bodyHost = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_bodyContent = nullptr;
    AiChatMessageList *m_list = nullptr;
    assistant_panel::EmptyChatState *m_emptyState = nullptr;
    assistant_panel::ChatHydratingPlaceholder *m_hydrating = nullptr;
    assistant_panel::ChatListEdgeFade *m_topFade = nullptr;
    assistant_panel::ChatListEdgeFade *m_bottomFade = nullptr;
    assistant_panel::ScrollToBottomButton *m_scrollButton = nullptr;
    AiAgentModeSwitchToast *m_modeToast = nullptr;
    AiAssistantComposerBarWidget *m_composerBar = nullptr;
    QAction *m_focusPromptAction = nullptr;
    QMetaObject::Connection m_focusLossWatch;
    // The empty state names the surface it is on; the surface is the IDE's.
    Subscription m_surfaceWatch;
};

} // namespace orvane
