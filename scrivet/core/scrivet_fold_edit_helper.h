#pragma once

#include "scrivet/core/fold_range.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace orvane {

// Fold arithmetic over any text, given its line functions.
class ScrivetFoldEditHelper {
public:
    using LineStart = std::function<qint64(qint64)>;
    using LineText = std::function<QString(qint64)>;

    // The range widened over every collapsed fold whose header it touches.
    static std::optional<std::pair<qint64, qint64>> expandOffsetsOverCollapsedFolds(
        qint64 documentLength, qint64 end, const FoldMap &folds, const LineStart &lineStart,
        const LineText &lineText, qint64 start);
    // Offset just after a fold's last line, its line break included.
    static qint64 exclusiveEndOffset(qint64 documentLength, qint64 line, const LineStart &lineStart,
                                     const LineText &lineText);
    static FoldMap adjustFoldRangesForLineChange(qint64 line, const FoldMap &folds, qint64 lineDelta);
    static FoldRange::Ptr foldedRangeStartingAt(const FoldMap &folds, qint64 line);
};

} // namespace orvane
