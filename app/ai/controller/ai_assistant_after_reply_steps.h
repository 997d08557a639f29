#pragma once

#include "app/ai/controller/ai_context_after_reply.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiAssistantCore;
class AiAssistantToolsCore;

// The assistant's side of what a finished reply does to its chat's context:
// its caches, its compaction and its usage chip.
class AiAssistantAfterReplySteps final : public AiContextAfterReply::Steps {
public:
    AiAssistantAfterReplySteps(AiAssistantToolsCore &tools, AiAssistantCore &core) : m_tools(tools), m_core(core) {}

    void dropContextCaches() override;
    QCoro::Task<void> compactContextForSend(QString chatId) override;
    void refreshUsageChip() override;
    void redrawUsageChip() override;
    void notifyUi() override;

private:
    AiAssistantToolsCore &m_tools;
    AiAssistantCore &m_core;
};

} // namespace orvane
