#pragma once

#include <QString>

namespace orvane {

// Diagrams opened from a chat live as tabs under virtual paths that exist on
// no disk; the session holds their source.
class ChatMermaidPreviewHelper {
public:
    static inline const QString pathPrefix = QStringLiteral("__orvane_chat_mermaid__/");

    // Either slash after the prefix folder counts.
    static bool isPreviewPath(const QString &path);
    // "__orvane_chat_mermaid__/diagram-<n>.mmd".
    static QString buildPath(int counter);
    // The last segment without ".mmd" ("diagram-3").
    static QString tabLabelForPath(const QString &path);
};

} // namespace orvane
