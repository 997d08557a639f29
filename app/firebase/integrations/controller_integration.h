#pragma once

#include "app/core/change_notifier.h"
#include "app/firebase/integrations/integration_binding_model.h"
#include "app/firebase/integrations/integration_identity_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// The user's integration accounts and the open project's Firebase binding.
// This installation carries no Firebase or Figma client: nothing signs in, so
// the lists stay as they are set and `firebaseConfigured` is false until a
// service layer says otherwise.
class ControllerIntegration : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerIntegration() = default;

    bool firebaseConfigured() const { return m_firebaseConfigured; }
    const QList<IntegrationIdentityModel> &googleIdentities() const { return m_google; }
    const QList<IntegrationIdentityModel> &figmaIdentities() const { return m_figma; }
    const std::optional<IntegrationBindingModel> &firebaseBinding() const { return m_firebaseBinding; }
    // The open project's Google binding names a resource.
    bool hasLinkedFirebase() const { return m_firebaseBinding && !m_firebaseBinding->resourceId.trimmed().isEmpty(); }
    // The search phrases of the settings: account labels (Google, then
    // Figma) trimmed, empty ones dropped, then the binding's id and name.
    QStringList searchPhrases() const;

    // Each notifies only on a change.
    void setFirebaseConfigured(bool configured);
    void setIdentities(QList<IntegrationIdentityModel> google, QList<IntegrationIdentityModel> figma);
    void setFirebaseBinding(std::optional<IntegrationBindingModel> binding);

private:
    bool m_firebaseConfigured = false;
    QList<IntegrationIdentityModel> m_google;
    QList<IntegrationIdentityModel> m_figma;
    std::optional<IntegrationBindingModel> m_firebaseBinding;
};

} // namespace orvane
