/*
 * Sorts explore actions into families and regroups lists of them by whether they are subagent
 * tasks. The mapping from kind to family is the base: counting, header words and segments all rest
 * on it, while the timeline merge tests the task kind directly. The functions hold no state and
 * leave their arguments untouched; the merge builds a new timeline and shares the entries it does
 * not have to change.
 */
#include "app/ai/blocks/ai_explore_group_helper.h"

namespace orvane {

AiExploreFamily AiExploreGroupHelper::familyOf(AiExploreKind kind)
{
    switch (kind) {
    case AiExploreKind::fileRead:
        return AiExploreFamily::file;
    case AiExploreKind::search:
    case AiExploreKind::glob:
    case AiExploreKind::semanticSearch:
        return AiExploreFamily::search;
    case AiExploreKind::structureMap:
        return AiExploreFamily::map;
    case AiExploreKind::webSearch:
    case AiExploreKind::browse:
        return AiExploreFamily::web;
    case AiExploreKind::fetch:
        return AiExploreFamily::fetch;
    case AiExploreKind::task:
        return AiExploreFamily::task;
    case AiExploreKind::submit:
        return AiExploreFamily::submit;
    case AiExploreKind::generateImage:
        return AiExploreFamily::image;
    }
    // A kind that matches no case above counts as a file.
    return AiExploreFamily::file;
}

QString AiExploreGroupHelper::familyName(AiExploreFamily family)
{
    switch (family) {
    case AiExploreFamily::file:
        return QStringLiteral("file");
    case AiExploreFamily::search:
        return QStringLiteral("search");
    case AiExploreFamily::map:
        return QStringLiteral("map");
    case AiExploreFamily::web:
        return QStringLiteral("web");
    case AiExploreFamily::fetch:
        return QStringLiteral("fetch");
    case AiExploreFamily::task:
        return QStringLiteral("task");
    case AiExploreFamily::submit:
        return QStringLiteral("submit");
    case AiExploreFamily::image:
        return QStringLiteral("image");
    }
    return QString();
}

QString AiExploreGroupHelper::headerWord(AiExploreFamily family, qint64 count)
{
    // Zero takes the plural too: 0 gives " files", 1 gives " file". The web word is the same for
    // both.
    const bool plural = count != 1;
    switch (family) {
    case AiExploreFamily::file:
        return plural ? QStringLiteral(" files") : QStringLiteral(" file");
    case AiExploreFamily::search:
        return plural ? QStringLiteral(" searches") : QStringLiteral(" search");
    case AiExploreFamily::map:
        return plural ? QStringLiteral(" maps") : QStringLiteral(" map");
    case AiExploreFamily::web:
        return QStringLiteral(" web");
    case AiExploreFamily::fetch:
        return plural ? QStringLiteral(" fetches") : QStringLiteral(" fetch");
    case AiExploreFamily::task:
        return plural ? QStringLiteral(" tasks") : QStringLiteral(" task");
    case AiExploreFamily::submit:
        return plural ? QStringLiteral(" submits") : QStringLiteral(" submit");
    case AiExploreFamily::image:
        return plural ? QStringLiteral(" images") : QStringLiteral(" image");
    }
    return QString();
}

QList<QList<AiExploreActivity>> AiExploreGroupHelper::segmentsFor(const QList<AiExploreActivity> &explores)
{
    QList<QList<AiExploreActivity>> segments;
    bool currentIsTask = false;
    for (const AiExploreActivity &explore : explores) {
        const bool isTask = familyOf(explore.kind) == AiExploreFamily::task;
        // The empty check comes first because currentIsTask starts false: a leading non-task would
        // otherwise open no segment and last() would run on an empty list. Read, search, task,
        // task, read gives three segments of 2, 2 and 1 actions, in their original order.
        if (segments.isEmpty() || isTask != currentIsTask) {
            segments.append(QList<AiExploreActivity>());
            currentIsTask = isTask;
        }
        segments.last().append(explore);
    }
    return segments;
}

bool AiExploreGroupHelper::isNonTaskExploreItem(const AiActivityItemPtr &item)
{
    // Null items and items that carry no explore count as not matching, so the merge leaves them
    // in their own group.
    return item && item->explore() && item->explore()->kind != AiExploreKind::task;
}

AiChatTimeline AiExploreGroupHelper::coalesceNonTaskExplores(const AiChatTimeline &timeline)
{
    // The first pass gathers the non-task explores in timeline order and notes the last group
    // holding one; the second pass needs both before it can place anything.
    AiActivityItemList collected;
    qsizetype lastGroup = -1;
    for (qsizetype i = 0; i < timeline.size(); ++i) {
        const auto *group = timeline.at(i) ? timeline.at(i)->as<AiChatTimelineActivities>() : nullptr;
        if (!group)
            continue;
        for (const AiActivityItemPtr &item : group->items) {
            if (isNonTaskExploreItem(item)) {
                collected.append(item);
                lastGroup = i;
            }
        }
    }
    // With no explore or a single one there is nothing to merge, and the timeline goes back as it
    // came, item order within the groups included.
    if (collected.size() < 2)
        return timeline;
    AiChatTimeline result;
    result.reserve(timeline.size());
    for (qsizetype i = 0; i < timeline.size(); ++i) {
        const auto *group = timeline.at(i) ? timeline.at(i)->as<AiChatTimelineActivities>() : nullptr;
        if (!group) {
            // Entries that are not activity groups, null ones included, keep their place.
            result.append(timeline.at(i));
            continue;
        }
        AiActivityItemList rest;
        for (const AiActivityItemPtr &item : group->items) {
            if (!isNonTaskExploreItem(item))
                rest.append(item);
        }
        // The target group gets all gathered explores first, then its own other items. Groups
        // [read A, X] and [search B, Y] become [X] and [A, B, Y]. Any other group is dropped if
        // nothing is left, passed on as the same entry if it lost nothing, and otherwise rebuilt
        // from the rest.
        if (i == lastGroup)
            result.append(makeTimelineItem(AiChatTimelineActivities{collected + rest}));
        else if (!rest.isEmpty())
            result.append(rest.size() == group->items.size() ? timeline.at(i)
                                                              : makeTimelineItem(AiChatTimelineActivities{rest}));
    }
    return result;
}

} // namespace orvane
