#pragma once

#include <QString>

#include <exception>

namespace orvane {

// Turns a failed hosted web build into the sentence the preview shows and,
// for compiler errors, the prompt that asks the agent to fix them.
class HostedPreviewErrorHelper {
public:
    static inline const QString outOfMemoryMessage = QStringLiteral("This project ran out of memory.");

    static QString userMessage(const std::exception_ptr &error);
    static QString userMessage(const QString &errorText);
    // Empty unless the build failed with compiler errors.
    static QString agentFixPrompt(const std::exception_ptr &error);
    static QString agentFixPrompt(const QString &errorText);
};

} // namespace orvane
