/*
 * Stores the last acknowledged release-notes version and compares it with the installed one to
 * decide whether the notes are due.
 */
#include "app/platform/app_constant.h"
#include "app/platform/app_version.h"
#include "app/platform/get_storage_helper.h"
#include "app/shell/controller_app_update.h"

namespace orvane {

QCoro::Task<bool> ControllerAppUpdate::shouldShowChangelogPopup()
{
    const std::optional<QString> seen =
        GetStorageHelper::instance().getByKey<QString>(AppConstant::lastChangelogSeenVersionKey);
    // With nothing stored the answer is true, and the installed version is not asked for.
    if (!seen)
        co_return true;
    const QString installed = co_await AppVersion::currentVersion();
    co_return seen->trimmed() != installed.trimmed();
}

QCoro::Task<void> ControllerAppUpdate::markChangelogSeen(QString version)
{
    // Trimmed like both sides of the comparison above.
    GetStorageHelper::instance().setByKey(AppConstant::lastChangelogSeenVersionKey, version.trimmed());
    co_return;
}

} // namespace orvane
