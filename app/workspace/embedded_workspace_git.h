#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>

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

    // Writes the starter files of a new workspace (the project area knows
    // them); called only for a folder the seed has just created or that
    // holds nothing but hidden entries. The seed answers once the writer has
    // finished. Failures are the writer's to log.
    using SeedWriter = std::function<QCoro::Task<void>(QString folder, QString typeId, QString projectName)>;
    static void setSeedWriter(SeedWriter writer);
    static bool hasSeedWriter();
};

} // namespace orvane
