#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvane {

class WorkspaceGatewayClient;

// What the preview run reads of the rest of the app; tests give their own.
struct ControllerDebugSources {
    // The shared client when none is given.
    WorkspaceGatewayClient *gateway = nullptr;
    std::function<QString()> openProjectId;
    std::function<std::optional<QString>()> ideProjectRoot;
    std::function<std::optional<QString>()> selectedChatId;
    // True when an external browser took the address.
    std::function<bool(const QUrl &)> openInBrowser;

    static ControllerDebugSources fromContainer();
};

} // namespace orvane
