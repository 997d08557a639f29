#pragma once

#include <QString>

namespace orvane {

// The stock sentences the system writes when a reply has no summary of its
// own; readers of a reply must not take them for the assistant's words.
class AiCursorWhatChangedHelper {
public:
    static bool isSyntheticFallback(const QString &text);
};

} // namespace orvane
