#pragma once

#include <QString>

namespace orvane {

// Every sentence the assistant shows passes here: outside brands are
// removed and the text is tidied.
class AiUserFacingBrandPolicy {
public:
    static inline const QString emptyFallback =
        QStringLiteral("The assistant couldn't finish. Tap Retry to try again.");

    static QString sanitizeUiCopy(const QString &text);
};

} // namespace orvane
