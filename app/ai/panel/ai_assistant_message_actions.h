#pragma once

#include "app/ai/panel/ai_interrupted_turn_recovery.h"
#include "app/platform/precise_date_time.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;

namespace orvane {

class AiInterruptedTurnRecoveryInlineRow;
class AiMessageActionButton;
class ControllerAiAssistant;

// The row under a finished reply: the turn's recovery offer when it was cut
// off or failed, copy, put it in or out of the AI context, fork the chat from
// here, delete the turn, and its local time. A failure the chat cannot
// resolve itself explains itself in a red line above the buttons.
class AiAssistantMessageActions : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 feedbackMs = 1400;

    struct Inputs {
        QString messageId;
        QString content;
        PreciseDateTime createdAt;
        bool excludedFromContext = false;
        std::function<void()> onToggleContext;
        std::function<void()> onDeleteTurn;
        std::optional<AiInterruptedTurnRecovery> recovery;
    };

    AiAssistantMessageActions(ControllerAiAssistant *assistant, Inputs inputs, QWidget *parent = nullptr);

    AiMessageActionButton *copyButton() const { return m_copy; }
    // None unless the recovery offers them.
    AiMessageActionButton *changeMachineButton() const { return m_changeMachine; }
    AiMessageActionButton *primaryButton() const { return m_primary; }
    // The line above the buttons, none unless a failure needs explaining.
    AiInterruptedTurnRecoveryInlineRow *errorRow() const { return m_errorRow; }
    // The buttons from left to right.
    QList<AiMessageActionButton *> buttons() const;
    AiMessageActionButton *forkButton() const { return m_fork; }
    // None without a toggle or a delete action.
    AiMessageActionButton *contextButton() const { return m_context; }
    AiMessageActionButton *deleteButton() const { return m_delete; }
    // None for a time at or before the epoch.
    QLabel *timeLabel() const { return m_time; }
    bool isCopied() const { return m_copied; }
    bool isForked() const { return m_forked; }

private:
    void _copy();
    QCoro::Task<void> _fork();

    QPointer<ControllerAiAssistant> m_assistant;
    Inputs m_inputs;
    AiInterruptedTurnRecoveryInlineRow *m_errorRow = nullptr;
    AiMessageActionButton *m_changeMachine = nullptr;
    AiMessageActionButton *m_primary = nullptr;
    AiMessageActionButton *m_copy = nullptr;
    AiMessageActionButton *m_fork = nullptr;
    AiMessageActionButton *m_context = nullptr;
    AiMessageActionButton *m_delete = nullptr;
    QLabel *m_time = nullptr;
    bool m_copied = false;
    bool m_forked = false;
    bool m_forking = false;
};

} // namespace orvane
