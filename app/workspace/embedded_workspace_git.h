#pragma once

#include <QString>

namespace orvane {

class EmbeddedWorkspaceTransport;

// The git, seed and machine routes of the embedded workspace. Git runs as
// the `git` program on the project's folder: never a hook, a signing prompt
// or a pager; paths are confined to the folder and follow "--"; revisions
// are "HEAD" or 7 to 40 hex digits, optionally with "~1". A commit stages
// only what the cloud sync rules include.
class EmbeddedWorkspaceGit {
public:
    static void install(EmbeddedWorkspaceTransport &transport);
    // "HEAD" or 7-40 hex digits, each optionally followed by "~1".
    static bool isAcceptedRevision(const QString &revision);
};

} // namespace orvane
