#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Files outside the project that the editor shows read-only ("@external:"
// followed by the absolute path): a package's source the user jumped to, a
// file dropped from elsewhere. Nothing here ever writes.
class IdeExternalEditorPathHelper {
public:
    static const QString prefix;
    // The folder of the package cache named after the default package host;
    // a file below it is labelled with its package folder.
    static const QString defaultPackageHost;

    // After turning backslashes into slashes, the path is an "@external:" one.
    static bool isExternalEditorPath(const QString &path);
    // The normalised absolute path behind an "@external:" path; none when
    // nothing (or nothing absolute) follows the prefix, or for other paths.
    static std::optional<QString> decodeAbsolute(const QString &path);
    // The editor path of an absolute file.
    static QString encode(const QString &absolutePath);
    // The text of a regular file; none when it is missing, not a file, cannot
    // be read or is not UTF-8.
    static std::optional<QString> readTextFile(const QString &absolutePath);
    // "provider-6.0.5/provider.dart" for a file below the package host's
    // folder, the file name for other external files, the last segment of
    // any other path.
    static QString tabLabelFor(const QString &editorPath);
};

} // namespace orvane
