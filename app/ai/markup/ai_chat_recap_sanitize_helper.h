#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Cleans the user-facing recap of a reply: analyzer output and developer
// dumps go, blank runs collapse, fence marks go while mermaid diagrams stay.
class AiChatRecapSanitizeHelper {
public:
    static QString sanitize(const QString &text);
    static bool looksLikeDeveloperDump(const QString &text);
    static std::optional<QString> bodyAfterUserFacingSummary(const QString &text);
    static bool looksTruncated(const QString &text);
    // Every fence mark removed except those of whole mermaid blocks.
    static QString stripFenceMarksKeepingMermaid(const QString &text);
};

} // namespace orvane
