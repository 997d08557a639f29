#pragma once

#include <QString>

namespace orvane {

class ChatMermaidPreviewHelper {
public:
    // The last segment of a chat-diagram path without ".mmd".
    static QString tabLabelForPath(const QString &path);
};

} // namespace orvane
