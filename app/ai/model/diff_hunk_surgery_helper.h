#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QList>

namespace orvane {

// One run of changed display lines of a diff.
struct DiffHunk {
    // Position among the hunks of its list, from 0.
    int index = 0;
    // Position of the hunk's first line in the list it came from.
    qsizetype firstLine = 0;
    QList<AiDiffLine> lines;
    friend bool operator==(const DiffHunk &, const DiffHunk &) = default;
};

// Splits diff display lines into hunks of changed lines.
class DiffHunkSurgeryHelper {
public:
    // Each maximal run of added and removed lines is one hunk; context lines,
    // the separator among them, only divide runs.
    static QList<DiffHunk> hunksFromLines(const QList<AiDiffLine> &lines);
};

} // namespace orvane
