/*
 * Builds the texts that the version panes show, from plain values and without any shared state.
 * Counts get a singular or plural ending, paths are split into name and folder, and ids and sizes
 * are shortened.
 */
#include "app/project/version/cloud_sync_pane_labels.h"

#include <QStringList>

namespace orvane {

QString cloudSyncChangedFilesPanelTitle(int count)
{
    if (count == 0)
        return QStringLiteral("Changed files");
    return QString::number(count) + QStringLiteral(" changed file") + (count == 1 ? QString() : QStringLiteral("s"));
}

CloudSyncDiffPanelLabels cloudSyncDiffPanelLabels(const std::optional<QString> &path)
{
    const QString trimmed = path ? path->trimmed() : QString();
    if (trimmed.isEmpty())
        return {QStringLiteral("Diff preview"), std::nullopt};
    if (!trimmed.contains(QLatin1Char('/')))
        return {trimmed, std::nullopt};
    // "src/app/main.cpp" gives the title "main.cpp" and the subtitle "src/app".
    QStringList segments = trimmed.split(QLatin1Char('/'));
    const QString name = segments.takeLast();
    return {name, segments.join(QLatin1Char('/'))};
}

QString cloudSyncActorLabel(const QString &author, const std::optional<QString> &currentUserId)
{
    // Tested first, so the user's own id gives "You" whatever its length.
    if (currentUserId && *currentUserId == author)
        return QStringLiteral("You");
    if (author.isEmpty())
        return QStringLiteral("Unknown member");
    // An id of 8 characters is shown whole, while "abcdefghi" with 9 becomes "…defghi".
    if (author.size() > 8)
        return QStringLiteral("…") + author.right(6);
    return author;
}

QString cloudSyncVersionChangeText(const CloudPushHistorySummary &summary)
{
    QString text = summary.fileCount == 1 ? QStringLiteral("1 file change")
                                          : QString::number(summary.fileCount) + QStringLiteral(" file changes");
    if (!summary.message.isEmpty())
        text = summary.message + QStringLiteral(" · ") + text;
    return text;
}

// The steps are 1024 and 1048576 bytes: 1023 gives "1023 B", 1024 gives "1.0 KB" and 1572864 gives
// "1.5 MB".
QString cloudSyncBinarySizeLabel(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

} // namespace orvane
