#include "app/firebase/integrations/controller_integration.h"

#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/connect/firebase_setup_dialog_launcher_helper.h"
#include "app/firebase/integrations/figma_integration_adapter.h"
#include "app/firebase/integrations/firebase_integration_adapter.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/project_disk_sync_helper.h"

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

std::optional<QString> ControllerIntegration::projectRootOf(const std::optional<ToolchainOpenProject> &project)
{
    const QString path = project ? project->localDiskPath.trimmed() : QString();
    if (path.isEmpty())
        return std::nullopt;
    return ProjectDiskSyncHelper::resolveSupportedProjectRoot(path).value_or(path);
}

QCoro::Task<void> ControllerIntegration::refresh(QString userId, std::optional<ToolchainOpenProject> project)
{
    m_busy = true;
    notifyListeners();
    try {
        const QString uid = userId.trimmed();
        const QString google = IntegrationIdentityVaultHelper::googleProviderId;
        const QString figma = IntegrationIdentityVaultHelper::figmaProviderId;
        if (!uid.isEmpty()) {
            QCoro::Task<QList<IntegrationIdentityModel>> googleList =
                IntegrationIdentityVaultHelper::compactDuplicateIdentities(uid, google);
            m_google = co_await std::move(googleList);
            QCoro::Task<std::optional<IntegrationIdentityModel>> googleActive =
                IntegrationIdentityVaultHelper::activeIdentity(uid, google);
            m_activeGoogle = co_await std::move(googleActive);
            QCoro::Task<QList<IntegrationIdentityModel>> figmaList =
                IntegrationIdentityVaultHelper::compactDuplicateIdentities(uid, figma);
            m_figma = co_await std::move(figmaList);
            QCoro::Task<std::optional<IntegrationIdentityModel>> figmaActive =
                IntegrationIdentityVaultHelper::activeIdentity(uid, figma);
            m_activeFigma = co_await std::move(figmaActive);
        } else {
            m_google.clear();
            m_figma.clear();
            m_activeGoogle.reset();
            m_activeFigma.reset();
        }
        m_projectRoot.reset();
        m_firebaseBinding.reset();
        if (project) {
            m_projectRoot = projectRootOf(project);
            if (m_projectRoot && !m_projectRoot->isEmpty() && !uid.isEmpty()) {
                QCoro::Task<std::optional<IntegrationBindingModel>> reading =
                    IntegrationBindingHelper::linkedFirebaseBinding(project->uid, *m_projectRoot);
                m_firebaseBinding = co_await std::move(reading);
            }
        }
    } catch (...) {
        m_busy = false;
        notifyListeners();
        throw;
    }
    m_busy = false;
    notifyListeners();
}

QCoro::Task<bool> ControllerIntegration::connectFirebase(QPointer<QWidget> context, bool forceProjectPicker,
                                                         QString userId, std::optional<ToolchainOpenProject> project)
{
    std::optional<bool> answer;
    if (!project) {
        QCoro::Task<std::optional<bool>> showing = FirebaseSetupDialogLauncherHelper::showLogin(context, m_setupServices);
        answer = co_await std::move(showing);
    } else {
        QCoro::Task<std::optional<bool>> showing = FirebaseSetupDialogLauncherHelper::showForProject(
            context, *project, m_projectRoot, forceProjectPicker, m_setupServices);
        answer = co_await std::move(showing);
    }
    QCoro::Task<void> refreshing = refresh(userId, project);
    co_await std::move(refreshing);
    co_return answer.value_or(false);
}

QCoro::Task<void> ControllerIntegration::disconnectFirebase(QString userId, std::optional<ToolchainOpenProject> project)
{
    if (project) {
        QCoro::Task<void> unlinking = FirebaseProjectSetupHelper::disconnectFromApp(project->uid, projectRootOf(project));
        co_await std::move(unlinking);
    }
    QCoro::Task<void> clearing = FirebaseIntegrationAdapter::clearGoogleIdentities(userId);
    co_await std::move(clearing);
    QCoro::Task<void> refreshing = refresh(userId, project);
    co_await std::move(refreshing);
    QCoro::Task<void> signingOut = FirebaseCliHelper::logout();
    co_await std::move(signingOut);
}

QCoro::Task<void> ControllerIntegration::setActiveGoogleIdentity(QString identityId, QString userId,
                                                                 std::optional<ToolchainOpenProject> project)
{
    QCoro::Task<void> choosing = IntegrationIdentityVaultHelper::setActiveIdentity(
        identityId, userId, IntegrationIdentityVaultHelper::googleProviderId);
    co_await std::move(choosing);
    QCoro::Task<void> refreshing = refresh(userId, project);
    co_await std::move(refreshing);
}

QCoro::Task<bool> ControllerIntegration::connectFigma(QString userId, std::optional<ToolchainOpenProject> project)
{
    QCoro::Task<bool> signingIn = FigmaIntegrationAdapter::signIn(userId);
    const bool stored = co_await std::move(signingIn);
    QCoro::Task<void> refreshing = refresh(userId, project);
    co_await std::move(refreshing);
    co_return stored;
}

QCoro::Task<void> ControllerIntegration::disconnectFigma(QString userId, std::optional<ToolchainOpenProject> project)
{
    QCoro::Task<void> signingOut = FigmaIntegrationAdapter::signOut(userId);
    co_await std::move(signingOut);
    QCoro::Task<void> refreshing = refresh(userId, project);
    co_await std::move(refreshing);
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
