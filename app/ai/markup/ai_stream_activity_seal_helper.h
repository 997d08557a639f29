#pragma once

#include "app/ai/model/parsed_ai_chat_display.h"

#include <optional>

namespace orvane {

// The merge of a parse with the display shown when the parse was asked for,
// made beside the parse on its worker. The merge with the display shown
// when the parse lands takes from it every part that display still shares
// with `base`, so the UI loop redoes only what changed in between.
struct AiStreamDisplayMergeDraft {
    ParsedAiChatDisplay base;
    ParsedAiChatDisplay merged;
    // The merged timeline before the shown records were carried into it.
    AiChatTimeline timelineBeforeShown;
    // The file changes counted in the merged activities, before any fallback.
    qint64 countedFileDiffs = 0;
};

// Carries what the user has already seen into a newer parse of a streaming
// reply, so activities, file diffs and thinking never flicker away. Pure.
class AiStreamActivitySealHelper {
public:
    static ParsedAiChatDisplay mergeDisplay(const ParsedAiChatDisplay &next,
                                            const std::optional<ParsedAiChatDisplay> &previous);
    // The same result; `draft`, when given, was made from `next`.
    static ParsedAiChatDisplay mergeDisplay(const ParsedAiChatDisplay &next,
                                            const std::optional<ParsedAiChatDisplay> &previous,
                                            const AiStreamDisplayMergeDraft *draft);
    // What `mergeDisplay` of a streaming `next` with `shown` makes, kept
    // for a later merge with a newer display; none for a sealed `next`.
    static std::optional<AiStreamDisplayMergeDraft> draftMerge(const ParsedAiChatDisplay &next,
                                                               const ParsedAiChatDisplay &shown);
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
