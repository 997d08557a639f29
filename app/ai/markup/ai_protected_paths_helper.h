#pragma once

#include <QString>

namespace orvane {

// Paths the agent must neither see nor touch.
class AiProtectedPathsHelper {
public:
    // Skill assets, credential and key files, and markdown files other than
    // the readme and "docs/" pages; false for a blank path.
    static bool isProtectedFromAi(const QString &path);
    // Markdown paths under lib, assets, functions, .cursor or skills and
    // skill locations replaced by "[redacted]"; an empty text unchanged.
    static QString redactFromVisibleText(const QString &text);
};

} // namespace orvane
