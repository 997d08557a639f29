/*
 * Describes a menu row as a plain value that compares field by field; divider() yields a row with
 * empty id and label, so check isDivider before using either.
 */
#pragma once

#include <QString>

#include <optional>

namespace orvane {

// One row of the explorer's context menu.
struct ProjectExplorerContextMenuItem {
    QString id;
    QString label;
    std::optional<QString> shortcutLabel;
    bool enabled = true;
    bool destructive = false;
    bool isDivider = false;

    static ProjectExplorerContextMenuItem divider()
    {
        ProjectExplorerContextMenuItem item;
        item.isDivider = true;
        return item;
    }

    friend bool operator==(const ProjectExplorerContextMenuItem &, const ProjectExplorerContextMenuItem &) = default;
};

} // namespace orvane
