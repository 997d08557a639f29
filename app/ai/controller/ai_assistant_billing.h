#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_cursor_usage.h"
#include "app/remote/message_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class AiAssistantCore;

// Turn billing: rates and debits, the back-end calls, balance checks and the
// billed prompt optimisation. The per-turn billing state lives in the turn
// sessions.
class AiAssistantBilling {
public:
    explicit AiAssistantBilling(AiAssistantCore &core);

    // The signed-in user's personal agent key changed: running turns drop
    // their billing turn ids and run tokens.
    void onPersonalCursorApiKeyUpdated() { ++m_personalKeyUpdates; }
    int personalKeyUpdateCount() const { return m_personalKeyUpdates; }

    // A billed prompt optimisation runs; retry, delete and resend wait for it.
    bool _isOptimizingPrompt = false;

    // ---- The billed agent turn ----------------------------------------------------
    // Bound to the chat, right before its agent run starts: true when the
    // run may start. A halted turn never starts; a turn whose floor is set
    // was opened already.
    QCoro::Task<bool> _ensureSufficientBalanceForCursorTurn(TurnScope scope, QString chatId,
                                                            QList<MessageModel> contents, QString projectId);
    // The balance the back end last reported for the signed-in user.
    void _applyTokenBalance(qint64 balance);
    std::optional<qint64> tokenBalance() const { return _tokenBalance; }
    // Queues the part of the turn's estimate floor not yet debited, once
    // the turn shows billable work.
    void _enqueueBillableWorkFloorDebit(const TurnScope &scope);
    // Counts one run's usage into the turn at its rates, once per run id.
    void _billCursorVertexUsage(const TurnScope &scope, const AiCursorUsage &usage,
                                const std::optional<QString> &runId);

    std::optional<qint64> _tokenBalance;

private:
    AiAssistantCore &m_core;
    int m_personalKeyUpdates = 0;
};

} // namespace orvane
