#pragma once

#include <QString>

namespace orvane {

// Whether the user told the agent to leave analyzer errors or failures alone
// ("leave it as WIP", "don't fix existing failures").
class AiCursorVerifySkipHelper {
public:
    static bool shouldSkipVerifyForUserMessage(const QString &text);
};

} // namespace orvane
