#pragma once

#include <QString>

namespace orvane {

// Rewrites an earlier assistant reply into what the model needs of it in
// the next turn: its summary (or remaining prose) and short bracketed notes
// of the files it wrote, the commands it ran, what it explored and the steps
// it claimed done. Pure; never fails.
class ConversationHistorySanitizer {
public:
    static QString forContext(const QString &text);
};

} // namespace orvane
