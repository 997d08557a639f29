/*
 * Holds the small shared pieces of the turn context unit: access to the composer and compaction
 * bound after construction, the reset of the cached usage report, and the choice of agent mode and
 * model parameters for a turn.
 */
#include "app/ai/controller/ai_assistant_tools_core.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/core/orvane_assert.h"

namespace orvane {

AiAssistantToolsCore::AiAssistantToolsCore(AiAssistantCore &core, AiAssistantChat &chat,
                                           AiAssistantTranscript &transcript, const AiAssistantEnvironment &environment)
    : m_core(core), m_chat(chat), m_transcript(transcript), m_environment(environment)
{
}

// Writes through the shared flag, so holders of a copy of the pointer see the change after this
// object is gone.
AiAssistantToolsCore::~AiAssistantToolsCore() { *m_alive = false; }

AiAssistantComposer &AiAssistantToolsCore::composer() const
{
    // Set by useComposer; a call before that binding fails the assertion.
    ORVANE_ASSERT(m_composer);
    return *m_composer;
}

AiConversationCompaction &AiAssistantToolsCore::compaction() const
{
    ORVANE_ASSERT(m_compaction);
    return *m_compaction;
}

void AiAssistantToolsCore::dropCachedUsageReport()
{
    // Report and key are cleared together so that the key does not outlive the report it
    // described.
    _contextCaches.usageReport.reset();
    _contextCaches.usageReportKey = 0;
}

AiAgentMode AiAssistantToolsCore::_effectiveAgentModeForTurn(const TurnScope &scope) const
{
    return m_core._turn(scope).record().effectiveAgentModeForTurn.value_or(_turnAgentMode);
}

AiCursorTurnModelParams AiAssistantToolsCore::_resolveCursorTurnModelParams(const QString &modelId) const
{
    return AiCursorTurnModelParamsResolver::resolve(m_chat._fastMode, m_chat._maxMode, modelId, m_chat._modelEffort,
                                                    m_chat.thinkingEnabled());
}

} // namespace orvane
