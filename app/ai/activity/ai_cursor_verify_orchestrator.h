#pragma once

#include <QList>
#include <QString>

namespace orvane {

// One earlier turn of the chat as the task message quotes it.
struct AiCursorRecentTurn {
    QString content;
    // "User" or "Assistant"; an empty role is written as "Turn".
    QString role;
};

// The sections of a turn's task message; texts are trimmed and an empty one
// is left out.
struct AiCursorTaskSections {
    bool answerOnly = false;
    bool stickyAgentFollowUp = false;
    QList<AiCursorRecentTurn> recentTurns;
    QString modeInstruction;
    QString orvanePrivateContext;
    QString referenceLookupSection;
    QString workingMemorySection;
    QString harnessResumeSection;
    QString conversationSummary;
    QString conversationHistoryPath;
    QString ideTerminalSessionsSection;
};

// Assembles the one text an agent turn receives. A sticky follow-up leaves
// out what the agent's own conversation of the chat already holds.
class AiCursorVerifyOrchestrator {
public:
    static QString buildUserTaskMessage(int contextTokenBudget, const QString &userMessage,
                                        const AiCursorTaskSections &sections = {});
    static QString formatRecentConversationSection(const QList<AiCursorRecentTurn> &recentTurns,
                                                   int maxCharsPerTurn);
    // Characters of each recent turn that a context budget affords.
    static int recentTurnCharCap(int contextTokenBudget);
};

} // namespace orvane
