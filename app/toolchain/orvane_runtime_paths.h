#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// Folders of runtimes the application manages under its data folder.
class OrvaneRuntimePaths {
public:
    static QString managedRuntimesFolder();
    // Deletes a leftover managed-runtimes folder in the background. Never fails.
    static QCoro::Task<void> deleteLeftoverManagedRuntimes();
};

} // namespace orvane
