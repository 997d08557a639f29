#pragma once

namespace orvane {

// The IDE setting that saves the agent's changes to the cloud workspace
// after each turn.
class IdeCloudAutoSaveHelper {
public:
    // True when the IDE settings cannot be read yet.
    static bool isEnabled();
};

} // namespace orvane
