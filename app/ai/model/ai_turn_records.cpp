/*
 * Counts a critic's error issues and hashes the delivery state of a user message.
 */
#include "app/ai/model/ai_turn_records.h"

#include <algorithm>

namespace orvane {

// Compares exactly, so "Error" is not counted. The status is not consulted: a result marked passed
// with one "error" issue still gives 1 and is blocking.
qint64 AiTurnCriticResult::errorCount() const
{
    return std::count_if(issues.cbegin(), issues.cend(),
                         [](const AiTurnCriticIssue &issue) { return issue.severity == QLatin1String("error"); });
}

// Equal values must hash alike, so a field dropped from the comparison must be dropped here too.
size_t qHash(const AiUserMessageDeliveryUi &value, size_t seed)
{
    return qHashMulti(seed, value.failed, value.errorText, value.canRetry, value.canResume, value.idleForActions,
                      value.idleForSecondaryActions);
}

} // namespace orvane
