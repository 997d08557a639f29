#include "app/ai/markup/ai_stream_activity_seal_helper.h"

#include "app/ai/markup/ai_cursor_file_diff_helper.h"

#include <QHash>
#include <QSet>

namespace orvane {
namespace {

bool hasOldContent(const AiFileDiffActivity &diff)
{
    return diff.oldContent && !diff.oldContent->isEmpty();
}

} // namespace

bool AiStreamActivitySealHelper::isLiveActivity(const AiActivityItem &item)
{
    if (const auto &diff = item.fileDiff())
        return diff->isStreaming;
    if (const auto &command = item.command())
        return command->isRunning;
    return false;
}

bool AiStreamActivitySealHelper::_shouldReplaceSealedFileDiff(const AiFileDiffActivity &candidate,
                                                              const AiFileDiffActivity &sealed)
{
    if (!sealed.isNewFile && candidate.isNewFile)
        return false;
    if (hasOldContent(sealed) && !hasOldContent(candidate))
        return false;
    if (sealed.deletions > 0 && candidate.deletions == 0 && candidate.isNewFile)
        return false;
    if (sealed.isNewFile && !candidate.isNewFile)
        return true;
    if (!hasOldContent(sealed) && hasOldContent(candidate))
        return true;
    if (sealed.deletions == 0 && candidate.deletions > 0 && hasOldContent(candidate))
        return true;
    if (sealed.additions == 0 && sealed.deletions == 0 && (candidate.additions > 0 || candidate.deletions > 0))
        return true;
    return false;
}

AiActivityItemList AiStreamActivitySealHelper::mergeActivities(const AiActivityItemList &next,
                                                               const AiActivityItemList &previous)
{
    if (previous.isEmpty())
        return next;
    if (next.isEmpty())
        return previous;

    QHash<QString, AiActivityItemPtr> settled;
    for (const AiActivityItemPtr &item : previous) {
        if (!isLiveActivity(*item))
            settled.insert(item->sealId(), item);
    }

    AiActivityItemList merged;
    merged.reserve(next.size() + previous.size());
    QSet<QString> seen;
    for (const AiActivityItemPtr &item : next) {
        const QString sealId = item->sealId();
        seen.insert(sealId);
        if (isLiveActivity(*item)) {
            merged.append(item);
            continue;
        }
        const auto indexed = settled.constFind(sealId);
        if (indexed == settled.constEnd()) {
            merged.append(item);
            continue;
        }
        const AiActivityItemPtr &sealedItem = indexed.value();
        const bool bothDiffs = item->fileDiff() && sealedItem->fileDiff();
        if (bothDiffs && _shouldReplaceSealedFileDiff(*item->fileDiff(), *sealedItem->fileDiff()))
            merged.append(item);
        else
            merged.append(sealedItem);
    }
    // A file change a newer parse lost stays visible.
    for (const AiActivityItemPtr &item : previous) {
        if (item->fileDiff() && !seen.contains(item->sealId()))
            merged.append(item);
    }
    return AiCursorFileDiffHelper::dedupeFileDiffActivityItems(merged);
}

AiChatTimeline AiStreamActivitySealHelper::_mergeTimelinePreservingActivities(const AiActivityItemList &merged,
                                                                              const AiChatTimeline &next,
                                                                              const AiChatTimeline &previous)
{
    if (merged.isEmpty())
        return next;
    for (const AiChatTimelineItemPtr &item : next) {
        if (item->as<AiChatTimelineActivities>())
            return next;
    }
    const AiChatTimelineItemPtr group = makeTimelineItem(AiChatTimelineActivities{merged});
    if (next.isEmpty())
        return previous.isEmpty() ? AiChatTimeline{group} : previous;
    AiChatTimeline out = next;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i)->as<AiChatTimelineThinking>()) {
            out.insert(i + 1, group);
            return out;
        }
    }
    out.append(group);
    return out;
}

ParsedAiChatDisplay AiStreamActivitySealHelper::mergeDisplay(const ParsedAiChatDisplay &next,
                                                             const std::optional<ParsedAiChatDisplay> &previous)
{
    if (!previous || !next.isStreaming)
        return next;
    ParsedAiChatDisplay merged = next;
    merged.activities = mergeActivities(next.activities, previous->activities);
    // Equal thinking texts share the previous storage.
    for (qsizetype i = 0; i < merged.thinkingBlocks.size() && i < previous->thinkingBlocks.size(); ++i) {
        if (merged.thinkingBlocks.at(i) == previous->thinkingBlocks.at(i))
            merged.thinkingBlocks[i] = previous->thinkingBlocks.at(i);
    }
    merged.timeline = AiCursorFileDiffHelper::dedupeTimelineFileDiffs(
        _mergeTimelinePreservingActivities(merged.activities, next.timeline, previous->timeline));
    qint64 unique = AiCursorFileDiffHelper::uniqueUserVisibleFileDiffCount(merged.activities);
    if (unique < 1)
        unique = next.uniqueFileDiffCount >= 1 ? next.uniqueFileDiffCount : previous->uniqueFileDiffCount;
    merged.uniqueFileDiffCount = unique;
    if (merged.statusSteps.isEmpty())
        merged.statusSteps = previous->statusSteps;
    if (merged.streamingStatusLabel.isEmpty())
        merged.streamingStatusLabel = previous->streamingStatusLabel;
    merged.hasFileDiffActivity = next.hasFileDiffActivity || previous->hasFileDiffActivity;
    return merged;
}

} // namespace orvane
