#pragma once

#include <QtGlobal>

namespace orvane {

// One indent guide: a vertical line from below the block's opening line to
// the top of `endLine`, `guideX` right of the text origin.
struct CodeFieldIndentGuide {
    qint64 startLine = 0;
    qint64 endLine = 0;
    qint64 indentLevel = 0;
    double guideX = 0;

    bool operator==(const CodeFieldIndentGuide &) const = default;
};

} // namespace orvane
