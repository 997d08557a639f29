/*
 * Fallback answers that need no controller, so a subclass overrides just those it has data for;
 * the gateway alone comes from a shared instance.
 */
#include "app/ide/preview/controller_debug_sources.h"

#include "app/workspace/workspace_gateway_client.h"

namespace orvane {

WorkspaceGatewayClient &ControllerDebugSources::gateway() const
{
    return WorkspaceGatewayClient::instance();
}

QString ControllerDebugSources::openProjectId() const
{
    return QString();
}

std::optional<QString> ControllerDebugSources::ideProjectRoot() const
{
    return std::nullopt;
}

std::optional<QString> ControllerDebugSources::selectedChatId() const
{
    return std::nullopt;
}

// Launches nothing, so it reports that no browser took the address.
bool ControllerDebugSources::openInBrowser(const QUrl &)
{
    return false;
}

} // namespace orvane
