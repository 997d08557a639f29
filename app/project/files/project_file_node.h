#pragma once

#include <QList>
#include <QString>

namespace orvane {

// One node of the explorer's file tree; the root carries the name it was
// built with and the empty path.
struct ProjectFileNode {
    QString name;
    QString path;
    bool isFile = false;
    // Display order: folders first, pinned root files, then by name.
    QList<ProjectFileNode> children;

    friend bool operator==(const ProjectFileNode &, const ProjectFileNode &) = default;
};

} // namespace orvane
