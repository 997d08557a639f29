/*
 * Builds the next session value from the old one plus a set of changes, and sorts states into live
 * and not live. The clear flags win over a new value passed for the same field in the same call.
 */
#include "app/ide/preview/debug_session_model.h"

namespace orvane {

DebugSessionModel DebugSessionModel::copyWith(const DebugSessionChanges &changes) const
{
    DebugSessionModel next = *this;
    if (changes.state)
        next.state = *changes.state;
    // No flag clears the device, so once set it survives each copyWith.
    if (changes.deviceId)
        next.deviceId = changes.deviceId;
    // Replaces the old lines whole, with no appending and no cut to maxLogLines here.
    if (changes.logLines)
        next.logLines = *changes.logLines;
    if (changes.clearPreviewUrl)
        next.previewUrl.reset();
    else if (changes.previewUrl)
        next.previewUrl = changes.previewUrl;
    if (changes.clearError) {
        next.errorMessage.reset();
        next.agentFixPrompt.reset();
    } else {
        if (changes.errorMessage)
            next.errorMessage = changes.errorMessage;
        if (changes.agentFixPrompt) {
            // An empty prompt removes the stored one, an absent prompt keeps it: with "a" stored,
            // "" gives nullopt and no value gives "a".
            if (changes.agentFixPrompt->isEmpty())
                next.agentFixPrompt.reset();
            else
                next.agentFixPrompt = changes.agentFixPrompt;
        }
    }
    return next;
}

bool DebugSessionModel::isLive(DebugSessionState state)
{
    return state == DebugSessionState::starting || state == DebugSessionState::running ||
           state == DebugSessionState::paused;
}

QString DebugSessionModel::stateName(DebugSessionState state)
{
    switch (state) {
    case DebugSessionState::idle:
        return QStringLiteral("idle");
    case DebugSessionState::starting:
        return QStringLiteral("starting");
    case DebugSessionState::running:
        return QStringLiteral("running");
    case DebugSessionState::paused:
        return QStringLiteral("paused");
    case DebugSessionState::stopped:
        return QStringLiteral("stopped");
    case DebugSessionState::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("idle");
}

} // namespace orvane
