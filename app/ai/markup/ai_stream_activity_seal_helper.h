#pragma once

#include "app/ai/model/parsed_ai_chat_display.h"

#include <optional>

namespace orvane {

// Carries what the user has already seen into a newer parse of a streaming
// reply, so activities, file diffs and thinking never flicker away. Pure.
class AiStreamActivitySealHelper {
public:
    static ParsedAiChatDisplay mergeDisplay(const ParsedAiChatDisplay &next,
                                            const std::optional<ParsedAiChatDisplay> &previous);
    // Settled items keep their previous objects (and so their identity);
    // file diffs a newer parse lost stay at the end.
    static AiActivityItemList mergeActivities(const AiActivityItemList &next, const AiActivityItemList &previous);

    // A file diff still streaming or a command still running: not settled.
    static bool isLiveActivity(const AiActivityItem &item);

    // The same, telling whether it dropped the changes outside the synced
    // files (it leaves a list alone when the other one is empty).
    static AiActivityItemList mergeActivitiesNoting(const AiActivityItemList &next, const AiActivityItemList &previous,
                                                    bool *onlySyncedFileDiffs);

    static bool _shouldReplaceSealedFileDiff(const AiFileDiffActivity &candidate, const AiFileDiffActivity &sealed);
    static AiChatTimeline _mergeTimelinePreservingActivities(const AiActivityItemList &merged,
                                                             const AiChatTimeline &next,
                                                             const AiChatTimeline &previous);
};

} // namespace orvane
