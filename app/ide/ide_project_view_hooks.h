#pragma once

namespace orvane {

// Gives the project views what they need of the IDE: the settings dialog at the machine section, and the machine dialogs that
// the plan choice asks through.
class ControllerProjectEditorLock;

class IdeProjectViewHooks {
public:
    static void install();
    // The version views rebuild when the lock's session starts or ends or
    // its edit right changes; installed again, the older connection goes.
    static void followEditorLock(ControllerProjectEditorLock &lock);
};

} // namespace orvane
