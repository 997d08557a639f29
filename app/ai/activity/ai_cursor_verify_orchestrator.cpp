#include "app/ai/activity/ai_cursor_verify_orchestrator.h"

namespace orvane {

QString AiCursorVerifyOrchestrator::buildUserTaskMessage(int, const QString &taskText, const AiCursorTaskSections &)
{
    return taskText;
}

} // namespace orvane
