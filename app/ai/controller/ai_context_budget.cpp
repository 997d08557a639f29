/*
 * Turns the chosen context tier into a token budget and carries a change through to the settings,
 * the caches, the chat and the context window. The class stores only the tier id; the budget is
 * worked out through AiModelCatalog on each read, so it follows the selected model, the auto flag
 * and MAX mode. setContextBudgetTier updates the choice and the UI first, then leaves the rest to
 * setContextTokenBudget after a frame. That method refreshes the chip and spawns the chat stamp
 * and window sync, which check m_alive between awaits.
 */
#include "app/ai/controller/ai_context_budget.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/core/after_frame.h"
#include "app/core/clock.h"
#include "app/core/spawn.h"

namespace orvane {

namespace {

PreciseDateTime contextBudgetNow()
{
    // Milliseconds become microseconds, so 1500 ms gives 1500000; the result has no finer
    // resolution than a millisecond.
    return PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
}

} // namespace

AiContextBudget::AiContextBudget(AiAssistantToolsCore &context, AiAssistantCore &core, AiAssistantChat &chat)
    : m_context(context), m_core(core), m_chat(chat)
{
}

// The spawned follow-up holds a weak_ptr and tests expired(), which turns true when m_alive is
// released after this body.
AiContextBudget::~AiContextBudget() { *m_alive = false; }

// ---- The budget ------------------------------------------------------------------------------

qint64 AiContextBudget::_accountStoredContextBudget() const
{
    // Zero stands both for no tier chosen and for a tier the selected model does not have.
    if (_contextBudgetTierId.trimmed().isEmpty())
        return 0;
    return AiModelCatalog::contextBudgetForTierId(m_chat._autoModel, m_chat._selectedModelId, _contextBudgetTierId)
        .value_or(0);
}

qint64 AiContextBudget::contextTokenBudget() const
{
    return AiModelCatalog::effectiveContextBudget(m_chat._autoModel, m_chat._maxMode, m_chat._selectedModelId,
                                                  _accountStoredContextBudget());
}

QList<qint64> AiContextBudget::contextBudgetPresets() const
{
    return AiModelCatalog::contextBudgetPresetsFor(m_chat._autoModel, m_chat._selectedModelId);
}

bool AiContextBudget::canConfigureContextBudget() const
{
    return AiModelCatalog::canConfigureContextBudget(m_chat._autoModel, m_chat._selectedModelId);
}

std::optional<QString> AiContextBudget::selectedContextBudgetTierId() const
{
    // Derived from the effective budget, not from _contextBudgetTierId, so it can name a tier even
    // when none has been chosen.
    return AiModelCatalog::contextBudgetTierIdFor(m_chat._autoModel, contextTokenBudget(), m_chat._selectedModelId);
}

qint64 AiContextBudget::_defaultContextBudgetForCurrentModel() const
{
    return AiModelCatalog::defaultContextBudgetFor(m_chat._autoModel, m_chat._selectedModelId);
}

void AiContextBudget::clampContextBudgetTierToModel()
{
    if (_contextBudgetTierId.trimmed().isEmpty()
        || AiModelCatalog::contextBudgetForTierId(m_chat._autoModel, m_chat._selectedModelId, _contextBudgetTierId))
        return;
    // Changes only the field: the settings are not saved and the chat is not stamped. The id
    // becomes empty if no tier matches the default budget.
    _contextBudgetTierId =
        AiModelCatalog::contextBudgetTierIdFor(m_chat._autoModel, _defaultContextBudgetForCurrentModel(),
                                               m_chat._selectedModelId)
            .value_or(QString());
}

// The chosen tier goes with the model's remembered composer choices and is
// saved with the composer settings.
void AiContextBudget::_rememberContextBudgetTier()
{
    m_chat._stashActiveModelConfig();
    m_chat._persistComposerSettings();
}

// ---- Budget changes --------------------------------------------------------------------------

void AiContextBudget::setContextBudgetTier(const QString &tierId)
{
    const std::optional<qint64> budget =
        AiModelCatalog::contextBudgetForTierId(m_chat._autoModel, m_chat._selectedModelId, tierId);
    if (!budget)
        return;
    // The tier is already in force, so only the chat's stamp is brought into line; settings and
    // caches stay as they are.
    if (_contextBudgetTierId == tierId && contextTokenBudget() == *budget) {
        spawn(_stampSelectedChatContextBudget(*budget), QStringLiteral("ControllerAiAssistant.setContextBudgetTier"));
        return;
    }
    // Set before the frame so that the immediate redraw shows the new choice, and so that the
    // callback can compare against it.
    _contextBudgetTierId = tierId;
    _rememberContextBudgetTier();
    m_core._notifyUiImmediate();
    const qint64 tierBudget = *budget;
    afterFrame(m_core.timerContext(), [this, tierId, tierBudget] {
        // A later choice made before this frame wins.
        if (_contextBudgetTierId != tierId)
            return;
        spawn(setContextTokenBudget(tierBudget), QStringLiteral("ControllerAiAssistant.setContextBudgetTier"));
    });
}

QCoro::Task<void> AiContextBudget::setContextTokenBudget(qint64 tokens)
{
    const QList<qint64> presets = contextBudgetPresets();
    if (!canConfigureContextBudget() || presets.isEmpty())
        co_return;
    const qint64 budget =
        AiModelCatalog::effectiveContextBudget(m_chat._autoModel, m_chat._maxMode, m_chat._selectedModelId, tokens);
    // Only exact presets are accepted. With presets 100 and 200, an effective budget of 150 is
    // dropped without a change.
    if (!presets.contains(budget))
        co_return;
    const std::optional<QString> tier =
        AiModelCatalog::contextBudgetTierIdFor(m_chat._autoModel, budget, m_chat._selectedModelId);
    // Coming from setContextBudgetTier the tier normally matches already, which avoids a second
    // save; a direct call records it here.
    if (tier && *tier != _contextBudgetTierId) {
        _contextBudgetTierId = *tier;
        _rememberContextBudgetTier();
    }

    // Dropped on its own because AiContextCaches::drop keeps the usage report while a turn
    // streams, and that report was computed for the old budget. The chip snapshot is refreshed
    // only after the caches and the revision have moved on.
    m_context.dropCachedUsageReport();
    m_context._invalidateContextCaches();
    m_context.raiseContextConfigRevision();
    m_context._refreshUsageChipSnapshot(false);
    m_core._notifyUsageChip();
    m_core._notifyUi();

    // The chat and the window follow without holding up the caller.
    const std::optional<QString> chatId = m_core._contextUsageChatId(TurnScope::unbound());
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine frame, while captures would die with the temporary lambda at the first suspension.
    spawn(
        [](AiContextBudget *unit, std::weak_ptr<bool> alive, qint64 stamped,
           std::optional<QString> syncedChatId) -> QCoro::Task<void> {
            QCoro::Task<void> stamp = unit->_stampSelectedChatContextBudget(stamped);
            co_await std::move(stamp);
            // The chat's write may land after the controller is gone.
            if (alive.expired())
                co_return;
            QCoro::Task<void> sync = unit->m_context.syncContextExclusionsToWindow(syncedChatId);
            co_await std::move(sync);
            if (alive.expired())
                co_return;
            unit->m_context._scheduleUsageChipRefresh(true);
            unit->m_core._notifyUi();
        }(this, m_alive, budget, chatId),
        QStringLiteral("ControllerAiAssistant.setContextTokenBudget"));
}

QCoro::Task<void> AiContextBudget::_reconcileContextBudgetAfterModelChange()
{
    // Neither saves the tier nor notifies the UI; it only invalidates the figures and stamps the
    // chat with the budget now in effect.
    const qint64 budget = contextTokenBudget();
    m_context._invalidateContextCaches();
    m_context.raiseContextConfigRevision();
    QCoro::Task<void> stamp = _stampSelectedChatContextBudget(budget);
    co_await std::move(stamp);
}

QCoro::Task<void> AiContextBudget::_stampSelectedChatContextBudget(qint64 tokens)
{
    // A viewer's budget is their own composer setting; the chat is not theirs to change.
    if (!m_core.canMutateProjectWorkspace())
        co_return;
    const std::optional<ChatSessionModel> chat = m_chat.selectedChat();
    // An equal budget writes nothing, which also leaves updatedAt alone;
    // _preserveNewerLocalContextBudget relies on that time to tell which copy is newer.
    if (!chat || chat->contextTokenBudget == tokens)
        co_return;
    ChatSessionModelChanges changes;
    changes.contextTokenBudget = tokens;
    changes.updatedAt = contextBudgetNow();
    QCoro::Task<void> save = m_context._saveChatContextFields(chat->copyWith(changes));
    co_await std::move(save);
}

void AiContextBudget::_maybeMigrateContextBudgetTierFromChat(const ChatSessionModel &chat)
{
    // A tier already chosen wins over the chat's stamp, and a budget of zero or less counts as no
    // stamp.
    if (!_contextBudgetTierId.trimmed().isEmpty() || chat.contextTokenBudget <= 0)
        return;
    const std::optional<QString> tier =
        AiModelCatalog::contextBudgetTierIdFor(m_chat._autoModel, chat.contextTokenBudget, m_chat._selectedModelId);
    if (!tier)
        return;
    _contextBudgetTierId = *tier;
    _rememberContextBudgetTier();
    m_context._invalidateContextCaches();
}

ChatSessionModel AiContextBudget::_preserveNewerLocalContextBudget(const ChatSessionModel &incoming) const
{
    const std::optional<ChatSessionModel> local = m_chat._findChatSession(incoming.uid);
    // Equal times favour the local copy. With a local 200 stamped at time 10, an incoming 100 from
    // time 10 yields 200, while one from time 11 yields 100.
    if (!local || local->contextTokenBudget == incoming.contextTokenBudget || local->updatedAt < incoming.updatedAt)
        return incoming;
    // Only the budget is carried over; all other fields, updatedAt included, come from the
    // incoming copy.
    ChatSessionModel kept = incoming;
    kept.contextTokenBudget = local->contextTokenBudget;
    return kept;
}

} // namespace orvane
