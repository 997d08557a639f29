#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// What happens to unsaved files before a preview build.
class PreviewRunUnsavedGateHelper {
public:
    enum class Decision { prompt, flushThenRun, runNow };

    // Ask when a visible path is unsaved, else flush pending saves first
    // when there are any, else run.
    static Decision decide(const QStringList &visibleUnsavedPaths, bool hasPendingSaves);
    // The unsaved paths the cloud copy takes part in: "/" separators, no
    // leading "/", no empty ones, once each, sorted.
    static QStringList visibleUnsavedPaths(const QStringList &unsavedPaths);
    // The paths as one phrase: "Unsaved edits" for none, two joined with
    // " and ", more as the first two and how many others.
    static QString describePaths(const QStringList &paths);
    // The dialog's body: the paths described, then the sentence.
    static QString message(const QStringList &paths);
};

} // namespace orvane
