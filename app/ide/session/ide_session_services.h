#pragma once

namespace orvane {

class ControllerIdeSession;
class ControllerProject;

// The IDE session's disk watch (inotify) and remembered tabs as the program
// runs them: built once per session at start-up and owned by it (the
// session's diskWatch() and tabPersistence() give them).
class IdeSessionServices {
public:
    // `project` holds the project open in the dashboard.
    static void install(ControllerIdeSession &session, ControllerProject &project);
};

} // namespace orvane
