#pragma once

#include <QString>

#include <optional>

namespace orvane {

// What kind of file a project path names, from the path alone.
class ProjectNewFileTypesHelper {
public:
    // Opens as text: names without an extension, ".gitignore", ".metadata",
    // SVG and every extension that is neither media nor a binary asset.
    static bool isEditableTextPath(const QString &path);
    // Extensions with their leading dot, compared in lower case.
    static bool isMediaExtension(const QString &extension);
    static bool isBinaryAssetExtension(const QString &extension);
    static bool isImageExtension(const QString &extension);
    static bool isVideoExtension(const QString &extension);
    static bool isAudioExtension(const QString &extension);

    // The lowercased extension of the path's last segment ("\\" counts as
    // "/"), from its last dot unless that dot starts the name: ".png" alone
    // has none.
    static std::optional<QString> assetExtensionOfPath(const QString &path);
    static bool isImageAssetPath(const QString &path);
    static bool isVideoAssetPath(const QString &path);
    static bool isAudioAssetPath(const QString &path);

    static bool isJavaScriptSyntaxPath(const QString &path);
    static bool isTypeScriptSyntaxPath(const QString &path);
    static bool isJsxSyntaxPath(const QString &path);
    static bool isScriptSyntaxPath(const QString &path);
};

} // namespace orvane
