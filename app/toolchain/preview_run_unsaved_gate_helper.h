#pragma once

#include "app/toolchain/preview_run_unsaved_decision.h"

#include <QString>
#include <QStringList>

namespace orvane {

// What happens to unsaved files before a preview build.
class PreviewRunUnsavedGateHelper {
public:
    // Ask when a visible unsaved path remains, else flush pending saves
    // first when there are any, else run.
    static PreviewRunUnsavedDecision decide(bool hasPendingSaves, const QStringList &unsavedPaths);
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
