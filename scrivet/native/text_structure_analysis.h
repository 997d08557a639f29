#pragma once

#include "scrivet/native/native_records.h"
#include "scrivet/native/rope_tree.h"

#include <QList>

namespace orvane {

// The core's own fold, bracket and guide rules: bracket pairs and
// indentation, nothing language-specific. All work on a snapshot of a text,
// so they can run on a worker while the text is edited.
class TextStructureAnalysis {
public:
    // Tab stops for indentation; a tab reaches the next multiple.
    static constexpr int kTabColumns = 4;

    // Bracket pairs "{}", "[]", "()" that span lines, from the opener's line
    // to the closer's line; then blocks of deeper indentation under a line
    // that no bracket range starts at. Sorted by start line.
    static QList<NativeFoldRange> computeFolds(const RopeTree &text);
    // Offset of the bracket matching the one at `offset`, or -1.
    static qint64 matchingBracket(const RopeTree &text, qint64 offset);
    // Indent-guide blocks touching lines [firstLine, lastLine]; `unit` is the
    // number of tab stops that make one indentation level.
    static QList<GuideBlock> guidesForLines(const RopeTree &text, qint64 firstLine, qint64 lastLine, qint64 unit);

    // Indentation columns of a line's leading blanks; -1 for a blank line.
    static int indentColumns(std::string_view line);
};

} // namespace orvane
