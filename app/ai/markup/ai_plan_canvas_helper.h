#pragma once

#include <QList>
#include <QString>

namespace orvane {

// One tick-box line of a plan: its index among the plan's lines, whether it
// is ticked, and its text.
struct AiPlanChecklistItem {
    qsizetype lineIndex = 0;
    bool checked = false;
    QString label;
    friend bool operator==(const AiPlanChecklistItem &, const AiPlanChecklistItem &) = default;
};

// Reads and edits of the plan text behind the plan card.
class AiPlanCanvasHelper {
public:
    // Every checklist line ("- [ ] a", "1. [x] b"), in order.
    static QList<AiPlanChecklistItem> checklistItems(const QString &planText);
    // The other lines, joined and trimmed.
    static QString proseWithoutChecklist(const QString &planText);
    // Flips the mark of the checklist line at the line index ("- [ ] a" <->
    // "- [x] a"); any other line, or an index outside the text, leaves the
    // text as it was.
    static QString toggleChecklistAt(const QString &planText, qsizetype lineIndex);
};

} // namespace orvane
