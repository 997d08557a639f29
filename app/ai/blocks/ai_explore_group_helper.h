#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_chat_timeline_item.h"

#include <QList>
#include <QString>

namespace orvane {

// The families explore actions are counted by, in the order headers list them.
enum class AiExploreFamily { file, search, map, web, fetch, task, submit, image };

// How the agent's explore actions are grouped: by family within a group and,
// across a whole work log, gathered from the groups they are scattered over.
class AiExploreGroupHelper {
public:
    static AiExploreFamily familyOf(AiExploreKind kind);
    // The family's name as slot keys carry it ("file", "search", ...).
    static QString familyName(AiExploreFamily family);
    // " file", " search", ...: what a header puts after a count.
    static QString headerWord(AiExploreFamily family, qint64 count);
    // Maximal runs that are all subagent tasks or all other explores.
    static QList<QList<AiExploreActivity>> segmentsFor(const QList<AiExploreActivity> &explores);
    static bool isNonTaskExploreItem(const AiActivityItemPtr &item);
    // Every non-task explore of the timeline moves into the last activity
    // group that holds one; groups left empty go.
    static AiChatTimeline coalesceNonTaskExplores(const AiChatTimeline &timeline);
};

} // namespace orvane
