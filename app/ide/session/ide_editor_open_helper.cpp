/*
 * Picks the text an opened file starts with and decides whether it opens as a review, and with
 * what change count. The functions keep no state and answer from their arguments alone.
 */
#include "app/ide/session/ide_editor_open_helper.h"

#include <limits>

namespace orvane {

QString IdeEditorOpenHelper::preferredOpenText(const std::optional<QString> &cloudCached,
                                               const QString &assistantContent,
                                               const std::optional<AiFileDiffActivity> &activity)
{
    if (cloudCached && !cloudCached->isEmpty())
        return *cloudCached;
    if (!assistantContent.isEmpty())
        return assistantContent;
    if (activity && activity->newContent && !activity->newContent->isEmpty())
        return *activity->newContent;
    return QString();
}

bool IdeEditorOpenHelper::activityHasChatDiff(const std::optional<AiFileDiffActivity> &activity)
{
    if (!activity)
        return false;
    return activity->additions > 0 || activity->deletions > 0 || activity->isNewFile ||
           (activity->newContent && !activity->newContent->isEmpty());
}

bool IdeEditorOpenHelper::shouldOpenDiffReview(const std::optional<AiFileDiffActivity> &activity,
                                               const QString &text, const QString &baseline)
{
    // A text equal to the baseline has nothing to compare, so it opens no review even when the
    // activity counts changed lines.
    return activityHasChatDiff(activity) && !text.isEmpty() && text != baseline;
}

int IdeEditorOpenHelper::reviewChangeCount(const std::optional<AiFileDiffActivity> &activity, const QString &text)
{
    const qint64 counted = activity ? activity->additions + activity->deletions : 0;
    if (counted >= 1)
        return int(std::min<qint64>(counted, std::numeric_limits<int>::max()));
    // Newlines plus one: "a\nb" gives 2, "a\nb\n" gives 3 and an empty text gives 1, so the result
    // is at least 1.
    return int(text.count(QLatin1Char('\n')) + 1);
}

} // namespace orvane
