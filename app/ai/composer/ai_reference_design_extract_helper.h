#pragma once

#include <QString>

namespace orvane {

// Texts that make the agent draft a design brief from attached reference
// images, or ask for a reference when the user wants a look "like this"
// and attached nothing.
class AiReferenceDesignExtractHelper {
public:
    static bool needsReferenceAsk(int imageCount, const QString &message);
    // The user message of the brief-drafting call.
    static QString extractUserPrompt(int imageCount, const QString &message);
    // The "## Binding — reference images" section of the agent's prompt.
    static QString imageBindingOverlay(int imageCount, const QString &seededBrief);
};

} // namespace orvane
