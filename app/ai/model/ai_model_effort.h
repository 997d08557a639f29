#pragma once

#include <QString>

namespace orvane {

// The reasoning effort the user picks, lowest first.
enum class AiModelEffort { low, medium, high, extraHigh, max };

struct AiModelEffortX {
    // The stored id: the value's name.
    static QString id(AiModelEffort effort);
    // The word the agent knows the effort by.
    static QString agentLabel(AiModelEffort effort);
    // Exact match of a stored id ("xhigh" also reads as extraHigh); anything
    // else, in any other case too, is medium.
    static AiModelEffort fromId(const QString &id);
};

} // namespace orvane
