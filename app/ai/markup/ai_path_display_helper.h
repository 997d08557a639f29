#pragma once

#include <QString>

namespace orvane {

// How file paths of agent activity read in the chat.
class AiPathDisplayHelper {
public:
    // "/x", "C:/x" or "C:\x", "~/x" and file URIs.
    static bool looksLikeAbsolutePath(const QString &text);
    // Project-relative inside the workspace's code folder or a cloud root;
    // another absolute path shows its last two segments; a relative path
    // stays as it is.
    static QString forChat(const QString &path);
    static bool looksLikePathKey(const QString &key);
};

} // namespace orvane
