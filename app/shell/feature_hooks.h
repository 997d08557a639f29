#pragma once

namespace orvane {

// The lower layers reach the feature folders only through slots that the
// start-up fills here: the navigator's questions about the user, the project,
// the IDE and the support desk; whether a self-update holds the screen when
// the connection drops; and what is handed over when a signal ends the
// program. Filling them again changes nothing.
class FeatureHooks {
public:
    static void install();
};

} // namespace orvane
