/*
 * Maps file and folder names to icon kinds, colours and badges by fixed rules, keeping nothing
 * between calls but a constant table. A file name runs through a chain of suffix tests where the
 * first match wins, then through the image, video and audio helpers, and ends at a generic style.
 * A folder is looked up by its whole lower-case name, then by its path, and ends at a faint colour
 * with no badge. A badge kind found there is turned into a label and a colour by two separate
 * lookups.
 */
#include "app/ui/ide_resource_icon_resolver.h"

#include "app/platform/project_new_file_types_helper.h"
#include "app/ui/orvane_colors.h"

#include <array>
#include <initializer_list>

namespace orvane {
namespace {

// The comparison is case-sensitive, so the caller passes a lowered name and the endings are
// written in lower case. The dot belongs to the ending: "charts" does not match ".ts".
bool iconNameEndsWithAny(const QString &name, std::initializer_list<const char *> endings)
{
    for (const char *ending : endings) {
        if (name.endsWith(QLatin1String(ending)))
            return true;
    }
    return false;
}

// `names` refers to an array it does not own. The array lives as long as the table because the
// rows are initialised in place with braces; a row built in a function and returned would leave it
// dangling.
struct FolderRow {
    std::initializer_list<const char *> names;
    QRgb color;
    std::optional<IdeFolderBadgeKind> badge;
};

constexpr QRgb kTestGreen = 0xFF7CB87C;

} // namespace

IdeFileIconStyle IdeResourceIconResolver::fileIconStyle(const QString &fileName, bool selected)
{
    using K = IdeFileIconKind;
    const QString name = fileName.toLower();
    // fromRgba keeps the alpha byte, which the QColor(QRgb) constructor would drop, and some
    // styles here are translucent.
    const auto style = [](K kind, QRgb color) { return IdeFileIconStyle{kind, QColor::fromRgba(color)}; };
    if (name.endsWith(QLatin1String(".dart")))
        return style(K::dart, selected ? 0xFF4DA3FF : withAlpha(0xFF4DA3FF, 0.9));
    // Must stay ahead of the plain YAML test, since "sales.report.yaml" ends with ".yaml" too.
    if (iconNameEndsWithAny(name, {".report.yaml", ".report.yml", ".analytics.yaml", ".analytics.yml"}))
        return style(K::report, 0xFFE8C468);
    if (iconNameEndsWithAny(name, {".yaml", ".yml"}))
        return style(K::yaml, 0xFFE06C75);
    if (name.endsWith(QLatin1String(".json")))
        return style(K::json, 0xFFB388FF);
    if (iconNameEndsWithAny(name, {".html", ".htm"}))
        return style(K::html, 0xFFE8A04C);
    if (name.endsWith(QLatin1String(".css")))
        return style(K::css, 0xFF5B9BD5);
    if (iconNameEndsWithAny(name, {".kt", ".kts"}))
        return style(K::kotlin, 0xFF9B7EDE);
    if (name.endsWith(QLatin1String(".swift")))
        return style(K::swift, 0xFFF05138);
    // Comes before the video helper, so "clip.ts" gets the TypeScript icon whatever that helper
    // says about the suffix.
    if (iconNameEndsWithAny(name, {".tsx", ".ts", ".mts", ".cts"}))
        return style(K::typescript, 0xFF3178C6);
    if (iconNameEndsWithAny(name, {".jsx", ".js", ".mjs", ".cjs"}))
        return style(K::javascript, 0xFFF7DF1E);
    if (name.endsWith(QLatin1String(".md")))
        return style(K::markdown, 0xFF6CB6FF);
    if (iconNameEndsWithAny(name, {".mmd", ".mermaid"}))
        return style(K::diagram, 0xFF5BC8C8);
    if (iconNameEndsWithAny(name, {".report", ".analytics"}))
        return style(K::report, 0xFFE8C468);
    if (name.endsWith(QLatin1String(".gitignore")))
        return style(K::gitignore, selected ? OrvaneColors::text : OrvaneColors::faintText);
    if (ProjectNewFileTypesHelper::isImageAssetPath(fileName))
        return style(K::image, 0xFF8BCB8B);
    if (ProjectNewFileTypesHelper::isVideoAssetPath(fileName))
        return style(K::video, 0xFFF7951F);
    if (ProjectNewFileTypesHelper::isAudioAssetPath(fileName))
        return style(K::audio, 0xFFFBB03A);
    return style(K::generic, selected ? OrvaneColors::accent : withAlpha(OrvaneColors::text, 0.72));
}

IdeFolderIconStyle IdeResourceIconResolver::folderIconStyle(const QString &name, const QString &path)
{
    static const std::array<FolderRow, 13> rows{{
        {{"lib"}, 0xFF4DA3FF, std::nullopt},
        {{"assets"}, 0xFFFBB03A, std::nullopt},
        {{"docs"}, 0xFF5BC8C8, std::nullopt},
        {{"widgets"}, 0xFFF7951F, std::nullopt},
        {{"controller", "model", "view"}, 0xFFF26623, std::nullopt},
        {{"utils", "remote", "locale"}, 0xCCD5D2D0, std::nullopt},
        {{"test"}, kTestGreen, IdeFolderBadgeKind::test},
        {{"android"}, 0xFF3DDC84, std::nullopt},
        {{"ios"}, 0xFFB8C0CC, std::nullopt},
        {{"web"}, 0xFF42B4F5, std::nullopt},
        {{"macos", "linux", "windows"}, 0x99D5D2D0, std::nullopt},
        {{"firebase", ".firebase"}, 0xFFFBB03A, IdeFolderBadgeKind::firebase},
        {{".github", ".vscode"}, 0x99D5D2D0, IdeFolderBadgeKind::config},
    }};
    const QString lowerName = name.toLower();
    // A name match ends the search before the path is looked at, so a folder called "lib" below a
    // test folder keeps the blue of its row and gets no badge.
    for (const FolderRow &row : rows) {
        for (const char *candidate : row.names) {
            if (lowerName == QLatin1String(candidate))
                return IdeFolderIconStyle{QColor::fromRgba(row.color), row.badge};
        }
    }
    const QString lowerPath = path.toLower();
    if (lowerPath.contains(QLatin1String("/test/")) || lowerPath.endsWith(QLatin1String("/test")))
        return IdeFolderIconStyle{QColor::fromRgba(kTestGreen), IdeFolderBadgeKind::test};
    return IdeFolderIconStyle{QColor::fromRgba(OrvaneColors::faintText), std::nullopt};
}

QString IdeResourceIconResolver::badgeLabel(IdeFolderBadgeKind kind)
{
    // There is no default case, so compilers that check enum switches can report a new kind; a
    // value outside the enum falls through to the empty string.
    switch (kind) {
    case IdeFolderBadgeKind::test:
        return QStringLiteral("T");
    case IdeFolderBadgeKind::firebase:
        return QStringLiteral("F");
    case IdeFolderBadgeKind::config:
        return QStringLiteral("\u2022");
    }
    return QString();
}

QColor IdeResourceIconResolver::badgeColor(IdeFolderBadgeKind kind)
{
    switch (kind) {
    case IdeFolderBadgeKind::test:
        return QColor::fromRgba(kTestGreen);
    case IdeFolderBadgeKind::firebase:
        return QColor::fromRgba(0xFFFBB03A);
    case IdeFolderBadgeKind::config:
        return QColor::fromRgba(0xCCD5D2D0);
    }
    return QColor();
}

} // namespace orvane
