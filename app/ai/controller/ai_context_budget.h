#pragma once

#include "app/remote/chat_session_model.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiAssistantChat;
class AiAssistantCore;
class AiAssistantToolsCore;

// The tokens the agent's context may use for a turn: the tier the user
// chose for the selected model, remembered with the composer settings and
// stamped on the selected chat.
class AiContextBudget {
public:
    // The context window, its caches and the chip that follow a change of
    // budget are the tools core's.
    AiContextBudget(AiAssistantToolsCore &context, AiAssistantCore &core, AiAssistantChat &chat);
    ~AiContextBudget();
    AiContextBudget(const AiContextBudget &) = delete;
    AiContextBudget &operator=(const AiContextBudget &) = delete;

    // ---- The budget of the selection --------------------------------------------------------
    qint64 contextTokenBudget() const;
    QList<qint64> contextBudgetPresets() const;
    bool canConfigureContextBudget() const;
    std::optional<QString> selectedContextBudgetTierId() const;
    qint64 _defaultContextBudgetForCurrentModel() const;
    // The tier chosen ("low", "medium", "high"), empty when none.
    const QString &contextBudgetTierId() const { return _contextBudgetTierId; }
    // The tier read back from the composer settings: nothing is remembered,
    // stamped or redrawn.
    void restoreContextBudgetTierId(const QString &tierId) { _contextBudgetTierId = tierId; }
    // A tier the selected model does not have gives way to the tier of the
    // model's default budget.
    void clampContextBudgetTierToModel();

    // ---- Changes ------------------------------------------------------------------------------
    void setContextBudgetTier(const QString &tierId);
    QCoro::Task<void> setContextTokenBudget(qint64 tokens);
    // After the model, the auto flag or MAX mode changed.
    QCoro::Task<void> _reconcileContextBudgetAfterModelChange();
    QCoro::Task<void> _stampSelectedChatContextBudget(qint64 tokens);
    // A chat's stamped budget chooses the tier while none is chosen.
    void _maybeMigrateContextBudgetTierFromChat(const ChatSessionModel &chat);
    // A budget stamped locally is not overwritten by an older server copy.
    ChatSessionModel _preserveNewerLocalContextBudget(const ChatSessionModel &incoming) const;

private:
    qint64 _accountStoredContextBudget() const;
    void _rememberContextBudgetTier();

    QString _contextBudgetTierId;
    // A change's follow-up may resume after the controller is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    AiAssistantToolsCore &m_context;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
};

} // namespace orvane
