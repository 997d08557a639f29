/*
 * Lays out the row under a finished reply once, in the constructor. An optional button stays null
 * when the inputs offer nothing for it, and buttons() leaves the null ones out. Copy and fork are
 * handled here and confirm by changing their button's look for `feedbackMs`; the other buttons
 * call the callbacks from the inputs directly. Forking is a coroutine, so it has to check after
 * its wait that the row still exists.
 */
#include "app/ai/panel/ai_assistant_message_actions.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/panel/ai_interrupted_turn_recovery_inline_row.h"
#include "app/ai/panel/ai_message_action_button.h"
#include "app/ai/sessions/ai_chat_timestamp_helper.h"
#include "app/core/clock.h"
#include "app/core/spawn.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/theme_values.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

QColor messageActionsSuccessTint() { return withAlphaColor(0xFF3FB950, 0.9); }

} // namespace

AiAssistantMessageActions::AiAssistantMessageActions(ControllerAiAssistant *assistant, Inputs inputs, QWidget *parent)
    : QWidget(parent), m_assistant(assistant), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("AiAssistantMessageActions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::optional<AiInterruptedTurnRecovery> &recovery = m_inputs.recovery;
    // A recoverable turn, or one whose detail is blank, gets no line. The buttons below test their
    // callbacks instead, so a turn that is not recoverable can still offer them.
    if (recovery && !recovery->recoverable && !recovery->detail.value_or(QString()).trimmed().isEmpty()) {
        // Only the explanation: its buttons sit in the row below.
        AiInterruptedTurnRecovery line;
        line.label = recovery->label;
        line.detail = recovery->detail;
        line.recoverable = false;
        m_errorRow = new AiInterruptedTurnRecoveryInlineRow(std::move(line), this);
        column->addWidget(m_errorRow);
    }
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(4);
    column->addLayout(row);
    if (recovery && recovery->onChangeMachine) {
        m_changeMachine = new AiMessageActionButton(QStringLiteral("Change machine"), QStringLiteral("memory"),
                                                    recovery->onChangeMachine, std::nullopt, this);
        row->addWidget(m_changeMachine);
    }
    if (recovery && recovery->onPrimary) {
        // The icon is looked up by the label, so a changed label may bring another icon.
        m_primary = new AiMessageActionButton(recovery->label,
                                              AiInterruptedTurnRecoveryInlineRow::primaryIconName(recovery->label),
                                              recovery->onPrimary, std::nullopt, this);
        row->addWidget(m_primary);
    }
    m_copy = new AiMessageActionButton(QStringLiteral("Copy response"), QStringLiteral("content_copy"),
                                       [this] { _copy(); }, std::nullopt, this);
    row->addWidget(m_copy);
    if (m_inputs.onToggleContext) {
        const bool excluded = m_inputs.excludedFromContext;
        // The label names what a press will do while the icon shows the present state: an excluded
        // reply reads "Include in AI context" beside `visibility_off`. Nothing here changes the
        // look after a press.
        m_context = new AiMessageActionButton(
            excluded ? QStringLiteral("Include in AI context") : QStringLiteral("Exclude from AI context"),
            excluded ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), m_inputs.onToggleContext,
            std::nullopt, this);
        row->addWidget(m_context);
    }
    // The button takes a plain callback, so the coroutine is started through spawn, with a name to
    // tell it by.
    m_fork = new AiMessageActionButton(QStringLiteral("Fork chat from here"), QStringLiteral("call_split"), [this] {
        spawn(_fork(), QStringLiteral("AiAssistantMessageActions._fork"));
    }, std::nullopt, this);
    row->addWidget(m_fork);
    if (m_inputs.onDeleteTurn) {
        m_delete = new AiMessageActionButton(QStringLiteral("Delete message"), QStringLiteral("delete_outline"),
                                             m_inputs.onDeleteTurn, std::nullopt, this);
        row->addWidget(m_delete);
    }
    row->addStretch(1);
    // A time at the epoch is a missing one, not 1970.
    if (m_inputs.createdAt.microsecondsSinceEpoch() >= 1000) {
        // Reached from one millisecond after the epoch on; 999 microseconds still count as
        // missing.
        const QString text = AiChatTimestampHelper::formatLocalDateTime(m_inputs.createdAt, PreciseDateTime::now());
        row->addSpacing(8);
        m_time = new QLabel(text, this);
        m_time->setTextFormat(Qt::PlainText);
        m_time->setFont(orvaneFont(10));
        m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_time->setContentsMargins(0, 4, 0, 0);
        QPalette pal = m_time->palette();
        pal.setColor(QPalette::WindowText, rgba(OrvaneColors::faintText));
        m_time->setPalette(pal);
        setOrvanePlainToolTip(m_time, text);
        row->addWidget(m_time);
    }
}

QList<AiMessageActionButton *> AiAssistantMessageActions::buttons() const
{
    QList<AiMessageActionButton *> shown;
    // This order has to follow the order in which the constructor adds the buttons, as callers
    // read the list from left to right.
    for (AiMessageActionButton *button : {m_changeMachine, m_primary, m_copy, m_context, m_fork, m_delete}) {
        if (button)
            shown.append(button);
    }
    return shown;
}

void AiAssistantMessageActions::_copy()
{
    const QString text = AiChatDisplayHelper::copyableAssistantText(m_inputs.content);
    // With nothing to copy, the clipboard keeps its content and the button does not claim
    // "Copied".
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    m_copied = true;
    m_copy->setLook(QStringLiteral("Copied"), QStringLiteral("check"), messageActionsSuccessTint());
    // Every press waits on its own; the first wait to end clears the look.
    Clock::instance().singleShot(feedbackMs, this, [this] {
        m_copied = false;
        m_copy->setLook(QStringLiteral("Copy response"), QStringLiteral("content_copy"), std::nullopt);
    });
}

QCoro::Task<void> AiAssistantMessageActions::_fork()
{
    // A second press while the first fork runs would fork the chat twice.
    if (m_forked || m_forking || !m_assistant)
        co_return;
    // Set before the wait, which gives control back to the event loop, where a second press can
    // arrive.
    m_forking = true;
    // The row may be deleted while the fork runs. This pointer lives in the coroutine, so it can
    // be tested without touching the row.
    const QPointer<AiAssistantMessageActions> self(this);
    QCoro::Task<std::optional<QString>> forking = m_assistant->forkChatFromMessage(m_inputs.messageId);
    const std::optional<QString> chatId = co_await std::move(forking);
    if (!self)
        co_return;
    // Cleared on failure too, so that the user can press again after a fork that gave no chat.
    m_forking = false;
    if (!chatId)
        co_return;
    // Takes over from `m_forking` as the guard: further presses do nothing until the "Forked" look
    // ends after 1400 ms.
    m_forked = true;
    m_fork->setLook(QStringLiteral("Forked"), QStringLiteral("check"), messageActionsSuccessTint());
    Clock::instance().singleShot(feedbackMs, this, [this] {
        m_forked = false;
        m_fork->setLook(QStringLiteral("Fork chat from here"), QStringLiteral("call_split"), std::nullopt);
    });
}

} // namespace orvane
