/*
 * Lists the stored conversations as rows in a scroll area, or one line of text when there are
 * none. A change of the watch key or of the loading state queues a complete rebuild, which throws
 * the old widgets away and makes new ones from the current chat state. Row actions go back to the
 * assistant through callbacks that carry the conversation's id or a copy of its record, since the
 * row that started them may be gone before the work ends.
 */
#include "app/ai/panel/ai_conversation_history_list_widget.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_conversation_history_row_widget.h"
#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

AiConversationHistoryListWidget::AiConversationHistoryListWidget(ControllerAiAssistant &assistant,
                                                                 QWidget *dialogContext, std::function<void()> close,
                                                                 QWidget *parent)
    : QWidget(parent), m_assistant(&assistant), m_dialogContext(dialogContext), m_close(std::move(close))
{
    setObjectName(QStringLiteral("AiConversationHistoryListWidget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuild();
    connect(&assistant, &ChangeNotifier::changed, this, [this] { onAssistantChanged(); });
}

QList<AiConversationHistoryRowWidget *> AiConversationHistoryListWidget::rows() const
{
    // The content widget is missing while the empty text is shown, and the list of rows is then
    // empty.
    return m_content ? m_content->findChildren<AiConversationHistoryRowWidget *>(Qt::FindDirectChildrenOnly)
                     : QList<AiConversationHistoryRowWidget *>();
}

bool AiConversationHistoryListWidget::isEmptyTextShimmering() const
{
    // The parent tells the two texts apart: the loading label sits inside the shimmer widget, the
    // plain one directly in this list.
    return m_emptyLabel && qobject_cast<OrvaneShimmerText *>(m_emptyLabel->parentWidget()) != nullptr;
}

void AiConversationHistoryListWidget::onAssistantChanged()
{
    const AiAssistantChat &chat = m_assistant->chat();
    if (chat.agentConversationListWatchKey() == m_seenKey && chat.isChatsLoading() == m_seenLoading)
        return;
    // Rows report their icons' presses from inside their own handlers: the
    // list is built again once those have returned.
    if (m_rebuildQueued)
        return;
    // Several changes before the event loop runs lead to one rebuild: the first queues it, the
    // others return above. The rebuild reads the state when it runs, so it also covers the later
    // ones. As the call is queued on this object, it is dropped if the list is destroyed first.
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void AiConversationHistoryListWidget::rebuild()
{
    // Cleared first, so that a change signalled from here on can queue another rebuild.
    m_rebuildQueued = false;
    ++m_builds;
    const AiAssistantChat &chat = m_assistant->chat();
    // The key and loading state are recorded together with the build they belong to; later signals
    // are compared with what the list shows.
    m_seenKey = chat.agentConversationListWatchKey();
    m_seenLoading = chat.isChatsLoading();
    // The scroll area owns the content widget and, through it, the rows, so this one delete
    // removes them all and the content pointer only needs clearing. On the first build the pointer
    // is null and nothing happens.
    delete m_area;
    m_area = nullptr;
    m_content = nullptr;
    if (m_emptyLabel) {
        // The shimmer widget owns its label and has to go as a whole. For the plain text the
        // parent is this list, so only the label itself may be deleted.
        QWidget *owner = m_emptyLabel->parentWidget() == this ? m_emptyLabel : m_emptyLabel->parentWidget();
        delete owner;
        m_emptyLabel = nullptr;
    }
    const QList<ChatSessionModel> sessions = chat.chatHistorySessions();
    if (sessions.isEmpty()) {
        const QFont font = orvaneFont(12);
        QPalette pal;
        pal.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
        if (m_seenLoading) {
            auto *shimmer = new OrvaneShimmerText(QStringLiteral("Loading conversations"), this);
            m_emptyLabel = shimmer->label();
            m_layout->addWidget(shimmer);
        } else {
            m_emptyLabel = new QLabel(QStringLiteral("No conversations yet"), this);
            m_layout->addWidget(m_emptyLabel);
        }
        m_emptyLabel->setTextFormat(Qt::PlainText);
        m_emptyLabel->setFont(font);
        m_emptyLabel->setPalette(pal);
        m_emptyLabel->setContentsMargins(8, 8, 8, 8);
        return;
    }
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setWidgetResizable(true);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    const QPointer<ControllerAiAssistant> assistant(m_assistant);
    const std::optional<QString> selected = chat._selectedChatId;
    // Starts at the 8 pixels of bottom margin set on the row layout. Three rows of 40 give 8 + 120
    // = 128; the area gets that height, or maxListHeight if that is smaller.
    int height = 8;
    for (const ChatSessionModel &session : sessions) {
        AiConversationHistoryRowWidget::Inputs inputs;
        inputs.chat = session;
        // With no chat selected the optional is empty and equals no id, so no row is marked.
        inputs.selected = selected == session.uid;
        inputs.busy = chat.isChatSessionBusy(session.uid);
        inputs.done = chat.showChatSessionDone(session.uid);
        const QString id = session.uid;
        AiConversationHistoryRowWidget::Actions actions;
        actions.select = [this, id] { _selectConversation(id); };
        actions.togglePin = [assistant, id] {
            if (assistant)
                spawn(assistant->toggleChatPinned(id), QStringLiteral("AiConversationHistoryRowWidget.togglePin"));
        };
        actions.toggleFavorite = [assistant, id] {
            if (assistant)
                spawn(assistant->toggleChatFavorite(id),
                      QStringLiteral("AiConversationHistoryRowWidget.toggleFavorite"));
        };
        actions.rename = [assistant, id](const QString &title) {
            if (assistant)
                spawn(assistant->renameChat(id, title), QStringLiteral("AiConversationHistoryRowWidget.rename"));
        };
        // The whole session is captured, not just its id, because the confirmation also quotes the
        // title.
        actions.remove = [this, assistant, session] {
            spawn(confirmAndDeleteAiConversation(session, m_dialogContext, m_close, assistant),
                  QStringLiteral("confirmAndDeleteAiConversation"));
        };
        auto *row = new AiConversationHistoryRowWidget(inputs, std::move(actions), m_content);
        rows->addWidget(row);
        height += row->minimumHeight();
    }
    // Takes up spare height below the rows, so that they stay at the top at their own height.
    rows->addStretch(1);
    m_area->setWidget(m_content);
    m_area->setFixedHeight(std::min(maxListHeight, height));
    m_layout->addWidget(m_area);
}

void AiConversationHistoryListWidget::_selectConversation(const QString &chatId)
{
    // Both are copied to locals before closing, since close may destroy this list; no member is
    // touched after that call.
    const auto close = m_close;
    const QPointer<ControllerAiAssistant> assistant(m_assistant);
    if (close)
        close();
    // The popup and this list may be gone by the time this runs.
    afterFrame(nullptr, [assistant, chatId] {
        if (assistant)
            assistant->selectChat(chatId);
    });
}

// Works on its by-value parameters alone and touches no member. They live in the coroutine frame,
// so the list may be rebuilt or destroyed while the question is open.
QCoro::Task<void> AiConversationHistoryListWidget::confirmAndDeleteAiConversation(
    ChatSessionModel chat, QPointer<QWidget> dialogContext, std::function<void()> close,
    QPointer<ControllerAiAssistant> assistant)
{
    if (!dialogContext)
        co_return;
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    const QString message = QStringLiteral("Delete \"") + chat.title + QStringLiteral("\" and all of its messages?");
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(dialogContext, QStringLiteral("Delete conversation?"), message,
                                                       QStringLiteral("Delete"), options);
    const bool confirmed = co_await std::move(asking);
    // Time has passed while the user decided, so both pointers are tested again. A closed dialog
    // context cancels the deletion even after a yes.
    if (!confirmed || !dialogContext || !assistant)
        co_return;
    // The popup closes once the user has agreed and before the deletion starts; after a no it
    // stays open.
    if (close)
        close();
    QCoro::Task<void> deleting = assistant->deleteChat(chat.uid);
    co_await std::move(deleting);
}

} // namespace orvane
