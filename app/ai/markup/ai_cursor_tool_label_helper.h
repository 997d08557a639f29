#pragma once

#include <QString>

namespace orvane {

// Progress labels that are tool-schema residue, not words for the user.
class AiCursorToolLabelHelper {
public:
    static bool isJunkProgressLabel(const QString &label);
};

} // namespace orvane
