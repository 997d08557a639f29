#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Sections of the new-file list, in display order.
enum class ProjectNewFileCategory { text, image, video, audio, special, custom };

// The section's wire name ("text", "image" ...).
QString projectNewFileCategoryName(ProjectNewFileCategory category);
// The heading the new-file dialog shows ("Text & code", "Images" ...).
QString projectNewFileCategoryTitle(ProjectNewFileCategory category);

// One entry of the new-file list.
struct ProjectNewFileType {
    QString id;
    QString label;
    ProjectNewFileCategory category = ProjectNewFileCategory::custom;
    // With its leading dot, lower case; none for special and custom types.
    std::optional<QString> extension;
    // The whole name of a special type (".gitignore").
    std::optional<QString> fixedFileName;
    // Proposed base name of a text type ("home_view" for Dart).
    std::optional<QString> defaultBaseName;

    bool isCustom() const { return id == QLatin1String("custom"); }
    // The dialog offers a base-name field and adds the extension.
    bool usesBaseName() const { return !fixedFileName && !isCustom(); }

    friend bool operator==(const ProjectNewFileType &, const ProjectNewFileType &) = default;
};

} // namespace orvane
