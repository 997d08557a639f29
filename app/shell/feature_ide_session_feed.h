#pragma once

namespace orvane {

// Keeps the editor lock on the open project and the signed-in user: a
// project opened (or its membership changed) starts the lock's session with
// the user's role in it; no project open stops it.
class FeatureIdeSessionFeed {
public:
    static void install();
    static void syncEditorLock();
};

} // namespace orvane
