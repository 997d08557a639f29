#pragma once

#include "app/core/ordered_json.h"
#include "app/firebase/integrations/integration_identity_model.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The user's integration accounts per provider: an index of identities, one
// credential record each and the active identity's id, all in the secure
// store under keys that carry the user id; each credential is also copied to
// the back end's vault, which is read when the machine's copy of the active
// Google credential is missing or damaged. Changes of one user's index for
// one provider run one after another.
class IntegrationIdentityVaultHelper {
public:
    static inline const QString userIdRequiredMessage =
        QStringLiteral("Orvane user id required to store integration identity.");
    static inline const QString googleProviderId = QStringLiteral("google");
    static inline const QString figmaProviderId = QStringLiteral("figma");

    static QString credentialKey(const QString &identityId, const QString &userId, const QString &providerId);
    static QString indexKey(const QString &userId, const QString &providerId);
    static QString activeKey(const QString &userId, const QString &providerId);

    // In stored order; a damaged index reads as none.
    static QCoro::Task<QList<IntegrationIdentityModel>> listIdentities(QString userId, QString providerId);
    // The one the active key names, else the first listed.
    static QCoro::Task<std::optional<IntegrationIdentityModel>> activeIdentity(QString userId, QString providerId);
    // Of the active "google" identity.
    static QCoro::Task<std::optional<QString>> activeIdentityId(QString userId);
    static QCoro::Task<void> setActiveIdentity(QString identityId, QString userId, QString providerId);
    // Fails with userIdRequiredMessage for an empty user id.
    static QCoro::Task<IntegrationIdentityModel> saveCredential(Json credential, QString userId, QString providerId,
                                                                QStringList scopes,
                                                                std::optional<QString> accountLabel = std::nullopt);
    static QCoro::Task<void> deleteIdentity(QString identityId, QString userId, QString providerId);
    static QCoro::Task<QList<IntegrationIdentityModel>> compactDuplicateIdentities(QString userId, QString providerId);

    // (kept identities, removed ids); writes nothing.
    static QPair<QList<IntegrationIdentityModel>, QStringList>
    compactIdentitiesByAccountLabel(const std::optional<QString> &activeId, const QList<IntegrationIdentityModel> &identities);
    static QString normalizeAccountLabel(const QString &label);
    static std::optional<QString> matchingIdentityId(const QString &label, const QList<IntegrationIdentityModel> &identities);
    static QString resolveIdentityId(const QString &label, const std::function<QString()> &newId,
                                     const QList<IntegrationIdentityModel> &identities);

    // The active "google" identity's record: the machine's copy, else the
    // back end's.
    static QCoro::Task<std::optional<Json>> readCredentialBlob(QString userId);
    static QCoro::Task<bool> hasStoredCredential(QString userId);
    static bool legacyBlobLooksSignedIn(const Json &record);
    // Imports the command-line tool's signed-in record as the user's Google
    // identity unless the vault already holds one.
    static QCoro::Task<std::optional<IntegrationIdentityModel>> migrateLegacyConfigstoreIfNeeded(
        std::optional<Json> record, QString userId);

private:
    static QCoro::Task<QList<IntegrationIdentityModel>> _compact(QString userId, QString providerId);
    static QCoro::Task<void> _writeIndex(QString userId, QString providerId, QList<IntegrationIdentityModel> identities);
};

} // namespace orvane
