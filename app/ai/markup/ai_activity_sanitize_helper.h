#pragma once

#include <QString>

namespace orvane {

// Turns an assistant message into the visible summary: the prose without
// fenced blocks, markers, loose activity lines, leaked tool payloads, raw
// code, design sections, planning chatter and echoes of the block format.
class AiActivitySanitizeHelper {
public:
    static QString sanitizeVisibleSummary(const QString &text);
    // The same, with every mermaid block kept byte for byte at its place.
    static QString sanitizeVisibleSummaryPreservingMermaid(const QString &text);
    static bool looksLikeLeakedToolPayload(const QString &text);
    static QString stripLeakedToolPayloads(const QString &text);
    // Drops file-diff JSON objects in one bracket-matching pass.
    static QString stripFileDiffJsonBlobs(const QString &text);
};

} // namespace orvane
