#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Which project paths the explorer and exports may show to the user.
class ProjectExplorerPathFilter {
public:
    // Hidden: the empty path, private skill content, confidential assets and
    // everything under ".orvane/" except the folder itself and its
    // brand-identity file. A trailing "/" does not matter.
    static bool shouldShow(const QString &path);
    // shouldShow, hidden also for text written by the skill synchronisation
    // and for paths inside heavy generated folders.
    static bool shouldExposeToUser(const std::optional<QString> &content, const QString &path);
    static bool isVisibleToExplorer(const QString &path) { return shouldShow(path); }

private:
    static bool visible(const QString &path, const std::optional<QString> &content);
};

} // namespace orvane
