#pragma once

#include <QString>

namespace orvane {

class EmbeddedWorkspaceTransport;

// The web build routes of the embedded workspace. Nothing is compiled here:
// a project whose site is already built (an index.html at its root, in
// "out/" or in "build/web/") is served on 127.0.0.1 and reported ready at
// once; any other project fails with a sentence that says how to get a
// preview. Cancelling, or starting again, ends the serving.
class EmbeddedWorkspaceWebBuild {
public:
    static inline const QString notConfiguredMessage = QStringLiteral(
        "Web preview builds are not configured on this installation. Set workspaceGatewayEndpoint, or add an "
        "index.html to the project.");

    static void install(EmbeddedWorkspaceTransport &transport);
    // Ends every served site (tests, and leaving the app).
    static void stopAll();
};

} // namespace orvane
