/*
 * Reads the root and the disk revision from the session on each call and caches neither; the
 * session is held by reference and must outlive this object.
 */
#include "app/ide/explorer/session_explorer_disk_paths.h"

#include "app/ide/session/controller_ide_session.h"

namespace orvane {

SessionExplorerDiskPaths::SessionExplorerDiskPaths(const ControllerIdeSession &session) : m_session(session) {}

std::optional<QString> SessionExplorerDiskPaths::projectRoot() const
{
    return m_session.projectRoot();
}

qint64 SessionExplorerDiskPaths::diskRevision() const
{
    return m_session.diskRevision();
}

} // namespace orvane
