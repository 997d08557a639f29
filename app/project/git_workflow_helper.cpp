/*
 * Turns raw git text into what the app shows and decides on: log output into saved versions,
 * failure text into one readable sentence, branch names into a cleaned list, and a sync time into
 * a short age. Apart from the removal of a project's .git folder, which runs as a coroutine, the
 * functions work straight on their arguments and keep nothing between calls. The error wording
 * relies on the lock check in GitStaleLockHelper, and the log parser relies on
 * ProjectDiskSyncHelper to decide which paths count.
 */
#include "app/project/git_workflow_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/platform/project_new_file_types_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace orvane {

namespace {

QDateTime gitLogDate(const QString &text)
{
    // The form with milliseconds is tried first, then plain ISO. A failed parse still gives a
    // valid QDateTime, so later age arithmetic needs no check for an invalid date.
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime);
    return date;
}

QStringList gitSplitLines(const QString &text)
{
    // Accepts both LF and CRLF. Empty lines are kept, and even an empty text gives one entry, so
    // first() on the result is valid.
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    return text.split(lineBreak);
}

} // namespace

QString toString(CloudPushFileChangeKind kind)
{
    // Indexed by the enum's value: the names must stay in the order of the declaration, and a new
    // enumerator needs its name at the same position.
    static const char *const names[] = {"added", "modified", "deleted"};
    return QStringLiteral("CloudPushFileChangeKind.") + QLatin1String(names[int(kind)]);
}

QList<GitLogEntry> GitWorkflowHelper::parseLogOutput(const QString &rawText)
{
    QString text = rawText;
    // trimmed() does not treat a byte order mark as white space, so one left in front of the first
    // sha would become part of it.
    const qsizetype bom = text.indexOf(QChar(0xFEFF));
    if (bom >= 0)
        text.remove(bom, 1);

    QList<GitLogEntry> entries;
    std::optional<GitLogEntry> pending;
    QSet<QString> counted;
    // Closes the version being collected and empties the set of counted paths, so a file touched
    // by two versions counts once in each.
    const auto appendPending = [&] {
        if (pending)
            entries.append(*pending);
        pending.reset();
        counted.clear();
    };
    for (const QString &line : gitSplitLines(text)) {
        const QStringList fields = line.split(QChar(0x1F));
        // Four fields and a first field of at least 7 characters make a header. "3f9c2ab", a
        // subject, an author and a date joined by U+001F start a new version; "src/a.txt" has one
        // field and is read as a path.
        if (fields.size() >= 4 && fields.at(0).trimmed().size() >= 7) {
            appendPending();
            pending = GitLogEntry{fields.at(0).trimmed(), fields.at(1).trimmed(), fields.at(2).trimmed(),
                                  gitLogDate(fields.at(3).trimmed()), 0};
            continue;
        }
        // Text before the first header belongs to no version and is dropped.
        if (!pending)
            continue;
        QString path = line.trimmed();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.isEmpty() || path.toLower().startsWith(QLatin1String("gpg:")) ||
            path.startsWith(QLatin1String("-----")))
            continue;
        // Slashes are unified before this test, so "src\a.txt" and "src/a.txt" in one version
        // count as one file.
        if (ProjectDiskSyncHelper::shouldIncludeInCloudSync(path) && !counted.contains(path)) {
            counted.insert(path);
            ++pending->fileCount;
        }
    }
    // No header follows the last version, so it has to be closed here.
    appendPending();
    return entries;
}

QString GitWorkflowHelper::userFacingError(const QString &rawText)
{
    const QString text = rawText.trimmed();
    const QString fallback = QStringLiteral("Could not save this version");
    if (text.isEmpty())
        return fallback;
    const QString lower = text.toLower();
    const auto has = [&lower](const char *needle) { return lower.contains(QLatin1String(needle)); };
    // The first match wins, so the order of these tests matters. "git_undo: only the latest save
    // can be undone" gets the specific sentence because that test stands before the general
    // git_undo one.
    if (has("dubious ownership") || has("safe.directory"))
        return QStringLiteral("Git blocked this folder on this computer. Try Save again.");
    if (has("gpg failed") || (has("gpg") && has("sign")))
        return QStringLiteral("Could not save because Git commit signing failed on this computer");
    if (has("filename too long") || has("file name too long") || has("path too long"))
        return QStringLiteral("A file path is too long to save on this computer. Move the project to a shorter folder path.");
    if (has("ignored by one of your .gitignore"))
        return QStringLiteral("Could not save because a generated folder was included. Try Save again.");
    if (has("only the latest save can be undone"))
        return QStringLiteral("Only the latest save can be undone");
    if (has("the initial save cannot be undone"))
        return QStringLiteral("The initial save cannot be undone");
    if (has("git_undo"))
        return QStringLiteral("Could not undo this save. Try again.");
    if (has("git_restore") || has("git_clean") || has("did not match"))
        return QStringLiteral("Could not discard unsaved changes. Try again.");
    // Stands before the lock test: "Unable to create index.lock: Permission denied" matches both,
    // and is reported as a write problem rather than as an interrupted save.
    if (has("permission denied") || has("access is denied"))
        return QStringLiteral("Could not write files. Close other programs using this project and try again.");
    if (GitStaleLockHelper::isLockContentionError(text))
        return QStringLiteral("Save was interrupted. Try again.");
    if (has("workspace_gateway_unreachable") || has("timeoutexception"))
        return QStringLiteral("Could not reach the project to save. Try again.");
    // Unrecognised text is shown to the user as it came, cut to its first line.
    const QString first = gitSplitLines(text).first().trimmed();
    return first.isEmpty() ? fallback : first;
}

bool GitStaleLockHelper::isLockContentionError(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("git_busy")) || lower.contains(QLatin1String("git_timeout")))
        return true;
    // A mention of some ".lock" file is not enough by itself: "index.lock" counts at once, other
    // names need one of the git phrases below.
    if (!lower.contains(QLatin1String(".lock")))
        return false;
    return lower.contains(QLatin1String("unable to create")) || lower.contains(QLatin1String("unable to write")) ||
           lower.contains(QLatin1String("index.lock")) || lower.contains(QLatin1String("another git process"));
}

bool GitWorkflowHelper::isAgentBranchName(const QString &name) { return name.trimmed().startsWith(agentBranchPrefix); }

bool GitWorkflowHelper::isDefaultBranch(const QString &name) { return name.trimmed() == QLatin1String("main"); }

std::optional<QString> GitWorkflowHelper::userVisibleBranchName(const std::optional<QString> &name)
{
    if (!name || name->trimmed().isEmpty())
        return std::nullopt;
    // An agent branch is presented as main, so its real name does not reach the user through this
    // function.
    if (isAgentBranchName(*name))
        return QStringLiteral("main");
    return name->trimmed();
}

QStringList GitWorkflowHelper::sortBranchNames(const QStringList &names)
{
    QStringList sorted;
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && !sorted.contains(trimmed))
            sorted.append(trimmed);
    }
    // Duplicates are gone by now, so removing one "main" removes it entirely. " dev", "main",
    // "Beta", "dev" ends as main, Beta, dev: the sort is case-sensitive and puts capitals first.
    std::sort(sorted.begin(), sorted.end());
    if (sorted.removeOne(QStringLiteral("main")))
        sorted.prepend(QStringLiteral("main"));
    return sorted;
}

QCoro::Task<void> GitWorkflowHelper::deleteProjectGitDir(QString folder)
{
    try {
        QString path = folder;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString gitDir = path + QStringLiteral("/.git");
        // isDir() follows links, which is why isSymLink() is tested as well. A .git that is a
        // plain file or does not exist also ends here.
        const QFileInfo info(gitDir);
        // A link is removed as a link: never descend into what it points at.
        if (info.isSymLink() || !info.isDir())
            co_return;
        const bool removed = co_await FileJobs::removeTree(gitDir);
        if (!removed)
            throw OrvaneError(QStringLiteral("could not remove ") + gitDir);
    } catch (...) {
        // Failures end in the log, so a caller that awaits this cannot tell whether the folder is
        // gone.
        log(QStringLiteral("GitWorkflowHelper.deleteProjectGitDir: ") + errorText(std::current_exception()));
    }
}

bool ProjectCloudPushDiffHelper::skipsTextDiffPreview(const QString &path)
{
    return !ProjectNewFileTypesHelper::isEditableTextPath(path);
}

CloudPushFileDiffResult ProjectCloudPushDiffHelper::nonTextDiffResult(const QString &path)
{
    // The kind is fixed at modified whatever happened to the file; the path is the one thing taken
    // from the caller.
    return CloudPushFileDiffResult{path, CloudPushFileChangeKind::modified, TextDiffResult{}, std::nullopt};
}

QString formatProjectCloudLastSynced(const QDateTime &date)
{
    // A date in the future gives a negative span and an invalid one gives 0, so both read "Just
    // now". Divisions round down: 359000 ms is 5m, not 6m.
    const qint64 elapsedMs = date.msecsTo(Clock::instance().now());
    if (elapsedMs < 60000)
        return QStringLiteral("Just now");
    if (elapsedMs < 3600000)
        return QString::number(elapsedMs / 60000) + QStringLiteral("m ago");
    if (elapsedMs < 86400000)
        return QString::number(elapsedMs / 3600000) + QStringLiteral("h ago");
    if (elapsedMs < 7 * 86400000LL)
        return QString::number(elapsedMs / 86400000) + QStringLiteral("d ago");
    const QDate day = date.date();
    return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month(), 2, 10, QLatin1Char('0')).arg(day.day(), 2, 10, QLatin1Char('0'));
}

bool projectCloudIsAiTurnBlockingManualSave(bool pendingTurnWork, const QString &projectId,
                                            const std::optional<QString> &openProjectId)
{
    return pendingTurnWork && openProjectId && *openProjectId == projectId;
}

} // namespace orvane
