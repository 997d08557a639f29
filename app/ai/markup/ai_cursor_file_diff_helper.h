#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvane {

using AiFileContents = QList<std::pair<QString, QString>>;

// Reading of the file-change payload the system writes into a reply.
class AiCursorFileDiffHelper {
public:
    // The change of one file-diff block body, or none: the path must be an
    // editable, synchronised file and the body a JSON object. Missing texts
    // come from the turn's baselines and the existing files (exact key, or
    // key and path ending in each other after a "/"). Never throws.
    static std::optional<AiFileDiffActivity> activityFromFenceBody(const QString &body,
                                                                   const AiFileContents &existingFiles,
                                                                   const AiFileContents &fileBaselines, bool isOpen,
                                                                   const QString &path);
    static QList<AiDiffLine> linesFromUnifiedDiff(const std::optional<QString> &diff, qsizetype maxLines = 0);
    static qint64 remainingChangedLinesInDiffString(const QString &diff, qint64 shown);
    static std::optional<QString> capCursorDiffString(const std::optional<QString> &diff);
};

} // namespace orvane
