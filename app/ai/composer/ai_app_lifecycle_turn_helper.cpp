/*
 * Small decisions for a chat view, computed from the arguments alone with no state kept between
 * calls. They tell whether a streaming row has text but nothing to show for it, whether enough
 * time has passed for another resync, and whether a message list or file catalog has changed. The
 * comparisons use cheap signs of change such as counts, ids and lengths rather than full contents.
 */
#include "app/ai/composer/ai_app_lifecycle_turn_helper.h"

#include <QStringList>

namespace orvane {

bool AiAppLifecycleTurnHelper::isStreamChromeVisuallyEmpty(const std::optional<ParsedAiChatDisplay> &display)
{
    // No parsed display yet counts as empty, the same as one without thinking, activities,
    // timeline or status steps.
    if (!display)
        return true;
    if (display->hasThinking() || display->hasActivities() || display->hasTimeline())
        return false;
    return display->statusSteps.isEmpty();
}

bool AiAppLifecycleTurnHelper::shouldRebuildEmptyStreamChrome(const QString &streamedText,
                                                              const std::optional<ParsedAiChatDisplay> &display,
                                                              bool streaming, bool busy)
{
    // Text of nothing but whitespace does not ask for a rebuild.
    return streaming && busy && !streamedText.trimmed().isEmpty() && isStreamChromeVisuallyEmpty(display);
}

bool AiAppLifecycleTurnHelper::shouldRunForegroundUiResync(const std::optional<qint64> &lastResyncMs, qint64 nowMs)
{
    return !lastResyncMs || nowMs - *lastResyncMs >= foregroundResyncMs;
}

QString AiAppLifecycleTurnHelper::chatListChildFingerprint(const QList<MessageModel> &messages,
                                                          bool historyHeaderShown, bool streamingRowShown,
                                                          const QString &suffix)
{
    const QString none = QStringLiteral("-");
    // With the header shown, three messages from uid a to uid c, 120 characters in the last and a
    // streaming row, suffix x gives "h1|3|a|c|120|s1|x". The length of the last message makes the
    // value change as its text grows.
    return QStringList{historyHeaderShown ? QStringLiteral("h1") : QStringLiteral("h0"),
                       QString::number(messages.size()),
                       messages.isEmpty() ? none : messages.first().uid,
                       messages.isEmpty() ? none : messages.last().uid,
                       QString::number(messages.isEmpty() ? 0 : messages.last().content.size()),
                       streamingRowShown ? QStringLiteral("s1") : QStringLiteral("s0"),
                       suffix}
        .join(QLatin1Char('|'));
}

bool AiFileCatalogEqualityHelper::sameCatalog(const QList<FileModel> &a, const QList<FileModel> &b)
{
    // Copies of a QList share their data until one is modified, so equal pointers and sizes prove
    // equality without a walk.
    if (&a == &b || (a.constData() == b.constData() && a.size() == b.size()))
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Entries are compared by position, so the same files in another order count as a change.
        if (!sameEntry(a[i], b[i]))
            return false;
    }
    return true;
}

bool AiFileCatalogEqualityHelper::sameEntry(const FileModel &a, const FileModel &b)
{
    // Content is compared by length, which avoids reading whole files; an edit that keeps the
    // length shows through updatedAt.
    return a.uid == b.uid && a.path == b.path && a.language == b.language && a.content.size() == b.content.size() &&
           a.updatedAt == b.updatedAt;
}

} // namespace orvane
