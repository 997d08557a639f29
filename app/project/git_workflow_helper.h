#pragma once

#include "app/ai/model/text_diff_helper.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// One saved version of a workspace repository.
struct GitLogEntry {
    QString sha;
    QString message;
    QString author;
    // The epoch (local time) when the text is not a date.
    QDateTime date;
    // Distinct cloud-synced paths the version touched.
    int fileCount = 0;
};

enum class CloudPushFileChangeKind { added, modified, deleted };

// "CloudPushFileChangeKind.added", ...
QString toString(CloudPushFileChangeKind kind);

struct CloudPushFileChangeView {
    QString path;
    CloudPushFileChangeKind kind = CloudPushFileChangeKind::modified;
    friend bool operator==(const CloudPushFileChangeView &, const CloudPushFileChangeView &) = default;
};

struct CloudPushFileDiffResult {
    QString path;
    CloudPushFileChangeKind kind = CloudPushFileChangeKind::modified;
    TextDiffResult diff;
    // Shown instead of the diff.
    std::optional<QString> message;
};

struct CloudPushHistorySummary {
    QString sha;
    QDateTime date;
    QString author;
    int fileCount = 0;
    QString message;
};

// Rules of the single-branch cloud workspace repository and its failures.
class GitWorkflowHelper {
public:
    static inline const QString agentBranchPrefix = QStringLiteral("orvane/");

    // The header lines hold fields separated by U+001F: sha, subject,
    // author, date; the file names of each version follow its header.
    static QList<GitLogEntry> parseLogOutput(const QString &text);
    // The sentence a user reads for a git or gateway failure text.
    static QString userFacingError(const QString &text);

    static bool isAgentBranchName(const QString &name);
    static bool isDefaultBranch(const QString &name);
    static std::optional<QString> userVisibleBranchName(const std::optional<QString> &name);
    static QStringList sortBranchNames(const QStringList &names);

    // Removes "<folder>/.git" when it is a real folder; a link is left alone
    // so nothing behind it is deleted. Never fails.
    static QCoro::Task<void> deleteProjectGitDir(QString folder);
};

class GitStaleLockHelper {
public:
    static bool isLockContentionError(const QString &text);
};

class ProjectCloudPushDiffHelper {
public:
    static bool skipsTextDiffPreview(const QString &path);
    static CloudPushFileDiffResult nonTextDiffResult(const QString &path);
};

// "Just now", "5m ago", "3h ago", "2d ago", else "2026-01-09".
QString formatProjectCloudLastSynced(const QDateTime &date);
bool projectCloudIsAiTurnBlockingManualSave(bool pendingTurnWork, const QString &projectId,
                                            const std::optional<QString> &openProjectId);

} // namespace orvane
