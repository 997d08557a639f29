#pragma once

#include "app/toolchain/hosted_preview_error_location.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace orvane {

// Turns a failed hosted web build into the sentence the preview shows, the
// prompt that asks the agent to fix compiler errors, and the places in the
// project's source that the build log names.
class HostedPreviewErrorHelper {
public:
    static inline const QString outOfMemoryMessage = QStringLiteral("This project ran out of memory.");
    static constexpr qsizetype kMaxLocations = 8;
    static constexpr qsizetype kMaxPromptDetail = 4000;

    static QString userMessage(const std::exception_ptr &error);
    static QString userMessage(const QString &errorText);
    // Only a build failure whose compiler output holds "Error:", unless the
    // SDK or the connection is at fault.
    static bool shouldAskAgentToFix(const QString &errorText);
    // Empty when the agent should not be asked.
    static QString agentFixPrompt(const std::exception_ptr &error);
    static QString agentFixPrompt(const QString &errorText);
    // At most eight, each path and line once, only the project's own sources.
    static QList<HostedPreviewErrorLocation> parseLocations(const std::optional<QString> &log,
                                                            const QStringList &extraLines = {});
    // A location alone on its line joined with the "Error:" line after it.
    static QStringList coalesceCompilerLocationLines(const QStringList &lines);
    // The one-line error text shown beside the locations.
    static QString displayMessage(const QString &rawText, const QList<HostedPreviewErrorLocation> &locations);
};

} // namespace orvane
