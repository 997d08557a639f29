#pragma once

#include "app/core/change_notifier.h"
#include "app/firebase/integrations/integration_binding_model.h"
#include "app/firebase/integrations/integration_identity_model.h"
#include "app/toolchain/toolchain_ide_port.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class FirebaseSetupServices;

// What the views show about integrations: the user's Google and Figma
// identities with the active one of each, and the Google (Firebase) binding
// of the project of the last refresh; and the connect and disconnect
// actions of the integrations panel. One per process.
class ControllerIntegration : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerIntegration() = default;

    const QList<IntegrationIdentityModel> &googleIdentities() const { return m_google; }
    const std::optional<IntegrationIdentityModel> &activeGoogleIdentity() const { return m_activeGoogle; }
    const QList<IntegrationIdentityModel> &figmaIdentities() const { return m_figma; }
    const std::optional<IntegrationIdentityModel> &activeFigmaIdentity() const { return m_activeFigma; }
    const std::optional<IntegrationBindingModel> &firebaseBinding() const { return m_firebaseBinding; }
    const std::optional<QString> &projectRoot() const { return m_projectRoot; }
    bool busy() const { return m_busy; }
    // The project's Google binding names a resource.
    bool hasLinkedFirebase() const { return m_firebaseBinding && !m_firebaseBinding->resourceId.trimmed().isEmpty(); }
    // The search phrases of the settings: account labels (Google, then
    // Figma) trimmed, empty ones dropped, then the binding's id and name.
    QStringList searchPhrases() const;

    // Reloads identities (none without a user) and the project's binding.
    // A failure clears busy and reaches the caller.
    QCoro::Task<void> refresh(QString userId, std::optional<ToolchainOpenProject> project);
    // The sign-in-only dialog without a project, else the project's dialog;
    // refreshes either way; true only when the dialog said connected.
    QCoro::Task<bool> connectFirebase(QPointer<QWidget> context, bool forceProjectPicker, QString userId,
                                      std::optional<ToolchainOpenProject> project);
    // Unlinks the project (when given), deletes the Google identities,
    // refreshes and signs the Firebase tools out; stops at the first failure.
    QCoro::Task<void> disconnectFirebase(QString userId, std::optional<ToolchainOpenProject> project);
    QCoro::Task<void> setActiveGoogleIdentity(QString identityId, QString userId,
                                              std::optional<ToolchainOpenProject> project);
    QCoro::Task<bool> connectFigma(QString userId, std::optional<ToolchainOpenProject> project);
    QCoro::Task<void> disconnectFigma(QString userId, std::optional<ToolchainOpenProject> project);

    // The local disk path trimmed, or the supported project root at or
    // below it; none for a blank path.
    static std::optional<QString> projectRootOf(const std::optional<ToolchainOpenProject> &project);

    // The services the setup dialog runs on; the installation's by default.
    void setSetupServices(std::shared_ptr<FirebaseSetupServices> services) { m_setupServices = std::move(services); }
    const std::shared_ptr<FirebaseSetupServices> &setupServices() const { return m_setupServices; }

    // For views that already hold the state (and their tests); each
    // notifies only on a change.
    void setIdentities(QList<IntegrationIdentityModel> google, QList<IntegrationIdentityModel> figma);
    void setFirebaseBinding(std::optional<IntegrationBindingModel> binding);

private:
    QList<IntegrationIdentityModel> m_google;
    std::optional<IntegrationIdentityModel> m_activeGoogle;
    QList<IntegrationIdentityModel> m_figma;
    std::optional<IntegrationIdentityModel> m_activeFigma;
    std::optional<IntegrationBindingModel> m_firebaseBinding;
    std::optional<QString> m_projectRoot;
    bool m_busy = false;
    std::shared_ptr<FirebaseSetupServices> m_setupServices;
};

} // namespace orvane
