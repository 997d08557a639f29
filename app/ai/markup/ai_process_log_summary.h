#pragma once

#include "app/ai/model/parsed_ai_chat_display.h"

#include <QString>

#include <optional>

namespace orvane {

// The one-line caption of a collapsed work log for the open project's root
// (absent when none is open). The file-change part counts the distinct,
// synchronised files after de-duplication, which the display record alone
// cannot know.
QString processLogCollapseSummaryFor(const ParsedAiChatDisplay &display, const std::optional<QString> &projectRoot);

} // namespace orvane
