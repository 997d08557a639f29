#pragma once

namespace orvane {

class ControllerIdeSession;
class ControllerProjectEditorLock;
struct ProjectExplorerServices;

// The explorer's file operations reach the IDE session's folder state and
// the editor lock's edit right through the process's explorer services;
// start-up fills them here (the session's saves and renames are filled
// with the session feed).
class ProjectExplorerSessionServices {
public:
    // Both live for the process; the services read them on every call.
    static void install(ControllerIdeSession &session, ControllerProjectEditorLock &lock);
    static void fill(ProjectExplorerServices &services, ControllerIdeSession &session,
                     ControllerProjectEditorLock &lock);
};

} // namespace orvane
