/*
 * Builds the work-log caption by passing the helper's count of distinct user-visible file changes
 * to the display's own summary method.
 */
#include "app/ai/markup/ai_process_log_summary.h"

#include "app/ai/markup/ai_cursor_file_diff_helper.h"

namespace orvane {

QString processLogCollapseSummaryFor(const ParsedAiChatDisplay &display, const std::optional<QString> &projectRoot)
{
    return display.processLogCollapseSummary(
        AiCursorFileDiffHelper::uniqueUserVisibleFileDiffCount(display.activities, projectRoot));
}

} // namespace orvane
