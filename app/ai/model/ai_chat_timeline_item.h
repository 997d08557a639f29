#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace orvane {

struct AiChatTimelineThinking {
    QString text;
    std::optional<qint64> durationMs;
    bool isOpen = false;
};

struct AiChatTimelineActivities {
    AiActivityItemList items;
};

// Prose that stands between blocks.
struct AiChatTimelineCommentary {
    QString text;
    bool isLive = false;
};

struct AiChatTimelineMermaid {
    QString source;
};

enum class AiChatTimelineKind { thinking, activities, commentary, mermaid };

// One item of a message's ordered timeline; shared by pointer so that an
// unchanged item keeps its identity across rebuilds.
struct AiChatTimelineItem {
    std::variant<AiChatTimelineThinking, AiChatTimelineActivities, AiChatTimelineCommentary,
                 AiChatTimelineMermaid>
        value;

    AiChatTimelineKind kind() const { return static_cast<AiChatTimelineKind>(value.index()); }
    template <typename T>
    const T *as() const { return std::get_if<T>(&value); }
};

using AiChatTimelineItemPtr = std::shared_ptr<const AiChatTimelineItem>;
using AiChatTimeline = QList<AiChatTimelineItemPtr>;

template <typename T>
AiChatTimelineItemPtr makeTimelineItem(T value)
{
    return std::make_shared<const AiChatTimelineItem>(AiChatTimelineItem{std::move(value)});
}

} // namespace orvane
