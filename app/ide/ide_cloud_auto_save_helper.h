#pragma once

namespace orvane {

// The IDE setting that saves the agent's changes to the cloud workspace
// after each turn, and the editor's debounced saves that follow it.
class IdeCloudAutoSaveHelper {
public:
    // True when the IDE settings cannot be read yet.
    static bool isEnabled();
    // The setting went off or on: the session's save timers stop, or start
    // again for every edit still waiting. Never fails.
    static void cancelPendingEditorDebounce();
    static void resumePendingEditorDebounce();
};

} // namespace orvane
