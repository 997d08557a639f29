/*
 * Holds two one-way exit marks and the workspace's quit handler in a single static object that the
 * accessors read and write. Registering a handler replaces the previous one along with its owner
 * tag.
 */
#include "app/platform/app_exit_state.h"

namespace orvane {
namespace {

struct AppExitStateValues {
    bool exitConfirmed = false;
    bool exiting = false;
    AppExitState::QuitHandler quitHandler;
    const void *quitHandlerOwner = nullptr;
};

AppExitStateValues &appExitStateValues()
{
    static AppExitStateValues values;
    return values;
}

} // namespace

bool AppExitState::appExitConfirmed() { return appExitStateValues().exitConfirmed; }

void AppExitState::markAppExitConfirmed() { appExitStateValues().exitConfirmed = true; }

bool AppExitState::appExiting() { return appExitStateValues().exiting; }

void AppExitState::markAppExiting() { appExitStateValues().exiting = true; }

const AppExitState::QuitHandler &AppExitState::workspaceQuitHandler() { return appExitStateValues().quitHandler; }

void AppExitState::setWorkspaceQuitHandler(QuitHandler handler, const void *owner)
{
    appExitStateValues().quitHandler = std::move(handler);
    appExitStateValues().quitHandlerOwner = owner;
}

void AppExitState::clearWorkspaceQuitHandler(const void *owner)
{
    AppExitStateValues &values = appExitStateValues();
    // The owner is only compared, never dereferenced, so a pointer to an object being destroyed is
    // fine. If page A registers, then page B, a clear by A changes nothing. A null owner clears
    // whatever handler is set.
    if (owner && values.quitHandlerOwner != owner)
        return;
    values.quitHandler = nullptr;
    values.quitHandlerOwner = nullptr;
}

void AppExitState::resetForTest() { appExitStateValues() = AppExitStateValues{}; }

} // namespace orvane
