#pragma once

#include "app/ide/explorer/project_explorer_disk_paths_source.h"

namespace orvane {

class ControllerIdeSession;

// The explorer's listing of the IDE session's root at its disk revision.
class SessionExplorerDiskPaths : public ProjectExplorerDiskPathsSource {
public:
    explicit SessionExplorerDiskPaths(const ControllerIdeSession &session);

    std::optional<QString> projectRoot() const override;
    qint64 diskRevision() const override;

private:
    const ControllerIdeSession &m_session;
};

} // namespace orvane
