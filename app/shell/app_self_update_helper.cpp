/*
 * Holds the process-wide update helper: instance() hands out the installed one and fills an empty
 * slot with the built-in one first, so callers never get nullptr.
 */
#include "app/shell/app_self_update_helper.h"

#include "app/core/errors.h"

namespace orvane {
namespace {

std::shared_ptr<AppSelfUpdateHelper> &installedSelfUpdateHelper()
{
    static std::shared_ptr<AppSelfUpdateHelper> helper;
    return helper;
}

} // namespace

std::shared_ptr<AppSelfUpdateHelper> AppSelfUpdateHelper::instance()
{
    auto &installed = installedSelfUpdateHelper();
    if (!installed)
        installed = std::make_shared<UnavailableSelfUpdateHelper>();
    return installed;
}

void AppSelfUpdateHelper::install(std::shared_ptr<AppSelfUpdateHelper> helper)
{
    installedSelfUpdateHelper() = std::move(helper);
}

QCoro::Task<void> UnavailableSelfUpdateHelper::downloadAndInstall(QString, ProgressCallback)
{
    throw OrvaneError(OrvaneError::Kind::State, unavailableMessage);
    // Makes the body a coroutine, so the error is kept in the task and thrown to whoever awaits
    // it.
    co_return;
}

QCoro::Task<void> UnavailableSelfUpdateHelper::relaunchApp()
{
    throw OrvaneError(OrvaneError::Kind::State, unavailableMessage);
    co_return;
}

} // namespace orvane
