#pragma once

#include <QString>

namespace orvane {

// Edits of the plan text behind the plan card.
class AiPlanCanvasHelper {
public:
    // Flips the mark of the checklist line at the line index ("- [ ] a" <->
    // "- [x] a"); any other line, or an index outside the text, leaves the
    // text as it was.
    static QString toggleChecklistAt(const QString &planText, qsizetype lineIndex);
};

} // namespace orvane
