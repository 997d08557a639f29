#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

enum class ScmFileStatus { unchanged, modified, added, deleted, renamed, copied, untracked, ignored, conflict };

// "ScmFileStatus.modified", ...
QString toString(ScmFileStatus status);

// One changed path of git's short porcelain status.
struct ScmStatusEntryModel {
    // For a rename or copy, the new path.
    QString path;
    ScmFileStatus indexStatus = ScmFileStatus::unchanged;
    ScmFileStatus workTreeStatus = ScmFileStatus::unchanged;

    static std::optional<ScmStatusEntryModel> parsePorcelainLine(const QString &line);
    // Quotes are dropped but nothing inside them is unescaped: the workspace
    // runs git with quoting of paths turned off.
    static QString normalizePorcelainPath(const QString &path);
    friend bool operator==(const ScmStatusEntryModel &, const ScmStatusEntryModel &) = default;
};

// The status of a workspace repository (porcelain v1 with its "##" header).
struct ScmStatusSnapshotModel {
    std::optional<QString> branch;
    QList<ScmStatusEntryModel> entries;
    bool isRepository = false;

    static ScmStatusSnapshotModel parseStatusOutput(const QString &text);
    static ScmStatusSnapshotModel empty() { return {}; }
};

} // namespace orvane
