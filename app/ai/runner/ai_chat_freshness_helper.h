#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Whether a new message of a chat starts a new goal or asks for a status
// check, against the harness checkpoint the chat holds (its goal, open
// to-dos and time), and the sections that tell the agent not to resume the
// old checklist then. Pure text tests; only the expiry reads the clock.
class AiChatFreshnessHelper {
public:
    static bool looksLikeContinuePriorWork(const QString &message);
    static bool looksLikeStatusOrVerifyAsk(const QString &message);
    static bool shouldDropCheckpointForUserMessage(const QString &message);
    static bool shouldClearCheckpointForUnrelatedGoal(const QString &checkpointGoal,
                                                      const std::optional<QString> &turnPlanGoal,
                                                      const QStringList &openTodos, const QString &message);
    // More than 20 minutes old; a checkpoint without a time never expires.
    static bool isCheckpointExpired(qint64 updatedAtMs);
    static QString freshDistinctGoalOverlay(const QString &message);
    static QString freshBaselineOverlay(const QString &message);

    // Lower case, code blocks and punctuation (but . / + -) blanked,
    // whitespace collapsed.
    static QString _normalize(const QString &text);
    // Shared tokens of three characters or more over all such tokens.
    static double _tokenOverlap(const QString &a, const QString &b);
};

} // namespace orvane
