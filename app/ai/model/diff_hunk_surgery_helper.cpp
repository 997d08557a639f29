/*
 * Groups changed lines in one pass; a context line closes the open hunk.
 */
#include "app/ai/model/diff_hunk_surgery_helper.h"

namespace orvane {

QList<DiffHunk> DiffHunkSurgeryHelper::hunksFromLines(const QList<AiDiffLine> &lines)
{
    QList<DiffHunk> hunks;
    bool inRun = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const AiDiffLine &line = lines.at(i);
        if (line.type == AiDiffLineType::context) {
            inRun = false;
            continue;
        }
        if (!inRun) {
            hunks.append({int(hunks.size()), i, {}});
            inRun = true;
        }
        hunks.last().lines.append(line);
    }
    return hunks;
}

} // namespace orvane
