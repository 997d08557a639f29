/*
 * Works out which preview buttons are enabled from the arguments alone, with no state of its own.
 */
#include "app/ide/preview/preview_run_helper.h"

namespace orvane {

bool PreviewRunHelper::canStart(const std::optional<QString> &projectRoot, const DebugSessionModel &session)
{
    if (!projectRoot || projectRoot->trimmed().isEmpty())
        return false;
    return !DebugSessionModel::isLive(session.state);
}

bool PreviewRunHelper::canStop(const DebugSessionModel &session)
{
    // A failed session is not live, so with a project open it can be both stopped and started
    // again.
    return DebugSessionModel::isLive(session.state) || session.state == DebugSessionState::failed;
}

bool PreviewRunHelper::canOpenInBrowser(const DebugSessionModel &session)
{
    // An address alone is not enough: a starting session that already has one gives false.
    return session.state == DebugSessionState::running && !session.previewUrl.value_or(QString()).trimmed().isEmpty();
}

} // namespace orvane
