#pragma once

#include "app/ai/model/ai_chat_timeline_item.h"

#include <algorithm>

namespace orvane {

// Whether two timeline items show the same, whichever records they are: a
// full parse of a streaming reply makes every item anew, most of them equal
// to the ones shown.
inline bool sameTimelineContent(const AiChatTimelineItem &a, const AiChatTimelineItem &b)
{
    if (a.kind() != b.kind())
        return false;
    if (const auto *x = a.as<AiChatTimelineThinking>()) {
        const auto *y = b.as<AiChatTimelineThinking>();
        return x->text == y->text && x->durationMs == y->durationMs && x->isOpen == y->isOpen;
    }
    if (const auto *x = a.as<AiChatTimelineCommentary>()) {
        const auto *y = b.as<AiChatTimelineCommentary>();
        return x->text == y->text && x->isLive == y->isLive;
    }
    if (const auto *x = a.as<AiChatTimelineMermaid>())
        return x->source == b.as<AiChatTimelineMermaid>()->source;
    const AiActivityItemList &x = a.as<AiChatTimelineActivities>()->items;
    const AiActivityItemList &y = b.as<AiChatTimelineActivities>()->items;
    return std::equal(x.cbegin(), x.cend(), y.cbegin(), y.cend(),
                      [](const AiActivityItemPtr &p, const AiActivityItemPtr &q) { return p == q || (p && q && *p == *q); });
}

} // namespace orvane
