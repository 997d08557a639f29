/*
 * Builds the session's disk watch and tab persistence, wires them together and hands their
 * ownership to the session. The session receives plain pointers to the two services and a shared
 * holder that keeps them and their helpers alive.
 */
#include "app/ide/session/ide_session_services.h"

#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_open_editor_files_persistence.h"
#include "app/ide/session/ide_session_disk_change_adapter.h"
#include "app/ide/session/ide_session_disk_watch.h"
#include "app/platform/inotify_watch_source.h"

#include <memory>

namespace orvane {
namespace {

// Destroyed in reverse order: the persistence and the watch before the
// adapter and the source they use.
struct IdeSessionServiceParts {
    std::unique_ptr<InotifyWatchSource> source;
    std::unique_ptr<IdeSessionDiskChangeAdapter> adapter;
    std::unique_ptr<IdeSessionDiskWatch> watch;
    std::unique_ptr<IdeOpenEditorFilesPersistence> persistence;
};

} // namespace

void IdeSessionServices::install(ControllerIdeSession &session, ControllerProject &project)
{
    // An installed disk watch marks the session as done, so a second call changes nothing.
    if (session.diskWatch())
        return;
    auto parts = std::make_shared<IdeSessionServiceParts>();
    parts->source = std::make_unique<InotifyWatchSource>();
    parts->adapter = std::make_unique<IdeSessionDiskChangeAdapter>(
        session, [&session](const QString &path) { session.markDiskConflict(path); });
    parts->watch = std::make_unique<IdeSessionDiskWatch>(*parts->adapter, *parts->source);
    parts->persistence = std::make_unique<IdeOpenEditorFilesPersistence>(session, project);
    session.setDiskWatch(parts->watch.get());
    session.setTabPersistence(parts->persistence.get());
    // Moving the holder does not move the objects in it, so the pointers set just above stay valid
    // for as long as the session keeps it.
    session.adoptServices(std::move(parts));
}

} // namespace orvane
