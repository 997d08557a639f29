#pragma once

#include <QString>

namespace orvane {

// The sections of a turn's task message.
struct AiCursorTaskSections {
    bool answerOnly = false;
    QString conversationHistoryPath;
    QString conversationSummary;
    QString harnessResumeSection;
    QString ideTerminalSessionsSection;
    QString orvanePrivateContext;
    QString modeInstruction;
    QString recentTurns;
    QString referenceLookupSection;
    bool stickyAgentFollowUp = false;
    QString workingMemorySection;
};

// Builds the message an agent turn sends. The message builder belongs to the
// turn rules area; until it is built here, the message is the user's task
// text as typed.
class AiCursorVerifyOrchestrator {
public:
    static QString buildUserTaskMessage(int contextTokenBudget, const QString &taskText,
                                        const AiCursorTaskSections &sections);
};

} // namespace orvane
