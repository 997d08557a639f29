/*
 * Builds the assistant panel's top band and rebuilds its control row when one of two watched facts
 * changes. The constructor lays out the fixed parts and calls buildRow(), which records the facts
 * in m_seen; after that, each change signal of the assistant goes through onWatchedMaybeChanged(),
 * which compares them with m_seen. The tab strip host survives rebuilds, while the buttons and
 * spacers around it are replaced. Clicks that start asynchronous work go through the two
 * coroutines below, which take guarded pointers because the widget or the assistant may be gone by
 * then. The history popup is tracked through its route, so at most one is open per header and it
 * is closed with the header.
 */
#include "app/ai/panel/ai_chat_header_widget.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_chat_tab_strip_host.h"
#include "app/ai/panel/ai_conversation_history_list_widget.h"
#include "app/ai/panel/ai_usage_chip_header_section.h"
#include "app/core/spawn.h"
#include "app/ui/anchored_popup_helper.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/ide_rounded_divider.h"
#include "app/ui/ide_sidebar_toggle.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_popup_panel.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

// Null before the history popup is first opened and again once its list is destroyed, since the
// QPointer clears itself.
AiConversationHistoryListWidget *AiChatHeaderWidget::historyList() const
{
    return m_historyList;
}
namespace {

// The QPointer is taken by value, so the coroutine frame keeps its own copy after the click
// handler that started it has returned.
QCoro::Task<void> chatHeaderCreateChat(QPointer<ControllerAiAssistant> assistant)
{
    if (!assistant)
        co_return;
    QCoro::Task<std::optional<QString>> creating = assistant->createChat();
    co_await std::move(creating);
}

// The builder and the anchor are moved or copied into the coroutine frame, so neither depends on
// the caller's locals. Without an anchor there is nothing to place the popup against, and nothing
// is shown.
QCoro::Task<void> chatHeaderShowHistory(DialogBuilder builder, QPointer<QWidget> anchor)
{
    if (!anchor)
        co_return;
    QCoro::Task<std::optional<QVariant>> showing =
        AnchoredPopupHelper::show(std::move(builder), anchor.data(), AiChatHeaderWidget::historyPopupMaxHeight,
                                  AiChatHeaderWidget::historyPopupWidth);
    co_await std::move(showing);
}

} // namespace

AiChatHeaderWidget::AiChatHeaderWidget(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), m_assistant(&assistant)
{
    setObjectName(QStringLiteral("AiChatHeaderWidget"));
    // A repaint layer of its own: what streams below never repaints it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 0);
    column->setSpacing(0);
    auto *rowBox = new QWidget(this);
    rowBox->setFixedHeight(rowHeight);
    m_row = new QHBoxLayout(rowBox);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    column->addWidget(rowBox);
    column->addSpacing(6);
    column->addWidget(new IdeRoundedDivider(rgba(OrvaneColors::hairline), 2.0, 0.0, this));
    column->addSpacing(9);
    m_usage = new AiUsageChipHeaderSection(assistant, this);
    column->addWidget(m_usage);
    // The host must be a child of rowBox and exist before buildRow() runs, because buildRow()
    // finds the row's box through the host's parent.
    m_host = new AiChatTabStripHost(assistant, rowBox);
    buildRow();
    // The assistant's signal covers far more than this row needs, so the slot filters it. With
    // `this` as context the connection ends with the widget.
    connect(&assistant, &ChangeNotifier::changed, this, [this] { onWatchedMaybeChanged(); });
}

AiChatHeaderWidget::~AiChatHeaderWidget()
{
    // The popup's content was built with pointers to this header, so an open popup is closed
    // before the header goes.
    if (m_historyRoute)
        m_historyRoute->pop();
}

// The spacers added by gap() are widgets too and are part of the result: with the panel on the
// left the list has eight entries, with it on the right seven.
QList<QWidget *> AiChatHeaderWidget::rowControls() const
{
    QList<QWidget *> controls;
    for (int i = 0; i < m_row->count(); ++i) {
        if (QWidget *w = m_row->itemAt(i)->widget())
            controls.append(w);
    }
    return controls;
}

void AiChatHeaderWidget::onWatchedMaybeChanged()
{
    const std::pair<bool, bool> watched{m_assistant->chat().isChatsLoading(),
                                        m_assistant->environment().ide().aiPanelOnLeft()};
    // An empty m_seen compares unequal to any pair, so a row that was never built would be built
    // here.
    if (watched != m_seen)
        buildRow();
}

void AiChatHeaderWidget::buildRow()
{
    ++m_rowBuilds;
    const bool loading = m_assistant->chat().isChatsLoading();
    AiIdePort &ide = m_assistant->environment().ide();
    const bool onLeft = ide.aiPanelOnLeft();
    // Recorded from the same values the row is built with, so the next comparison tells whether
    // this very row is out of date.
    m_seen = std::make_pair(loading, onLeft);
    while (QLayoutItem *item = m_row->takeAt(0)) {
        // takeAt() hands over the layout item but leaves its widget alive. The host is kept and
        // added again below; the others go through deleteLater(), since a rebuild can be reached
        // from the click of a button that is being replaced.
        if (QWidget *w = item->widget(); w && w != m_host)
            w->deleteLater();
        delete item;
    }
    QWidget *rowBox = m_host->parentWidget();
    // The toggle's callback keeps this raw pointer, so the port has to outlive the button.
    AiIdePort *idePort = &ide;
    const auto toggle = [idePort](IdeSidebarToggleSide side, QWidget *owner) {
        return new IdeSidebarToggleButton(side, QStringLiteral("Hide AI assistant"),
                                          [idePort] { idePort->toggleAiPanelCollapsed(); }, 28.0, owner);
    };
    const auto gap = [this, rowBox](int width) {
        auto *spacer = new QWidget(rowBox);
        spacer->setFixedWidth(width);
        m_row->addWidget(spacer);
    };
    // Cleared first because the toggle was just scheduled for deletion. It is created again at the
    // panel's outer edge: first in the row on the left, last on the right.
    m_toggle = nullptr;
    if (onLeft) {
        m_toggle = toggle(IdeSidebarToggleSide::left, rowBox);
        m_row->addWidget(m_toggle);
        gap(6);
    }
    // The stretch of 1 gives the tabs all the width that the fixed controls and gaps leave.
    m_row->addWidget(m_host, 1);
    gap(6);
    const QPointer<ControllerAiAssistant> assistant(m_assistant);
    IdePanelHeaderIconButton::Options newChat;
    newChat.icon = QStringLiteral("add");
    newChat.tooltip = loading ? QStringLiteral("Loading conversations") : QStringLiteral("New conversation");
    // Stays empty while the chats load, so the button has no action until the rebuild that follows
    // the end of loading.
    std::function<void()> create;
    if (!loading)
        create = [assistant] { spawn(chatHeaderCreateChat(assistant), QStringLiteral("AiChatHeaderWidget.createChat")); };
    m_newChat = new IdePanelHeaderIconButton(newChat, create, rowBox);
    m_row->addWidget(m_newChat);
    gap(4);
    IdePanelHeaderIconButton::Options history;
    history.icon = QStringLiteral("history");
    history.tooltip = QStringLiteral("Conversation history");
    m_history = new IdePanelHeaderIconButton(history, [this] { _openChatHistoryMenu(); }, rowBox);
    m_row->addWidget(m_history);
    gap(4);
    if (!onLeft) {
        m_toggle = toggle(IdeSidebarToggleSide::right, rowBox);
        m_row->addWidget(m_toggle);
    }
}

void AiChatHeaderWidget::_openChatHistoryMenu()
{
    if (m_historyRoute)
        return;
    const QPointer<AiChatHeaderWidget> self(this);
    DialogBuilder builder = [self](OrvaneModalRoute *route) -> QWidget * {
        if (!self)
            return nullptr;
        // Set only once the popup is really being built; from here on a further click on the
        // history button returns early, until the route is destroyed and the QPointer reads null.
        self->m_historyRoute = route;
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(8, 8, 8, 0);
        layout->setSpacing(0);
        auto *caption = new QLabel(QStringLiteral("Conversations"), content);
        caption->setTextFormat(Qt::PlainText);
        caption->setFont(orvaneFont(11, 600));
        QPalette pal = caption->palette();
        pal.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
        caption->setPalette(pal);
        layout->addWidget(caption);
        const QPointer<OrvaneModalRoute> popup(route);
        // The callback lets the list close its own popup; the guarded route makes a late call
        // harmless.
        self->m_historyList = new AiConversationHistoryListWidget(*self->m_assistant, self, [popup] {
            if (popup)
                popup->pop();
        }, content);
        layout->addWidget(self->m_historyList);
        layout->addSpacing(4);
        return new OrvanePopupPanel(content, double(historyPopupWidth));
    };
    spawn(chatHeaderShowHistory(std::move(builder), QPointer<QWidget>(m_history)),
          QStringLiteral("AiChatHeaderWidget._openChatHistoryMenu"));
}

} // namespace orvane
