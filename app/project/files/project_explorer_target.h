#pragma once

#include <QString>

namespace orvane {

enum class ProjectExplorerTargetKind { root, folder, file };

// What the explorer's context menu was opened on.
struct ProjectExplorerTarget {
    static inline const QString rootPath = QStringLiteral("__project_root__");

    ProjectExplorerTargetKind kind = ProjectExplorerTargetKind::root;
    // Project-relative, "/" separators; rootPath for the root.
    QString path;
    QString displayName;

    // Where new items go: empty (the top level) for the root, the folder
    // itself, or the folder that holds a file.
    QString parentFolderPath() const
    {
        switch (kind) {
        case ProjectExplorerTargetKind::root: return QString();
        case ProjectExplorerTargetKind::folder: return path;
        case ProjectExplorerTargetKind::file: break;
        }
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? QString() : path.left(slash);
    }
};

} // namespace orvane
