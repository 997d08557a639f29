#pragma once

#include "app/project/git_workflow_helper.h"

#include <QString>

#include <optional>

namespace orvane {

struct CloudSyncDiffPanelLabels {
    QString title;
    std::optional<QString> subtitle;
};

// "Changed files" for none, else "1 changed file", "3 changed files".
QString cloudSyncChangedFilesPanelTitle(int count);
// "Diff preview" without a file; else the file name over its folder.
CloudSyncDiffPanelLabels cloudSyncDiffPanelLabels(const std::optional<QString> &path);
// "You", "Unknown member", "…" and the last 6 characters of a long id, or the author.
QString cloudSyncActorLabel(const QString &author, const std::optional<QString> &currentUserId);
// "Fix header · 3 file changes" (the message only when there is one).
QString cloudSyncVersionChangeText(const CloudPushHistorySummary &summary);
// "512 B", "1.5 KB", "2.0 MB" for the binary placeholder.
QString cloudSyncBinarySizeLabel(qint64 bytes);

} // namespace orvane
