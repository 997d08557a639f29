#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace orvane {

class WorkspaceGatewayClient;

// What the preview run reads of the rest of the app. The program's form
// (AppControllerDebugSources) reads the project, the IDE session and the
// assistant; tests override what they drive. Each answer here is the one of
// a program with nothing open.
class ControllerDebugSources {
public:
    virtual ~ControllerDebugSources() = default;

    virtual WorkspaceGatewayClient &gateway() const;
    // "" when no project is open.
    virtual QString openProjectId() const;
    virtual std::optional<QString> ideProjectRoot() const;
    virtual std::optional<QString> selectedChatId() const;
    // True when an external browser took the address.
    virtual bool openInBrowser(const QUrl &url);
};

} // namespace orvane
