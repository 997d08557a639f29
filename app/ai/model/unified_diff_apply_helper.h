#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Rebuilds the text of a file before a change from the text after it and the
// unified diff the agent reported for the change.
class UnifiedDiffApplyHelper {
public:
    // The hunks undone on `after`, last hunk first, by position only (context
    // lines are not compared). None for a blank diff, a diff without a hunk,
    // or a hunk that reaches outside the text. Never throws.
    static std::optional<QString> reconstructBefore(const QString &after, const QString &diff);
};

} // namespace orvane
