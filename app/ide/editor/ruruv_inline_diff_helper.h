#pragma once

#include "scrivet/core/scrivet_decorations.h"

#include <QList>
#include <QString>

namespace orvane {

// The inline marks of an AI change: runs of added lines of the current text
// (0-based, inclusive) and the baseline lines removed between them, each
// after the current line it followed (-1: before the first).
struct RuruvInlineDiff {
    QList<AddedLineRange> added;
    QList<RemovedLineBlock> removed;
};

class RuruvInlineDiffHelper {
public:
    static RuruvInlineDiff compute(const QString &text, const QString &baseline);
};

} // namespace orvane
