#include "app/toolchain/orvane_runtime_paths.h"

#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"

#include <QDir>
#include <QStandardPaths>

namespace orvane {

QString OrvaneRuntimePaths::managedRuntimesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/managed_runtimes");
}

QCoro::Task<void> OrvaneRuntimePaths::deleteLeftoverManagedRuntimes()
{
    const QString folder = managedRuntimesFolder();
    try {
        if (!QDir(folder).exists())
            co_return;
        const bool removed = co_await FileJobs::removeTree(folder);
        if (!removed)
            throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Deletion failed, path = '%1'").arg(folder));
        log(QStringLiteral("OrvaneRuntimePaths: removed leftover laptop runtimes"));
    } catch (...) {
        log(QStringLiteral("OrvaneRuntimePaths: leftover runtimes delete skipped — ") +
            errorText(std::current_exception()));
    }
}

} // namespace orvane
