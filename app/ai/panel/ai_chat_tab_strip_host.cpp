/*
 * Builds the tab strip from the assistant's chat state and keeps the two in step. User actions run
 * from the strip through four callbacks to the assistant; state runs back through its change
 * signal, which is let through to the strip when the watch key differs from the last one seen.
 */
#include "app/ai/panel/ai_chat_tab_strip_host.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_chat_tab_strip.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Closing a tab is immediate in the assistant; the strip waits on it all the same.
QCoro::Task<void> chatTabHostClose(QPointer<ControllerAiAssistant> assistant, QString chatId)
{
    // The guarded pointer reads null once the assistant is destroyed; the task then finishes
    // without closing anything.
    if (assistant)
        assistant->closeChatTab(chatId);
    co_return;
}

QCoro::Task<void> chatTabHostNothing() { co_return; }

} // namespace

AiChatTabStripHost::AiChatTabStripHost(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), m_assistant(&assistant), m_seenKey(assistant.chat().chatTabStripWatchKey())
{
    setObjectName(QStringLiteral("AiChatTabStripHost"));
    const QPointer<ControllerAiAssistant> controller(&assistant);
    AiChatTabStrip::Operations ops;
    ops.select = [controller](const QString &chatId) {
        if (controller)
            controller->selectChat(chatId);
    };
    ops.close = [controller](QString chatId) { return chatTabHostClose(controller, std::move(chatId)); };
    ops.rename = [controller](QString chatId, QString title) -> QCoro::Task<void> {
        // The lambda is a plain function that hands on a task. Written as a coroutine, it would
        // read its captures from the closure after suspending, so the closure would have to
        // outlive the task.
        if (!controller)
            return chatTabHostNothing();
        return controller->renameChat(std::move(chatId), std::move(title));
    };
    ops.reorder = [controller](int from, int to) {
        if (controller)
            controller->reorderOpenChatTabs(from, to);
    };
    m_strip = new AiChatTabStrip(assistant.chat().chatTabStripEntries(), assistant.chat()._selectedChatId,
                                 std::move(ops), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_strip);
    connect(&assistant, &ChangeNotifier::changed, this, [this] { onAssistantChanged(); });
}

void AiChatTabStripHost::onAssistantChanged()
{
    const std::pair<std::size_t, std::optional<QString>> key = m_assistant->chat().chatTabStripWatchKey();
    if (key == m_seenKey)
        return;
    // Stored before the strip is updated, so that a change signalled meanwhile with the same key
    // stops at the comparison above.
    m_seenKey = key;
    m_strip->setEntries(m_assistant->chat().chatTabStripEntries(), m_assistant->chat()._selectedChatId);
}

} // namespace orvane
