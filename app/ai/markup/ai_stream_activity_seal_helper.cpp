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

// Two lists holding the same data hold the same items: a list that shares
// its data cannot have been written since, and the items are immutable.
template <typename T>
bool sharesListData(const QList<T> &a, const QList<T> &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// The item of `next` at a place, or the record at that place in `shown`
// when it shows the same, or a grown activity group holding the shown
// records of the activities it had.
AiChatTimelineItemPtr keptTimelineItem(const AiChatTimelineItemPtr &item, const AiChatTimelineItemPtr &before)
{
    if (item == before || !item || !before)
        return item;
    if (sameTimelineContent(*item, *before))
        return before;
    const auto *group = item->as<AiChatTimelineActivities>();
    const auto *was = before->as<AiChatTimelineActivities>();
    if (!group || !was)
        return item;
    AiActivityItemList items = group->items;
    bool shared = false;
    for (qsizetype j = 0; j < std::min(items.size(), was->items.size()); ++j) {
        const AiActivityItemPtr &shownItem = was->items.at(j);
        if (items.at(j) != shownItem && items.at(j) && shownItem && *items.at(j) == *shownItem) {
            items[j] = shownItem;
            shared = true;
        }
    }
    return shared ? makeTimelineItem(AiChatTimelineActivities{std::move(items)}) : item;
}

// `next` with each item that shows what the item at its place in `shown`
// shows replaced by that shown record. With a draft, whose `kept` was made
// from the same `next` against `draftShown`, a place whose shown record is
// still the draft's takes the draft's answer.
AiChatTimeline keepShownTimelineItems(const AiChatTimeline &next, const AiChatTimeline &shown,
                                      const AiChatTimeline *draftShown = nullptr,
                                      const AiChatTimeline *draftKept = nullptr)
{
    if (draftShown && sharesListData(shown, *draftShown))
        return *draftKept;
    AiChatTimeline kept = next;
    const qsizetype common = std::min(next.size(), shown.size());
    const qsizetype drafted = draftShown ? std::min(common, draftShown->size()) : 0;
    for (qsizetype i = 0; i < common; ++i) {
        const AiChatTimelineItemPtr &before = shown.at(i);
        const AiChatTimelineItemPtr item =
            i < drafted && before == draftShown->at(i) ? draftKept->at(i) : keptTimelineItem(next.at(i), before);
        if (item != kept.at(i))
            kept[i] = item;
    }
    return kept;
}

// The merge of `next` with `previous` (both present, `next` streaming),
// taking what `previous` shares with the draft's base from the draft. Also
// hands out the timeline before the shown records were kept, and the file
// changes counted in the merged activities.
ParsedAiChatDisplay mergeStreamDisplayParts(const ParsedAiChatDisplay &next, const ParsedAiChatDisplay &previous,
                                            const AiStreamDisplayMergeDraft *draft,
                                            AiChatTimeline *timelineBeforeShown, qint64 *countedFileDiffs)
{
    ParsedAiChatDisplay merged = next;
    const bool activitiesDrafted = draft && sharesListData(previous.activities, draft->base.activities);
    bool onlySyncedFileDiffs = false;
    if (activitiesDrafted)
        merged.activities = draft->merged.activities;
    else
        merged.activities =
            AiStreamActivitySealHelper::mergeActivitiesNoting(next.activities, previous.activities, &onlySyncedFileDiffs);
    // Equal thinking texts share the previous storage.
    if (draft && sharesListData(previous.thinkingBlocks, draft->base.thinkingBlocks)) {
        merged.thinkingBlocks = draft->merged.thinkingBlocks;
    } else {
        for (qsizetype i = 0; i < merged.thinkingBlocks.size() && i < previous.thinkingBlocks.size(); ++i) {
            if (merged.thinkingBlocks.at(i) == previous.thinkingBlocks.at(i))
                merged.thinkingBlocks[i] = previous.thinkingBlocks.at(i);
        }
    }
    // Views keep a block as long as they are handed the same record: a
    // newer parse of a growing reply reaches them as its new tail only. The
    // timeline before that depends on the previous one only when the parse
    // brought none while the merge has activities.
    const bool timelineDrafted = activitiesDrafted && !(next.timeline.isEmpty() && !merged.activities.isEmpty());
    AiChatTimeline beforeShown = timelineDrafted
        ? draft->timelineBeforeShown
        : AiCursorFileDiffHelper::dedupeTimelineFileDiffs(AiStreamActivitySealHelper::_mergeTimelinePreservingActivities(
            merged.activities, next.timeline, previous.timeline));
    merged.timeline = timelineDrafted ? keepShownTimelineItems(beforeShown, previous.timeline, &draft->base.timeline,
                                                               &draft->merged.timeline)
                                      : keepShownTimelineItems(beforeShown, previous.timeline);
    qint64 unique = 0;
    if (activitiesDrafted) {
        unique = draft->countedFileDiffs;
    } else if (onlySyncedFileDiffs) {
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
    if (countedFileDiffs)
        *countedFileDiffs = unique;
    if (timelineBeforeShown)
        *timelineBeforeShown = std::move(beforeShown);
    if (unique < 1)
        unique = next.uniqueFileDiffCount >= 1 ? next.uniqueFileDiffCount : previous.uniqueFileDiffCount;
    merged.uniqueFileDiffCount = unique;
    if (merged.statusSteps.isEmpty())
        merged.statusSteps = previous.statusSteps;
    if (merged.streamingStatusLabel.isEmpty())
        merged.streamingStatusLabel = previous.streamingStatusLabel;
    merged.hasFileDiffActivity = next.hasFileDiffActivity || previous.hasFileDiffActivity;
    return merged;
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
    return mergeDisplay(next, previous, nullptr);
}

ParsedAiChatDisplay AiStreamActivitySealHelper::mergeDisplay(const ParsedAiChatDisplay &next,
                                                             const std::optional<ParsedAiChatDisplay> &previous,
                                                             const AiStreamDisplayMergeDraft *draft)
{
    if (!previous || !next.isStreaming)
        return next;
    return mergeStreamDisplayParts(next, *previous, draft, nullptr, nullptr);
}

std::optional<AiStreamDisplayMergeDraft> AiStreamActivitySealHelper::draftMerge(const ParsedAiChatDisplay &next,
                                                                                const ParsedAiChatDisplay &shown)
{
    if (!next.isStreaming)
        return std::nullopt;
    AiStreamDisplayMergeDraft draft;
    draft.base = shown;
    draft.merged = mergeStreamDisplayParts(next, shown, nullptr, &draft.timelineBeforeShown, &draft.countedFileDiffs);
    return draft;
}

} // namespace orvane
