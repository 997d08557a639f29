#pragma once

#include "app/platform/project_new_file_type.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// What kind of file a project path names, from the path alone, and the list
// of types the explorer offers for a new file.
class ProjectNewFileTypesHelper {
public:
    // Text, image, video and audio types each sorted by extension, then the
    // special files and the custom type; built once.
    static const QList<ProjectNewFileType> &types();
    // The "Dart" type, preselected for new Dart files.
    static const ProjectNewFileType &defaultType();
    // The file name for what the user typed: a fixed name wins, the custom
    // type takes the text as it is, others get their extension added unless
    // the text already ends with it (any case).
    static QString resolveFileName(const QString &typed, const ProjectNewFileType &type);
    // A Dart file starts with the generated-by line; other files are empty.
    static std::optional<QString> defaultContentForType(const ProjectNewFileType &type);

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
