#pragma once

namespace orvane {

// Gives the project views what they need of the IDE: the settings dialog at the machine section, and the machine dialogs that
// the plan choice asks through.
class IdeProjectViewHooks {
public:
    static void install();
};

} // namespace orvane
