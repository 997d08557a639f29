/*
 * Joins the assistant controller to a header, a transcript body and a composer bar stacked in one
 * column. Changes come in through `_onAssistantChanged`, which compares the controller with the
 * `m_seen...` copies, runs the one-off reactions and then brings body and bar up to date. Typing
 * and button presses go out through `m_callbacks`, with longer work started as coroutines that
 * check a QPointer before touching the panel after a wait. Scroll decisions belong to `m_scroll`,
 * which reads the panel through host functions and can ask for `_buildChatBody`. The scroll state
 * has to exist before the first body is built, and it goes after the body.
 */
#include "app/ai/panel/ai_assistant_panel_widget.h"

#include "app/ai/composer/orvane_composer_notice_helper.h"
#include "app/ai/composer_bar/ai_prompt_optimization_confirm_dialog.h"
#include "app/ai/composer_bar/ai_prompt_queue_widget.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_surface_notifier.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/ai/panel/ai_agent_mode_switch_toast.h"
#include "app/ai/panel/ai_chat_header_widget.h"
#include "app/ai/panel/ai_chat_message_list.h"
#include "app/ai/panel/ai_transcript_controller_scroll_position.h"
#include "app/ai/panel/ai_transcript_scroll_state.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/design/design_screen_inventory_helper.h"
#include "app/platform/project_type.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QVBoxLayout>

#include <utility>

namespace orvane {

namespace {

// Both keys serve as the body's object name and decide when `_buildChatBody` replaces the whole
// body. "chat-empty" means that no conversation is open: an open chat without messages has the key
// "chat-open" and shows an `EmptyChatState` inside it.
const QString kPanelBodyOpen = QStringLiteral("chat-open");
const QString kPanelBodyEmpty = QStringLiteral("chat-empty");
constexpr qint64 kPanelNoticeMs = 4000;
constexpr int kPanelButtonBottomGap = 10;

} // namespace

AiAssistantPanelWidget::AiAssistantPanelWidget(QWidget *parent)
    : AiAssistantPanelWidget(appContainer().read<ControllerAiAssistant>(), parent)
{
}

// The controller is kept by address and not deleted here. The scroll controller is a member, so
// its address can be handed to the list, the scroll port and the connections for as long as the
// panel lives.
AiAssistantPanelWidget::AiAssistantPanelWidget(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), _assistant(&assistant), _scrollController(0.0, true, QStringLiteral("AiAssistantPanel"))
{
    _init();
}

// Deletes these children by hand because QWidget would delete them only after the panel's own
// members, the scroll and prompt controllers among them, were already gone.
AiAssistantPanelWidget::~AiAssistantPanelWidget()
{
    // What dies with the panel is no loss to mend.
    disconnect(m_focusLossWatch);
    // The list and the bar hold the scroll and text controllers: they go first.
    delete m_body;
    // With `m_body` null, `_placeOverlays` returns at once should the host still be resized during
    // the rest of the teardown.
    m_body = nullptr;
    delete m_composerBar;
    m_composerBar = nullptr;
    // Before the scroll controller it listens to.
    delete m_scroll;
    m_scroll = nullptr;
    delete m_scrollPort;
    m_scrollPort = nullptr;
}

// The order counts: widgets first, then the scroll state, then the `m_seen...` copies, and only
// after them the controller's signal, so that the first notification reports just what changed
// since. The body is built last because it needs both the host widget and `m_scroll`.
void AiAssistantPanelWidget::_init()
{
    setObjectName(QStringLiteral("AiAssistantPanelWidget"));
    _installTabOrder();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, rgba(OrvaneColors::baseSurface));
    setPalette(pal);

    m_optimizationConfirm = [](QWidget *context, QString warningMessage) {
        return showAiPromptOptimizationConfirmDialog(context, warningMessage);
    };
    m_callbacks.send = [this] { spawn(_sendPrompt(), QStringLiteral("AiAssistantPanelWidget._sendPrompt")); };
    m_callbacks.optimize = [this] {
        spawn(_regeneratePrompt(), QStringLiteral("AiAssistantPanelWidget._regeneratePrompt"));
    };
    m_callbacks.attach = [this] { spawn(_attachFiles(), QStringLiteral("AiAssistantPanelWidget._attachFiles")); };
    m_callbacks.drop = [this](const QStringList &paths) {
        spawn(_dropFiles(paths), QStringLiteral("AiAssistantPanelWidget._dropFiles"));
    };
    m_callbacks.removeAttachment = [this](const QString &id) { _assistant->removePendingAttachment(id); };
    m_callbacks.removeChip = [this](const QString &id) { _assistant->removeComposerContextChip(id); };
    m_callbacks.stop = [this] { _assistant->stopStreaming(); };
    m_callbacks.textChanged = [this](const QString &text) {
        _assistant->setPromptText(text, false);
        // What was typed is marked as seen, read back as the controller stored it. Otherwise the
        // next `_onAssistantChanged` would take it for an outside change and could write the
        // compacted text into the field, moving the caret to the end while the user types.
        _lastSyncedPromptText = _assistant->composer()._promptText;
        m_seenPromptText = _lastSyncedPromptText;
    };
    m_callbacks.cancelEdit = [this] { _assistant->cancelComposerPromptEdit(); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new AiChatHeaderWidget(*_assistant, this);
    layout->addWidget(m_header);
    m_bodyHost = new QWidget(this);
    m_bodyHost->setObjectName(QStringLiteral("AiAssistantPanelBodyHost"));
    layout->addWidget(m_bodyHost, 1);
    m_bodyHost->installEventFilter(this);
    m_composerBar = new AiAssistantComposerBarWidget(&_promptController, new AiPromptQueueWidget(*_assistant),
                                                     m_callbacks, this);
    layout->addWidget(m_composerBar);

    // Meta+I focuses the prompt; held down it keeps doing so.
    m_focusPromptAction = new QAction(this);
    m_focusPromptAction->setShortcut(QKeySequence(Qt::MetaModifier | Qt::Key_I));
    // The shortcut works while the focus is on the panel or one of its children. On macOS, Qt by
    // default binds `MetaModifier` to the Control key.
    m_focusPromptAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_focusPromptAction->setAutoRepeat(true);
    connect(m_focusPromptAction, &QAction::triggered, this, [this] {
        if (_hasOpenConversation())
            _focusPromptField();
    });
    addAction(m_focusPromptAction);
    // A focused control dies with its row, and the focus falls to no widget:
    // the panel's shortcut is bound within the panel, so it would go dead.
    m_focusLossWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // A null `now` means that no widget took the focus; a move to another widget is left
        // alone. The panel is ruled out by name because `isAncestorOf` also answers true for the
        // widget itself.
        if (!now && old && old != this && isAncestorOf(old))
            _keepFocusInPanel(old);
    });

    _initScrollState();

    ControllerAiAssistant &assistant = *_assistant;
    // The first visibility is set directly, without the frame's wait and the `composerShown`
    // signal that a conversation opened later goes through in `_updateComposerVisibility`.
    _composerVisible = _hasOpenConversation();
    m_composerBar->setVisible(_composerVisible);
    m_seenOpen = _composerVisible;
    m_seenChatId = assistant.chat()._selectedChatId;
    m_seenFocusRequest = assistant.composer()._composerFocusRequest;
    m_seenComposerError = assistant.composerError();
    _lastSyncedPromptText = assistant.composer()._promptText;
    m_seenPromptText = _lastSyncedPromptText;
    _setFieldText(AiComposerMentionFormatter::compactMentionText(_lastSyncedPromptText));

    connect(&assistant, &ChangeNotifier::changed, this, [this] { _onAssistantChanged(); });
    // `m_scroll` is the context object here and for the scroll controller's signals, so these
    // calls end when the destructor deletes it. This connection goes straight to the scroll state
    // and does not itself rebuild the body.
    connect(&assistant.streamSurface(), &ChangeNotifier::changed, m_scroll,
            [this] { m_scroll->onStreamSurfaceChanged(); });
    // Of what the panel shows, the empty state is what this watch updates: its texts and its
    // design flag depend on the surface. With a list or the loading placeholder in place there is
    // nothing to do.
    m_surfaceWatch = assistant.environment().ide().watchDesignSurface([this] {
        if (m_emptyState)
            _refreshEmptyState();
    });
    _buildChatBody();
    _updateComposerState();
    // An error that was there before the panel has just been copied into `m_seenComposerError`, so
    // `_onAssistantChanged` would see no change and pass over it. It is therefore reported here.
    if (m_seenComposerError)
        _onComposerError();
    const QPointer<AiAssistantPanelWidget> self(this);
    // The controller can go before the panel does (a signed-out session, a
    // test's container reset) while this frame is still due.
    const QPointer<ControllerAiAssistant> controller(&assistant);
    afterFrame(this, [self, controller] {
        if (self && controller)
            self->m_scroll->onFirstFrame(self->_hasOpenConversation());
    });
}

// The scroll state knows the panel through the functions in `Host`, which read the controller at
// the moment they are called and keep no copies. They capture `this`, which holds because the
// destructor deletes `m_scroll` while the panel's members still exist.
void AiAssistantPanelWidget::_initScrollState()
{
    m_scrollPort = new AiTranscriptControllerScrollPosition(&_scrollController, this);
    AiTranscriptScrollState::Host host;
    // True without a check, because the scroll state does not outlive the panel.
    host.mounted = [] { return true; };
    host.liveChat = [this] {
        return _assistant->isStreamingInSelectedChat() || _assistant->isSelectedChatTurnFinishing();
    };
    host.panelLoading = [this] { return _shouldShowChatLoading(); };
    host.selectedChatId = [this] { return _assistant->chat()._selectedChatId; };
    host.messagesLoading = [this] { return _assistant->transcript()._isLoadingMessages; };
    host.transcriptEmpty = [this] { return _assistant->transcript()._messages.isEmpty(); };
    // Gives the last message's uid and whether the user wrote it: a user's message with uid "m7"
    // gives ("m7", true), a reply gives its uid with false. An empty transcript gives no value,
    // which also keeps `last()` from being called on an empty list.
    host.lastMessage = [this]() -> std::optional<std::pair<QString, bool>> {
        const QList<MessageModel> &messages = _assistant->transcript()._messages;
        if (messages.isEmpty())
            return std::nullopt;
        return std::make_pair(messages.last().uid, messages.last().role == MessageRole::user);
    };
    host.rebuild = [this] { _buildChatBody(); };
    // A child of the panel: its timers and frame callbacks end with it.
    m_scroll = new AiTranscriptScrollState(std::move(host), this);
    m_scroll->setPosition(m_scrollPort);
    connect(&_scrollController, &OrvaneScrollController::changed, m_scroll, [this] { m_scroll->onUserScroll(); });
    connect(&_scrollController, &OrvaneScrollController::metricsChanged, m_scroll, [this] {
        m_scroll->scheduleLayoutSync();
        m_scroll->onUserScroll();
    });
    // All three signals lead to the same method, since it sets the button and both fades together.
    connect(m_scroll, &AiTranscriptScrollState::nearBottomChanged, this, [this] { _updateScrollButton(); });
    connect(m_scroll, &AiTranscriptScrollState::showTopFadeChanged, this, [this] { _updateScrollButton(); });
    connect(m_scroll, &AiTranscriptScrollState::showBottomFadeChanged, this, [this] { _updateScrollButton(); });
}

bool AiAssistantPanelWidget::stickToBottom() const { return m_scroll->stickToBottom(); }
bool AiAssistantPanelWidget::nearBottom() const { return m_scroll->nearBottom(); }

// Has to run before `_buildChatBody` in `_onAssistantChanged`: `m_builtLoading` then still tells
// what the previous build showed. On the change that ends the loading it is therefore still true,
// and the scroll state is not told of a transcript change yet.
void AiAssistantPanelWidget::_onTranscriptMaybeChanged()
{
    ControllerAiAssistant &assistant = *_assistant;
    const bool open = _hasOpenConversation();
    if (open) {
        // The reveal is tried again when one of these five values differs from the last time.
        // Messages going from 0 to 12 while loading turns false, seen in one notification, make
        // one attempt; text added to an existing message changes none of the five and makes none.
        const std::tuple<bool, bool, bool, int, std::optional<QString>> reveal{
            assistant.chat()._isLoadingProjectFiles, assistant.transcript()._isLoadingMessages,
            assistant.isSelectedChatRestorePending(), int(assistant.transcript()._messages.size()),
            assistant.chat()._selectedChatId};
        if (reveal != m_seenRevealInputs) {
            m_seenRevealInputs = reveal;
            m_scroll->tryCompleteInitialChatReveal();
        }
    }
    // What the loading pane showed is not a transcript yet.
    if (!m_builtLoading)
        m_scroll->onTranscriptChanged(int(assistant.transcript()._messages.size()),
                                      assistant.isStreamingInSelectedChat(), assistant.isSelectedChatTurnFinishing());
}

// ---- State read from the assistant -------------------------------------------------------------

bool AiAssistantPanelWidget::_hasOpenConversation() const { return _assistant->chat().hasOpenConversation(); }

AiChatTranscriptPaneInputs AiAssistantPanelWidget::_paneInputs() const
{
    ControllerAiAssistant &assistant = *_assistant;
    AiChatTranscriptPaneInputs in;
    in.conversationOpen = _hasOpenConversation();
    in.transcriptEmpty = _assistant->transcript()._messages.isEmpty();
    in.streaming = assistant.isStreamingInSelectedChat();
    in.finishing = assistant.isSelectedChatTurnFinishing();
    in.selectedChatDraft = assistant.chat().isSelectedChatDraft();
    in.selectedChatMessagesLoading = _assistant->transcript()._isLoadingMessages;
    in.filesLoading = assistant.chat()._isLoadingProjectFiles;
    in.chatsLoading = assistant.chat().isChatsLoading();
    in.restorePending = assistant.isSelectedChatRestorePending();
    return in;
}

// Worked out afresh from the controller on each call, so it does not depend on what
// `_buildChatBody` last put in place.
AiChatTranscriptPane AiAssistantPanelWidget::transcriptPane() const
{
    return AiChatTranscriptPaneX::paneFor(_paneInputs());
}

void AiAssistantPanelWidget::_onAssistantChanged()
{
    ControllerAiAssistant &assistant = *_assistant;

    const bool open = _hasOpenConversation();
    if (open != m_seenOpen) {
        m_seenOpen = open;
        // Closing hides the bar at once, while opening shows it a frame later; the body itself
        // switches further down, in `_buildChatBody`.
        _updateComposerVisibility(open);
        if (!open)
            _unfocusPromptField();
    }

    // Comes before the prompt check below: the sync marks the new chat's prompt as seen, so that
    // check finds nothing left to do. Inside, the old chat's text has to be saved before the sync
    // overwrites the field. Going from chat "a" with "fix the" typed to chat "b" with no prompt,
    // "a" is given "fix the" and then the field is emptied.
    const std::optional<QString> chatId = assistant.chat()._selectedChatId;
    if (chatId != m_seenChatId) {
        const std::optional<QString> previous = std::exchange(m_seenChatId, chatId);
        // The chat being left keeps what the field held as its draft.
        if (previous && !previous->isEmpty())
            assistant.repairStashedComposerPrompt(*previous, _promptController.text());
        _syncPromptFieldFromProvider();
        m_scroll->onChatSwitched();
    }

    const QString promptText = assistant.composer()._promptText;
    if (promptText != m_seenPromptText) {
        m_seenPromptText = promptText;
        _onPromptTextChanged(promptText);
    }

    // The request is a number compared for difference, so a new value asks for the focus again
    // even if the prompt text is unchanged. Two waits pass before the field is focused: one here,
    // another in `_focusPromptAfterAttach`.
    const qint64 focusRequest = assistant.composer()._composerFocusRequest;
    if (focusRequest != m_seenFocusRequest) {
        m_seenFocusRequest = focusRequest;
        afterFrame(this, [this] { _focusPromptAfterAttach(); });
    }

    const std::optional<QString> composerError = assistant.composerError();
    if (composerError != m_seenComposerError) {
        // The copy is updated when the error goes away too. An error that is set, cleared and set
        // again with the same words therefore counts as new and is reported twice.
        m_seenComposerError = composerError;
        if (composerError)
            _onComposerError();
    }

    _onTranscriptMaybeChanged();
    _buildChatBody();
    _updateComposerState();
}

// ---- Body ---------------------------------------------------------------------------------------

void AiAssistantPanelWidget::_buildChatBody()
{
    // Works in two layers. The body with its fades, button and toast is replaced when a
    // conversation opens or closes; the content inside it is replaced when its kind changes.
    // Otherwise the widgets stay and are just refreshed, which is why this can run on every
    // notification without the list being built anew.
    ControllerAiAssistant &assistant = *_assistant;
    const bool open = _hasOpenConversation();
    const QString key = open ? kPanelBodyOpen : kPanelBodyEmpty;
    if (key != m_bodyKey || !m_body) {
        // Switching between an open conversation and none starts the body afresh.
        delete m_body;
        // These widgets were children of the deleted body. Clearing the pointers makes `same`
        // false below, so that content is created for the new body.
        m_bodyContent = nullptr;
        m_list = nullptr;
        m_emptyState = nullptr;
        m_hydrating = nullptr;
        m_bodyKey = key;
        m_body = new QWidget(m_bodyHost);
        m_body->setObjectName(key);
        m_topFade = new assistant_panel::ChatListEdgeFade(Qt::TopEdge, m_body);
        m_bottomFade = new assistant_panel::ChatListEdgeFade(Qt::BottomEdge, m_body);
        m_scrollButton = new assistant_panel::ScrollToBottomButton(m_body);
        connect(m_scrollButton, &assistant_panel::ScrollToBottomButton::tapped, this, [this] { _jumpToBottom(); });
        m_modeToast = new AiAgentModeSwitchToast(assistant, m_body);
        m_body->setGeometry(m_bodyHost->rect());
        m_body->show();
    }

    enum class Content { hydrating, empty, list };
    Content content;
    const int messageCount = int(assistant.transcript()._messages.size());
    // Remembered for the next `_onTranscriptMaybeChanged`. Loading wins over everything else.
    // After that, an open chat with 0 messages shows the empty state when idle but the list while
    // its turn is busy or finishing; with 1 message or more it is the list, and with no open
    // conversation the empty state.
    m_builtLoading = _shouldShowChatLoading();
    if (m_builtLoading)
        content = Content::hydrating;
    else if (open)
        content = messageCount == 0 && !assistant.isSelectedChatTurnBusy() && !assistant.isSelectedChatTurnFinishing()
                      ? Content::empty
                      : Content::list;
    else
        content = Content::empty;

    const bool same = (content == Content::hydrating && m_hydrating) || (content == Content::empty && m_emptyState) ||
                      (content == Content::list && m_list);
    if (!same) {
        delete m_bodyContent;
        m_list = nullptr;
        m_emptyState = nullptr;
        m_hydrating = nullptr;
        switch (content) {
        case Content::hydrating:
            m_bodyContent = m_hydrating = new assistant_panel::ChatHydratingPlaceholder(m_body);
            break;
        case Content::empty:
            m_bodyContent = m_emptyState = new assistant_panel::EmptyChatState(m_body);
            break;
        case Content::list: {
            AiChatMessageListCallbacks callbacks;
            callbacks.isProgrammaticScroll = [this] { return m_scroll->programmaticScroll(); };
            callbacks.onScrollMetricsChanged = [this] { m_scroll->scheduleLayoutSync(); };
            callbacks.onScrollUpIntent = [this] { m_scroll->onUserScrollUpIntent(); };
            callbacks.onUserScrollStart = [this] { m_scroll->onUserScrollSessionStart(); };
            callbacks.onUserScrollEnd = [this] { m_scroll->onUserScrollSessionEnd(); };
            // An opened or closed block is the user's doing: the view stays where it is.
            callbacks.onUserLayoutChange = [this] { m_scroll->breakStickToBottomFromUserScroll(); };
            m_bodyContent = m_list = new AiChatMessageList(assistant, &_scrollController, std::move(callbacks), m_body);
            // Lets `eventFilter` see the list's key presses, which can scroll the transcript.
            m_list->installEventFilter(this);
            break;
        }
        }
        // A child added to a parent that is already visible stays hidden until it is shown, and it
        // is stacked above its older siblings. The overlays are therefore raised over it again,
        // the toast last so that it ends on top.
        m_bodyContent->show();
        m_topFade->raise();
        m_bottomFade->raise();
        m_scrollButton->raise();
        m_modeToast->raise();
    }
    // Content kept from an earlier call gets the current count or texts here, just as newly made
    // content does.
    if (m_list)
        m_list->setMessageCount(messageCount);
    if (m_emptyState)
        _refreshEmptyState();
    // The body has no layout, so new content has no proper geometry until this call.
    _placeOverlays();
    _updateScrollButton();
}

// Needs a non-null `m_emptyState`; both callers check it first. The screen's title is looked up
// just for an open conversation on the design surface, which spares going through the project's
// files in the other cases.
void AiAssistantPanelWidget::_refreshEmptyState()
{
    const bool design = _assistant->environment().ide().isDesignSurface();
    const bool open = _hasOpenConversation();
    const std::optional<QString> screen = open && design ? _designScreenTitle() : std::nullopt;
    m_emptyState->setContent(AiEmptyChatTextsX::textsFor(open, design, screen, _assistant->agentMode()), design);
}

// Finds the screen that belongs to the active file by building the inventory from the current file
// paths. There is no title when no file is active, when its path is empty, or when the file
// matches no screen.
std::optional<QString> AiAssistantPanelWidget::_designScreenTitle() const
{
    ControllerAiAssistant &assistant = *_assistant;
    const std::optional<QString> selected = assistant.environment().ide().activeFilePath();
    if (!selected || selected->isEmpty())
        return std::nullopt;
    QStringList paths;
    for (const FileModel &file : assistant.effectiveFileModels())
        paths.append(file.path);
    // App-stack projects have view files for screens; the rest have pages.
    const bool web = !ProjectType::fromId(assistant.environment().openProjectTypeId().value_or(QString())).isFlutter;
    const std::optional<DesignScreenModel> screen =
        DesignScreenInventoryHelper::matching(DesignScreenInventoryHelper::fromPaths(web, paths), *selected);
    if (!screen)
        return std::nullopt;
    return screen->title;
}

bool AiAssistantPanelWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The body's host is what resizes: the composer bar below it grows and
    // shrinks (queued prompts, a longer prompt, attachments) while the panel
    // keeps its size.
    if (watched == m_bodyHost && event->type() == QEvent::Resize)
        _placeOverlays();
    // Comparing with `watched`, which is not null, also guards against a null `m_list`. The list
    // itself must hold the focus, and a key is swallowed only if it was used for scrolling; other
    // keys go on as usual.
    if (watched == m_list && event->type() == QEvent::KeyPress && m_list->hasFocus()
        && _scrollTranscriptForKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// The overlays lie on top of the content, so they are placed by hand instead of by a layout. The
// body takes the host's size first because all the other places are worked out from it. The host
// can be resized before the first body is built, hence the check.
void AiAssistantPanelWidget::_placeOverlays()
{
    if (!m_body)
        return;
    m_body->setGeometry(m_bodyHost->rect());
    const QRect area = m_body->rect();
    if (m_bodyContent)
        m_bodyContent->setGeometry(area);
    m_topFade->setGeometry(0, 0, area.width(), assistant_panel::ChatListEdgeFade::fadeHeight);
    m_bottomFade->setGeometry(0, area.height() - assistant_panel::ChatListEdgeFade::fadeHeight, area.width(),
                              assistant_panel::ChatListEdgeFade::fadeHeight);
    const int button = assistant_panel::ScrollToBottomButton::buttonSize;
    // Centred, with its lower edge 10 pixels above the body's: in a body of 400 by 600 the
    // 32-pixel button rests at x = (400 - 32) / 2 = 184 and y = 600 - 10 - 32 = 558.
    m_scrollButton->setRestingPos(QPoint((area.width() - button) / 2, area.height() - kPanelButtonBottomGap - button));
    m_modeToast->placeIn(area);
}

// The scroll state's signals are connected before the first body exists, so the button may not be
// there yet.
void AiAssistantPanelWidget::_updateScrollButton()
{
    if (!m_scrollButton)
        return;
    ControllerAiAssistant &assistant = *_assistant;
    // Away from the bottom the button shows, unless there is no transcript to scroll: while
    // loading, with no open conversation, or with no messages and no busy turn. The fades follow
    // the scroll state alone and are not held back by these cases.
    bool shown = !m_scroll->nearBottom();
    if (_shouldShowChatLoading() || !_hasOpenConversation() ||
        (assistant.transcript()._messages.isEmpty() && !assistant.isSelectedChatTurnBusy()))
        shown = false;
    m_scrollButton->setShown(shown);
    m_topFade->setActive(m_scroll->showTopFade());
    m_bottomFade->setActive(m_scroll->showBottomFade());
}

// ---- Composer bar -----------------------------------------------------------------------------

void AiAssistantPanelWidget::_updateComposerVisibility(bool open)
{
    // The number makes a pending show out of date. Opening takes 1 and schedules the show; closing
    // within the same frame takes 2, so the callback finds 1 against 2 and does nothing. After
    // open, close and open again, the callback holding 3 is the one that shows the bar, and
    // `composerShown` is emitted once.
    const qint64 generation = ++m_composerVisibilityGeneration;
    if (!open) {
        if (_composerVisible) {
            _composerVisible = false;
            m_composerBar->setVisible(false);
        }
        return;
    }
    if (_composerVisible)
        return;
    // The bar follows the body, which switched to the open conversation in this frame.
    afterFrame(this, [this, generation] {
        if (generation != m_composerVisibilityGeneration || !_hasOpenConversation())
            return;
        _composerVisible = true;
        m_composerBar->setVisible(true);
        // The queued count was frozen while the bar was hidden, so the state is read again now
        // that `_composerVisible` is true.
        _updateComposerState();
        Q_EMIT composerShown();
    });
}

void AiAssistantPanelWidget::_updateComposerState()
{
    ControllerAiAssistant &assistant = *_assistant;
    // A complete new state is made on each call and nothing is patched, so a flag that has ended
    // in the controller falls back here without further care.
    AiComposerBarState state;
    state.busy = assistant.isSelectedChatTurnBusy();
    state.canQueue = assistant.canQueueInSelectedChat();
    state.queuePending = assistant.isSelectedChatQueuePending();
    state.editing = assistant.composer().isEditingComposerPromptInSelectedChat();
    state.optimizing = assistant.billing()._isOptimizingPrompt;
    // The count is only watched while the bar shows.
    state.queuedPromptCount = _composerVisible ? assistant.queuedPromptCount() : m_composerBar->state().queuedPromptCount;
    state.pendingAttachments = assistant.composer().pendingAttachments();
    state.contextChips = _assistant->composerContextChips();
    state.agentMode = assistant.agentMode();
    _promptController.setPendingAttachments(state.pendingAttachments);
    m_composerBar->setState(state);
}

// ---- Prompt field -------------------------------------------------------------------------------

void AiAssistantPanelWidget::_setFieldText(const QString &text)
{
    // Equal text is left alone, which keeps the caret and the selection. Other text puts the caret
    // at its end: "hello" gives position 5.
    if (_promptController.text() == text)
        return;
    TextEditingValue value;
    value.text = text;
    value.selection = TextSelection::collapsed(int(text.size()));
    _promptController.setValue(value);
}

// The controller holds the full prompt while the field shows its compacted form, so the comparison
// is with the last full text synced and not with the field's content.
void AiAssistantPanelWidget::_onPromptTextChanged(const QString &promptText)
{
    if (promptText == _lastSyncedPromptText)
        return;
    _lastSyncedPromptText = promptText;
    _setFieldText(AiComposerMentionFormatter::compactMentionText(promptText));
}

// Unlike `_onPromptTextChanged`, this does not stop when the stored text equals the last synced
// one. On a chat switch the field may hold something else although both chats store the same
// prompt.
void AiAssistantPanelWidget::_syncPromptFieldFromProvider()
{
    const QString promptText = _assistant->composer()._promptText;
    _lastSyncedPromptText = promptText;
    m_seenPromptText = promptText;
    _setFieldText(AiComposerMentionFormatter::compactMentionText(promptText));
}

void AiAssistantPanelWidget::_focusPromptAfterAttach()
{
    _syncPromptFieldFromProvider();
    afterFrame(this, [this] { _focusPromptField(); });
}

void AiAssistantPanelWidget::_focusPromptField()
{
    if (QWidget *field = m_composerBar->promptField())
        field->setFocus(Qt::ShortcutFocusReason);
}

// False means that the focus was not moved. That includes the frame between the opening of a
// conversation and the showing of its bar, when `_composerVisible` is still false.
bool AiAssistantPanelWidget::focusComposer()
{
    QWidget *field = m_composerBar->promptField();
    if (!_composerVisible || !field || !field->isVisible())
        return false;
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

void AiAssistantPanelWidget::_unfocusPromptField()
{
    // The focus goes up to the panel. Clearing it on the field would not do:
    // the field hands its focus to its editor, and the window would keep the
    // editor as its focused child while the application has none, so keys
    // went on into the prompt and Meta+I typed an "i" there.
    if (QWidget *field = m_composerBar->promptField(); field && field->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void AiAssistantPanelWidget::_restorePrompt(const QString &text)
{
    _setFieldText(text);
    _assistant->setPromptText(text);
}

// ---- Actions -----------------------------------------------------------------------------------

QCoro::Task<void> AiAssistantPanelWidget::_sendPrompt()
{
    // Content takes one of three ways: an edited prompt is sent at once, a chat that cannot queue
    // sends directly, and one that can queue puts the prompt in its queue. Text of blanks alone is
    // no content, but an attachment or a context chip is enough without text.
    ControllerAiAssistant &assistant = *_assistant;
    if (!_hasOpenConversation() || assistant.billing()._isOptimizingPrompt)
        co_return;
    const QString chatId = assistant.chat()._selectedChatId.value_or(QString());
    if (chatId.isEmpty())
        co_return;

    const QString text = _promptController.text().trimmed();
    const bool hasContent = !text.isEmpty() || !assistant.composer().pendingAttachments().isEmpty() ||
                            !assistant.composerContextChips().isEmpty();
    const bool editing = assistant.composer().isEditingComposerPromptInSelectedChat();
    const bool canQueue = assistant.canQueueInSelectedChat();

    // Queued prompts go first: an idle chat sends them before anything new.
    if (assistant.isSelectedChatQueuePending() && !canQueue && !editing) {
        if (hasContent)
            _showPanelNotice(QStringLiteral("Wait for queued messages to send first."));
        co_return;
    }
    if (editing) {
        if (hasContent) {
            QCoro::Task<void> sending = _send(chatId, text);
            co_await std::move(sending);
        }
        co_return;
    }
    if (!canQueue) {
        if (_sendingChatIds.contains(chatId)) {
            // Nothing busy to queue behind, yet the last send has not
            // returned: refusing would leave the text with no word why.
            if (hasContent)
                _sendAfterSendingChatIds.insert(chatId);
            co_return;
        }
        if (hasContent) {
            QCoro::Task<void> sending = _send(chatId, text);
            co_await std::move(sending);
        }
        co_return;
    }
    if (!hasContent)
        co_return;
    _unfocusPromptField();
    // The field and the stored prompt are emptied before the queue is asked; if it refuses,
    // `_restorePrompt` puts the text back in both.
    _promptController.clear();
    assistant.setPromptText(QString());
    if (!assistant.enqueuePrompt(text)) {
        _showPanelNotice(QStringLiteral("Could not queue an empty message."));
        _restorePrompt(text);
    }
}

// The strings are taken by value so that the coroutine's frame holds them across the wait. While
// the chat's id is in `_sendingChatIds`, a further press that cannot queue is noted instead of
// sent.
QCoro::Task<void> AiAssistantPanelWidget::_send(QString chatId, QString text)
{
    ControllerAiAssistant &assistant = *_assistant;
    QPointer<AiAssistantPanelWidget> self(this);
    _unfocusPromptField();
    _promptController.clear();
    _sendingChatIds.insert(chatId);
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<QString>> sending = assistant.sendPrompt(text);
        failure = co_await std::move(sending);
    } catch (...) {
        if (self) {
            // Without this the chat would count as sending for good after an exception, and later
            // presses would be noted but not sent.
            self->_sendingChatIds.remove(chatId);
            self->_sendAfterSendingChatIds.remove(chatId);
        }
        throw;
    }
    if (!self)
        co_return;
    _sendingChatIds.remove(chatId);
    // `remove` tells whether the id was there, so the noted press is read and used up in one step,
    // after a failure as well.
    const bool sendNext = _sendAfterSendingChatIds.remove(chatId);
    if (failure) {
        _showSnackBar(*failure);
        _restorePrompt(text);
    }
    m_scroll->scrollToBottomAfterLayout(true);
    // The prompt sent meanwhile, as the field holds it now, while its chat
    // is still the one shown.
    if (sendNext && !failure && assistant.chat().selectedChatId() == std::optional<QString>(chatId))
        spawn(_sendPrompt(), QStringLiteral("AiAssistantPanelWidget._sendPrompt"));
}

// By value, since the coroutine goes on after the callback that passed the list has returned.
QCoro::Task<void> AiAssistantPanelWidget::_dropFiles(QStringList paths)
{
    QCoro::Task<void> attaching = _finishAttach(_assistant->attachDroppedPaths(paths));
    co_await std::move(attaching);
}

QCoro::Task<void> AiAssistantPanelWidget::_attachFiles()
{
    QCoro::Task<void> attaching = _finishAttach(_assistant->pickAndAttachFiles());
    co_await std::move(attaching);
}

// The common end of picking and dropping files. No failure text counts as success, and the prompt
// gets the focus.
QCoro::Task<void> AiAssistantPanelWidget::_finishAttach(QCoro::Task<std::optional<QString>> attaching)
{
    QPointer<AiAssistantPanelWidget> self(this);
    const std::optional<QString> failure = co_await std::move(attaching);
    if (!self)
        co_return;
    if (failure)
        _showSnackBar(*failure);
    else
        _focusPromptAfterAttach();
}

QCoro::Task<void> AiAssistantPanelWidget::_regeneratePrompt()
{
    ControllerAiAssistant &assistant = *_assistant;
    QPointer<AiAssistantPanelWidget> self(this);
    const QString text = _promptController.text().trimmed();
    if (text.isEmpty()) {
        _showPanelNotice(QStringLiteral("Enter a draft message to optimize."));
        co_return;
    }
    if (assistant.isStreaming() || assistant.billing()._isOptimizingPrompt)
        co_return;
    // `regeneratePromptWithAi` is called without a text, so the trimmed draft is given to the
    // controller beforehand.
    assistant.setPromptText(text);
    QCoro::Task<AiPromptOptimizationPreflight> checking = assistant.preflightPromptOptimization(text);
    const AiPromptOptimizationPreflight preflight = co_await std::move(checking);
    if (!self)
        co_return;
    if (preflight.error) {
        _showSnackBar(*preflight.error);
        co_return;
    }
    if (!preflight.warningMessage)
        co_return;
    QCoro::Task<bool> asking = m_optimizationConfirm(this, *preflight.warningMessage);
    const bool confirmed = co_await std::move(asking);
    // The panel can be gone by the time the dialog is answered, so `self` is tested along with the
    // answer.
    if (!self || !confirmed)
        co_return;
    QCoro::Task<std::optional<QString>> rewriting = assistant.regeneratePromptWithAi();
    const std::optional<QString> failure = co_await std::move(rewriting);
    if (self && failure)
        self->_showSnackBar(*failure);
}

void AiAssistantPanelWidget::_showSnackBar(const QString &message)
{
    OrvaneComposerNoticeHelper::showSnackBar(this, message);
}

void AiAssistantPanelWidget::_showPanelNotice(const QString &message)
{
    OrvaneScaffoldMessenger *host = OrvaneScaffoldMessenger::of(this);
    if (!host)
        return;
    // The notice on show is hidden first, so a newer one takes its place. Without a messenger
    // around the panel the notice is dropped.
    host->hideCurrentSnackBar();
    SnackBarRequest request;
    request.content = message;
    request.durationMs = kPanelNoticeMs;
    request.behavior = SnackBarBehavior::Floating;
    host->showSnackBar(request);
}

void AiAssistantPanelWidget::_onComposerError()
{
    // The text is taken now: a turn that failed early has ended, and its
    // session with the error gone, by the end of the frame.
    const std::optional<QString> error = _assistant->composerError();
    if (!error)
        return;
    afterFrame(this, [this, text = *error] {
        if (AiCursorDeliveryHelper::shouldShowComposerSnackBar(text))
            OrvaneComposerNoticeHelper::showSnackBar(this, text);
        // Cleared whether or not a snack bar was shown, so that the same error set again later is
        // a change for `_onAssistantChanged`.
        _assistant->clearComposerError();
    });
}

// ---- Scrolling ----------------------------------------------------------------------------------

void AiAssistantPanelWidget::_jumpToBottom() { m_scroll->scrollToBottomAfterLayout(true); }

} // namespace orvane
