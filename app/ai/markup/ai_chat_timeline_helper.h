#pragma once

#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/model/ai_chat_timeline_item.h"

#include <QString>

#include <optional>

namespace orvane {

// Builds the ordered process log of one assistant message: thinking, groups
// of activities, renderable diagrams and the commentary between blocks, in
// text order, then compacted. Stateless; the only thing written is the
// caller's file-diff cache, passed on to the activity parse.
class AiChatTimelineHelper {
public:
    static AiChatTimeline build(const AiActivityItemList &activities, const AiFileContents &existingFiles,
                                const AiFileContents &fileBaselines, AiFileDiffCache *fileDiffCache,
                                bool isStreaming, const QString &text);
    // The same from entries already positioned by the activity parse and the
    // text's closed thinking blocks (`thinkingBlockTags`), so a caller that
    // has them does not find the blocks twice.
    static AiChatTimeline buildFromPositioned(const AiActivityItemList &activities,
                                              const QList<AiActivityPositionedMatch> &positioned, bool isStreaming,
                                              const QString &text, const QList<AiMarkupBlock> &thinkingBlocks);
    // The tags of a thinking block: "orvane-thinking", then "thinking".
    static const QStringList &thinkingBlockTags();
    static AiChatTimeline _compactTimeline(const AiChatTimeline &items);
    static QString joinThinkingText(const QString &a, const QString &b);
    static bool sameThinkingFence(const QString &a, const QString &b);
    // Every thinking item closed and every commentary no longer live.
    static AiChatTimeline sealLiveItems(const AiChatTimeline &items);
    // The commentary after the last closed fence of a streaming text.
    static QString liveTrailingCommentary(const QString &text, bool thinkingOpen);
    static QString sanitizeCommentary(const QString &text);
    static bool isVisibleThinking(const AiChatTimelineThinking &thinking);
};

} // namespace orvane
