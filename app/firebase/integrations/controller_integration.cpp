#include "app/firebase/integrations/controller_integration.h"

#include <QStringList>

namespace orvane {

QStringList ControllerIntegration::searchPhrases() const
{
    QStringList phrases;
    for (const QList<IntegrationIdentityModel> *identities : {&m_google, &m_figma}) {
        for (const IntegrationIdentityModel &identity : *identities) {
            const QString label = identity.accountLabel.trimmed();
            if (!label.isEmpty())
                phrases << label;
        }
    }
    if (m_firebaseBinding) {
        if (!m_firebaseBinding->resourceId.isEmpty())
            phrases << m_firebaseBinding->resourceId;
        if (m_firebaseBinding->resourceName && !m_firebaseBinding->resourceName->isEmpty())
            phrases << *m_firebaseBinding->resourceName;
    }
    return phrases;
}

void ControllerIntegration::setFirebaseConfigured(bool configured)
{
    if (m_firebaseConfigured == configured)
        return;
    m_firebaseConfigured = configured;
    notifyListeners();
}

void ControllerIntegration::setIdentities(QList<IntegrationIdentityModel> google, QList<IntegrationIdentityModel> figma)
{
    if (m_google == google && m_figma == figma)
        return;
    m_google = std::move(google);
    m_figma = std::move(figma);
    notifyListeners();
}

void ControllerIntegration::setFirebaseBinding(std::optional<IntegrationBindingModel> binding)
{
    if (m_firebaseBinding == binding)
        return;
    m_firebaseBinding = std::move(binding);
    notifyListeners();
}

} // namespace orvane
