#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace orvane {

class ControllerIdeSession;

// The IDE session's disk watch (inotify) and remembered tabs as the program
// runs them: built once per session at start-up and owned by it (the
// session's diskWatch() and tabPersistence() give them).
class IdeSessionServices {
public:
    // `selectedProjectId` names the project open in the dashboard.
    static void install(ControllerIdeSession &session, std::function<std::optional<QString>()> selectedProjectId);
};

} // namespace orvane
