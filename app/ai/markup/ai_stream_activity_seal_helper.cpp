#include "app/ai/markup/ai_stream_activity_seal_helper.h"

#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/model/ai_chat_timeline_content.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace orvane {
namespace {

bool hasOldContent(const AiFileDiffActivity &diff)
{
    return diff.oldContent && !diff.oldContent->isEmpty();
}

// `next` with each item that shows what the item at its place in `shown`
// shows replaced by that shown record, and a grown activity group holding the
// shown records of the activities it had.
AiChatTimeline keepShownTimelineItems(const AiChatTimeline &next, const AiChatTimeline &shown)
{
    AiChatTimeline kept = next;
    const qsizetype common = std::min(next.size(), shown.size());
    for (qsizetype i = 0; i < common; ++i) {
        const AiChatTimelineItemPtr &item = next.at(i);
        const AiChatTimelineItemPtr &before = shown.at(i);
        if (item == before || !item || !before)
            continue;
        if (sameTimelineContent(*item, *before)) {
            kept[i] = before;
            continue;
        }
        const auto *group = item->as<AiChatTimelineActivities>();
        const auto *was = before->as<AiChatTimelineActivities>();
        if (!group || !was)
            continue;
        AiActivityItemList items = group->items;
        bool shared = false;
        for (qsizetype j = 0; j < std::min(items.size(), was->items.size()); ++j) {
            const AiActivityItemPtr &shownItem = was->items.at(j);
            if (items.at(j) != shownItem && items.at(j) && shownItem && *items.at(j) == *shownItem) {
                items[j] = shownItem;
                shared = true;
            }
        }
        if (shared)
            kept[i] = makeTimelineItem(AiChatTimelineActivities{std::move(items)});
    }
    return kept;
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
    return mergeActivitiesNoting(next, previous, nullptr);
}

AiActivityItemList AiStreamActivitySealHelper::mergeActivitiesNoting(const AiActivityItemList &next,
                                                                     const AiActivityItemList &previous,
                                                                     bool *onlySyncedFileDiffs)
{
    if (onlySyncedFileDiffs)
        *onlySyncedFileDiffs = false;
    if (previous.isEmpty())
        return next;
    if (next.isEmpty())
        return previous;

    // A long reply holds thousands of activities and this runs on every
    // full parse of it, on the UI loop: only what is looked up is indexed.
    QHash<QString, AiActivityItemPtr> settled;
    settled.reserve(previous.size());
    for (const AiActivityItemPtr &item : previous) {
        if (!isLiveActivity(*item))
            settled.insert(item->sealId(), item);
    }

    AiActivityItemList merged;
    merged.reserve(next.size() + previous.size());
    // Only a file diff's seal id names a file, so only file diffs can match
    // the previous file diffs checked at the end.
    QSet<QString> seenFileDiffs;
    for (const AiActivityItemPtr &item : next) {
        const bool live = isLiveActivity(*item);
        if (live && !item->fileDiff()) {
            merged.append(item);
            continue;
        }
        const QString sealId = item->sealId();
        if (item->fileDiff())
            seenFileDiffs.insert(sealId);
        if (live) {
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
    // A file change a newer parse lost stays visible. A live one does not:
    // its edit has ended, and when what it wrote left the file as it was,
    // the finished edit is no change at all, while the live card still
    // counts the half-written text against the file.
    for (const AiActivityItemPtr &item : previous) {
        if (item->fileDiff() && !item->fileDiff()->isStreaming && !seenFileDiffs.contains(item->sealId()))
            merged.append(item);
    }
    if (onlySyncedFileDiffs)
        *onlySyncedFileDiffs = true;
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
    bool onlySyncedFileDiffs = false;
    merged.activities = mergeActivitiesNoting(next.activities, previous->activities, &onlySyncedFileDiffs);
    // Equal thinking texts share the previous storage.
    for (qsizetype i = 0; i < merged.thinkingBlocks.size() && i < previous->thinkingBlocks.size(); ++i) {
        if (merged.thinkingBlocks.at(i) == previous->thinkingBlocks.at(i))
            merged.thinkingBlocks[i] = previous->thinkingBlocks.at(i);
    }
    // Views keep a block as long as they are handed the same record: a
    // newer parse of a growing reply reaches them as its new tail only.
    merged.timeline = keepShownTimelineItems(
        AiCursorFileDiffHelper::dedupeTimelineFileDiffs(
            _mergeTimelinePreservingActivities(merged.activities, next.timeline, previous->timeline)),
        previous->timeline);
    qint64 unique = 0;
    if (onlySyncedFileDiffs) {
        // The merge dropped every change outside the synced files already;
        // asking again for each would cost as much as the count.
        AiActivityItemList fileDiffs;
        for (const AiActivityItemPtr &item : merged.activities) {
            if (item->kind() == AiActivityKind::fileDiff && item->fileDiff())
                fileDiffs.append(item);
        }
        if (!fileDiffs.isEmpty())
            unique = AiCursorFileDiffHelper::fileDiffDedupeKeepIndexes(fileDiffs, std::nullopt).size();
    } else {
        unique = AiCursorFileDiffHelper::uniqueUserVisibleFileDiffCount(merged.activities);
    }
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
