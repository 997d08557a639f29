/*
 * Decides whether a preview build may start at once, must flush pending saves first or has to ask
 * the user, and words that question. The cleaned path list drives the choice: a path that is
 * filtered out cannot cause a prompt.
 */
#include "app/toolchain/preview_run_unsaved_gate_helper.h"

#include "app/platform/project_disk_sync_helper.h"

namespace orvane {

PreviewRunUnsavedDecision PreviewRunUnsavedGateHelper::decide(bool hasPendingSaves, const QStringList &unsavedPaths)
{
    // The prompt comes before the flush, so pending saves do not hide an unsaved file from the
    // user.
    if (!visibleUnsavedPaths(unsavedPaths).isEmpty())
        return PreviewRunUnsavedDecision::prompt;
    return hasPendingSaves ? PreviewRunUnsavedDecision::flushThenRun : PreviewRunUnsavedDecision::runNow;
}

QStringList PreviewRunUnsavedGateHelper::visibleUnsavedPaths(const QStringList &unsavedPaths)
{
    QStringList visible;
    for (const QString &raw : unsavedPaths) {
        QString path = raw;
        // Cleaning comes before the duplicate test, so \lib\a.js and lib/a.js count as one path.
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        if (path.isEmpty() || !ProjectDiskSyncHelper::shouldIncludeInCloudSync(path) || visible.contains(path))
            continue;
        visible.append(path);
    }
    visible.sort();
    return visible;
}

QString PreviewRunUnsavedGateHelper::describePaths(const QStringList &paths)
{
    QString described;
    if (paths.isEmpty()) {
        described = QStringLiteral("Unsaved edits");
    } else if (paths.size() == 1) {
        described = paths.first();
    } else if (paths.size() == 2) {
        described = paths[0] + QStringLiteral(" and ") + paths[1];
    } else {
        // Three paths give "a, b, and 1 more file", five give "a, b, and 3 more files".
        const qsizetype others = paths.size() - 2;
        described = paths[0] + QStringLiteral(", ") + paths[1] + QStringLiteral(", and ") + QString::number(others) +
                    QStringLiteral(" more file") + (others == 1 ? QString() : QStringLiteral("s"));
    }
    return described;
}

QString PreviewRunUnsavedGateHelper::message(const QStringList &paths)
{
    const QString sentence = paths.size() < 2
                                 ? QStringLiteral(" is not saved. This build will not include it unless you save.")
                                 : QStringLiteral(" are not saved. This build will not include them unless you save.");
    return describePaths(paths) + sentence;
}

} // namespace orvane
