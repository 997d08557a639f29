#pragma once

#include <QString>

namespace orvane {

// The outcome of every command-line run of the Firebase features: runs never
// raise for a missing tool, a failed command or a time-out.
struct FirebaseCliResult {
    // 0 success; 124 at the time limit; 1 when nothing could be started, the
    // output could not be read or another error occurred.
    int exitCode = 0;
    QString stdoutText;
    QString stderrText;

    // The non-blank streams, untrimmed, joined with a line feed.
    QString combinedOutput() const;
};

} // namespace orvane
