#pragma once

namespace orvane {

class EmbeddedWorkspaceTransport;

// The file routes of the embedded workspace (listing, read, write, delete),
// answered from the project's folder with the gateway's reply shapes.
// ".git" and everything under it, however spelled and through whatever link,
// is neither listed, read, written, renamed nor deleted: a hook written there
// would run at the next save.
class EmbeddedWorkspaceFiles {
public:
    static void install(EmbeddedWorkspaceTransport &transport);
};

} // namespace orvane
