#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// The one place that turns any path (absolute, managed project folder,
// export folder, cloud workspace share, "cloud://" root, Windows form) into
// the short project-relative form shown in chat. Pure text operations: no
// path is ever opened or resolved on disk here.
class AiPathDisplayHelper {
public:
    static bool looksLikeAbsolutePath(const QString &path);
    static QString forWorkspace(const QString &path);
    static QString forChat(const QString &path);
    // The shortest suffix of the chat form that no other path shares.
    static QString uniqueAmong(const QString &path, const QStringList &others);
    static QString forProjectRoot(const QString &root);
    static bool looksLikePathKey(const QString &key);
};

} // namespace orvane
