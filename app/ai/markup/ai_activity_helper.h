#pragma once

#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/model/ai_activity_item.h"

#include <QHash>
#include <QList>
#include <QString>

namespace orvane {

// Cache of file changes by path and content hash. It belongs to the caller
// and is never shared by two parses at once; a hit hands back the very item
// an earlier parse built.
using AiFileDiffCache = QHash<QString, AiActivityItemPtr>;

// Finds the marker-bearing activity, command and file-change blocks of a
// message and turns them into positioned work-log entries. Stateless.
// Paths and addresses in the blocks stay text: nothing here opens, fetches
// or reads them; file contents come only from the caller's maps.
class AiActivityHelper {
public:
    static QList<AiActivityPositionedMatch> parsePositioned(const QString &text, const AiFileContents &existingFiles,
                                                            const AiFileContents &fileBaselines,
                                                            AiFileDiffCache *fileDiffCache, bool isStreaming);
    static AiActivityItemList parse(const QString &text, const AiFileContents &existingFiles,
                                    const AiFileContents &fileBaselines, AiFileDiffCache *fileDiffCache,
                                    bool isStreaming);

    // An echo of the block-format instructions, which ends a command body
    // and never shows in a summary.
    static bool isPromptEchoLine(const QString &trimmedLine);

    // One body line of an explore block; none for a line no rule reads.
    static std::optional<AiExploreActivity> classifyExploreLine(const QString &line);
};

} // namespace orvane
