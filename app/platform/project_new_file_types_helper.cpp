/*
 * Classifies files from their names without touching the disk. The asset tests cut the extension
 * from the last path segment and look it up in fixed lists, while the script tests compare the end
 * of the whole lowercased path. Both ignore case and accept backslashes.
 */
#include "app/platform/project_new_file_types_helper.h"

#include <QStringList>

namespace orvane {

namespace {

QString lowerPosix(const QString &path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).toLower();
}

// Suffixes must be given in lower case, since callers pass lowercased text. A file named just
// ".js" matches here, although assetExtensionOfPath finds no extension in it.
bool endsWithAny(const QString &text, std::initializer_list<const char *> suffixes)
{
    for (const char *suffix : suffixes) {
        if (text.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

} // namespace

bool ProjectNewFileTypesHelper::isImageExtension(const QString &extension)
{
    static const QStringList set{".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".ico"};
    return set.contains(extension.toLower());
}

bool ProjectNewFileTypesHelper::isVideoExtension(const QString &extension)
{
    static const QStringList set{".mp4", ".mov", ".webm", ".avi", ".mkv", ".m4v", ".mpeg", ".mpg"};
    return set.contains(extension.toLower());
}

bool ProjectNewFileTypesHelper::isAudioExtension(const QString &extension)
{
    static const QStringList set{".mp3", ".wav", ".aac", ".m4a", ".ogg", ".flac", ".aiff", ".aif", ".opus", ".wma"};
    return set.contains(extension.toLower());
}

std::optional<QString> ProjectNewFileTypesHelper::assetExtensionOfPath(const QString &path)
{
    const QString p = lowerPosix(path);
    const QString name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0), so "a/.env" has no extension. "a/Pack.tar.GZ"
    // yields ".gz", the part from the last dot only.
    if (dot <= 0)
        return std::nullopt;
    return name.mid(dot);
}

bool ProjectNewFileTypesHelper::isImageAssetPath(const QString &path)
{
    const auto ext = assetExtensionOfPath(path);
    return ext && isImageExtension(*ext);
}

bool ProjectNewFileTypesHelper::isVideoAssetPath(const QString &path)
{
    const auto ext = assetExtensionOfPath(path);
    return ext && isVideoExtension(*ext);
}

bool ProjectNewFileTypesHelper::isAudioAssetPath(const QString &path)
{
    const auto ext = assetExtensionOfPath(path);
    return ext && isAudioExtension(*ext);
}

bool ProjectNewFileTypesHelper::isMediaExtension(const QString &extension)
{
    return isImageExtension(extension) || isVideoExtension(extension) || isAudioExtension(extension);
}

bool ProjectNewFileTypesHelper::isBinaryAssetExtension(const QString &extension)
{
    static const QStringList set{".ttf",  ".otf",  ".woff",   ".woff2", ".eot", ".zip", ".gz",    ".tar",
                                 ".tgz",  ".bz2",  ".7z",     ".rar",   ".pdf", ".bin", ".dat",   ".sqlite",
                                 ".db",   ".riv",  ".pb",     ".psd",   ".psb", ".ai",  ".sketch", ".xd",
                                 ".glb",  ".fstex", ".hdr",   ".exr",   ".ktx", ".ktx2"};
    return set.contains(extension.toLower());
}

// Works by exclusion: an extension found in neither the media nor the binary list counts as text.
// A new binary format therefore opens as text until it is added to one of them.
bool ProjectNewFileTypesHelper::isEditableTextPath(const QString &path)
{
    const QString normalized = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1).toLower();
    // A path ending in a slash has no last segment and is not a text file.
    if (name.isEmpty())
        return false;
    if (name == QLatin1String(".gitignore") || name == QLatin1String(".metadata"))
        return true;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "Makefile" and ".env" both end here as text, as does a file named only ".png".
    if (dot <= 0)
        return true;
    const QString extension = name.mid(dot);
    if (isMediaExtension(extension))
        return false;
    return !isBinaryAssetExtension(extension);
}

bool ProjectNewFileTypesHelper::isJavaScriptSyntaxPath(const QString &path)
{
    return endsWithAny(lowerPosix(path), {".js", ".mjs", ".cjs", ".jsx"});
}

// ".tsx" is left out: "page.tsx" is false here but true in the JSX and script tests. ".mts" needs
// its own entry because it does not end with ".ts".
bool ProjectNewFileTypesHelper::isTypeScriptSyntaxPath(const QString &path)
{
    return endsWithAny(lowerPosix(path), {".ts", ".mts", ".cts"});
}

bool ProjectNewFileTypesHelper::isJsxSyntaxPath(const QString &path)
{
    return endsWithAny(lowerPosix(path), {".tsx", ".jsx"});
}

// Spells out the TypeScript suffixes because isTypeScriptSyntaxPath would miss ".tsx"; ".jsx"
// comes in through the JavaScript test.
bool ProjectNewFileTypesHelper::isScriptSyntaxPath(const QString &path)
{
    return isJavaScriptSyntaxPath(path) || endsWithAny(lowerPosix(path), {".ts", ".tsx", ".mts", ".cts"});
}

} // namespace orvane
