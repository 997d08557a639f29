#include "app/firebase/integrations/integration_identity_vault_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/firebase/integrations/integration_vault_json.h"
#include "app/platform/secure_store.h"
#include "app/remote/services.h"

#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>

namespace orvane {

namespace {

// One change of an index at a time per user and provider: each waits for the
// one before it.
struct VaultTurn {
    QPromise<void> done;
    VaultTurn() { done.start(); }
    ~VaultTurn() { done.finish(); }
};

QHash<QString, QFuture<void>> &vaultTurnTails()
{
    static QHash<QString, QFuture<void>> tails;
    return tails;
}

QCoro::Task<std::shared_ptr<VaultTurn>> takeVaultTurn(QString key)
{
    auto turn = std::make_shared<VaultTurn>();
    const std::optional<QFuture<void>> previous =
        vaultTurnTails().contains(key) ? std::optional<QFuture<void>>(vaultTurnTails().value(key)) : std::nullopt;
    vaultTurnTails().insert(key, turn->done.future());
    if (previous && !previous->isFinished()) {
        QFuture<void> waiting = *previous;
        co_await waiting;
    }
    co_return turn;
}

QString vaultCloudAddress(const QString &providerId, const QString &identityId)
{
    return providerId.trimmed() + QLatin1Char('_') + identityId;
}

QString vaultNewIdentityId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QStringList vaultScopesOf(const Json &record)
{
    QStringList scopes;
    const Json &loginScopes = jsonMember(record, "loginScopes");
    if (loginScopes.is_array()) {
        for (const Json &scope : loginScopes)
            scopes.append(jsonValueText(scope));
    }
    return scopes;
}

} // namespace

QString IntegrationIdentityVaultHelper::credentialKey(const QString &identityId, const QString &userId,
                                                      const QString &providerId)
{
    return QStringLiteral("integration_cred_") + userId.trimmed() + QLatin1Char('_') + providerId.trimmed() +
           QLatin1Char('_') + identityId;
}

QString IntegrationIdentityVaultHelper::indexKey(const QString &userId, const QString &providerId)
{
    return QStringLiteral("integration_idx_") + userId.trimmed() + QLatin1Char('_') + providerId.trimmed();
}

QString IntegrationIdentityVaultHelper::activeKey(const QString &userId, const QString &providerId)
{
    return QStringLiteral("integration_active_") + userId.trimmed() + QLatin1Char('_') + providerId.trimmed();
}

QCoro::Task<QList<IntegrationIdentityModel>> IntegrationIdentityVaultHelper::listIdentities(QString userId,
                                                                                            QString providerId)
{
    QList<IntegrationIdentityModel> identities;
    if (userId.trimmed().isEmpty())
        co_return identities;
    std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<std::optional<QString>> reading = store->read(indexKey(userId, providerId));
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored || stored->trimmed().isEmpty())
        co_return identities;
    const Json index = Json::parse(stored->toStdString(), nullptr, false);
    if (!index.is_array())
        co_return identities;
    for (const Json &element : index) {
        if (!element.is_object())
            continue;
        IntegrationIdentityModel identity = IntegrationIdentityModel::fromJson(element);
        if (!identity.identityId.isEmpty())
            identities.append(std::move(identity));
    }
    co_return identities;
}

QCoro::Task<std::optional<IntegrationIdentityModel>> IntegrationIdentityVaultHelper::activeIdentity(QString userId,
                                                                                                    QString providerId)
{
    if (userId.trimmed().isEmpty())
        co_return std::nullopt;
    std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<std::optional<QString>> reading = store->read(activeKey(userId, providerId));
    const std::optional<QString> active = co_await std::move(reading);
    const QList<IntegrationIdentityModel> identities = co_await listIdentities(userId, providerId);
    if (active && !active->trimmed().isEmpty()) {
        for (const IntegrationIdentityModel &identity : identities) {
            if (identity.identityId == active->trimmed())
                co_return identity;
        }
    }
    if (identities.isEmpty())
        co_return std::nullopt;
    co_return identities.first();
}

QCoro::Task<std::optional<QString>> IntegrationIdentityVaultHelper::activeIdentityId(QString userId)
{
    QCoro::Task<std::optional<IntegrationIdentityModel>> reading = activeIdentity(userId, googleProviderId);
    const std::optional<IntegrationIdentityModel> identity = co_await std::move(reading);
    if (!identity)
        co_return std::nullopt;
    co_return identity->identityId;
}

QCoro::Task<void> IntegrationIdentityVaultHelper::setActiveIdentity(QString identityId, QString userId,
                                                                    QString providerId)
{
    if (userId.trimmed().isEmpty() || identityId.trimmed().isEmpty())
        co_return;
    std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<void> writing = store->write(activeKey(userId, providerId), identityId.trimmed());
    co_await std::move(writing);
}

QCoro::Task<void> IntegrationIdentityVaultHelper::_writeIndex(QString userId, QString providerId,
                                                              QList<IntegrationIdentityModel> identities)
{
    Json index = Json::array();
    for (const IntegrationIdentityModel &identity : identities)
        index.push_back(identity.toJson());
    std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<void> writing = store->write(indexKey(userId, providerId), jsonToQString(index));
    co_await std::move(writing);
}

QCoro::Task<IntegrationIdentityModel> IntegrationIdentityVaultHelper::saveCredential(Json credential, QString userId,
                                                                                     QString providerId,
                                                                                     QStringList scopes,
                                                                                     std::optional<QString> accountLabel)
{
    userId = userId.trimmed();
    if (userId.isEmpty())
        throw OrvaneError(userIdRequiredMessage);
    QString label;
    if (accountLabel && !accountLabel->trimmed().isEmpty())
        label = accountLabel->trimmed();
    else if (credential.is_object() && jsonMember(credential, "user").is_object())
        label = jsonText(jsonMember(credential, "user"), "email").trimmed();

    QCoro::Task<std::shared_ptr<VaultTurn>> waiting = takeVaultTurn(indexKey(userId, providerId));
    const std::shared_ptr<VaultTurn> turn = co_await std::move(waiting);
    const QList<IntegrationIdentityModel> current = co_await _compact(userId, providerId);
    IntegrationIdentityModel identity;
    identity.identityId = resolveIdentityId(label, &vaultNewIdentityId, current);
    identity.providerId = providerId;
    identity.accountLabel = label;
    identity.scopes = scopes;
    identity.updatedAt = Clock::instance().now();

    std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<void> writing =
        store->write(credentialKey(identity.identityId, userId, providerId), jsonToQString(credential));
    co_await std::move(writing);
    QList<IntegrationIdentityModel> next;
    for (const IntegrationIdentityModel &existing : current) {
        if (existing.identityId != identity.identityId)
            next.append(existing);
    }
    next.append(identity);
    co_await _writeIndex(userId, providerId, next);
    try {
        QCoro::Task<std::optional<QVariantMap>> putting = Services::instance().putIntegrationVault(
            vaultCloudAddress(providerId, identity.identityId), IntegrationVaultJson::toVariantMap(credential));
        co_await std::move(putting);
    } catch (...) {
        log(QStringLiteral("IntegrationIdentityVaultHelper cloud put: ") + errorText(std::current_exception()));
    }
    co_await setActiveIdentity(identity.identityId, userId, providerId);
    co_return identity;
}

QCoro::Task<void> IntegrationIdentityVaultHelper::deleteIdentity(QString identityId, QString userId, QString providerId)
{
    userId = userId.trimmed();
    identityId = identityId.trimmed();
    if (userId.isEmpty() || identityId.isEmpty())
        co_return;
    QCoro::Task<std::shared_ptr<VaultTurn>> waiting = takeVaultTurn(indexKey(userId, providerId));
    const std::shared_ptr<VaultTurn> turn = co_await std::move(waiting);
    std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<void> removing = store->remove(credentialKey(identityId, userId, providerId));
    co_await std::move(removing);
    try {
        QCoro::Task<std::optional<QVariantMap>> clearing =
            Services::instance().putIntegrationVault(vaultCloudAddress(providerId, identityId), QVariantMap());
        co_await std::move(clearing);
    } catch (...) {
        log(QStringLiteral("IntegrationIdentityVaultHelper cloud delete: ") + errorText(std::current_exception()));
    }
    QList<IntegrationIdentityModel> remaining = co_await listIdentities(userId, providerId);
    remaining.removeIf([&identityId](const IntegrationIdentityModel &identity) { return identity.identityId == identityId; });
    co_await _writeIndex(userId, providerId, remaining);
    QCoro::Task<std::optional<QString>> reading = store->read(activeKey(userId, providerId));
    const std::optional<QString> active = co_await std::move(reading);
    if (!active || active->trimmed() != identityId)
        co_return;
    if (!remaining.isEmpty()) {
        co_await setActiveIdentity(remaining.first().identityId, userId, providerId);
    } else {
        QCoro::Task<void> clearingActive = store->remove(activeKey(userId, providerId));
        co_await std::move(clearingActive);
    }
}

QCoro::Task<QList<IntegrationIdentityModel>> IntegrationIdentityVaultHelper::compactDuplicateIdentities(QString userId,
                                                                                                        QString providerId)
{
    if (userId.trimmed().isEmpty())
        co_return QList<IntegrationIdentityModel>();
    QCoro::Task<std::shared_ptr<VaultTurn>> waiting = takeVaultTurn(indexKey(userId, providerId));
    const std::shared_ptr<VaultTurn> turn = co_await std::move(waiting);
    const QList<IntegrationIdentityModel> kept = co_await _compact(userId, providerId);
    co_return kept;
}

QCoro::Task<QList<IntegrationIdentityModel>> IntegrationIdentityVaultHelper::_compact(QString userId, QString providerId)
{
    const QList<IntegrationIdentityModel> identities = co_await listIdentities(userId, providerId);
    std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<std::optional<QString>> reading = store->read(activeKey(userId, providerId));
    const std::optional<QString> active = co_await std::move(reading);
    const QPair<QList<IntegrationIdentityModel>, QStringList> compacted =
        compactIdentitiesByAccountLabel(active, identities);
    if (!compacted.second.isEmpty()) {
        for (const QString &id : compacted.second) {
            QCoro::Task<void> removing = store->remove(credentialKey(id, userId, providerId));
            co_await std::move(removing);
        }
        co_await _writeIndex(userId, providerId, compacted.first);
    }
    QList<IntegrationIdentityModel> kept = compacted.first;
    co_return kept;
}

QString IntegrationIdentityVaultHelper::normalizeAccountLabel(const QString &label)
{
    return label.trimmed().toLower();
}

std::optional<QString> IntegrationIdentityVaultHelper::matchingIdentityId(const QString &label,
                                                                          const QList<IntegrationIdentityModel> &identities)
{
    const QString wanted = normalizeAccountLabel(label);
    if (wanted.isEmpty())
        return std::nullopt;
    for (const IntegrationIdentityModel &identity : identities) {
        if (normalizeAccountLabel(identity.accountLabel) == wanted)
            return identity.identityId;
    }
    return std::nullopt;
}

QString IntegrationIdentityVaultHelper::resolveIdentityId(const QString &label, const std::function<QString()> &newId,
                                                          const QList<IntegrationIdentityModel> &identities)
{
    if (const std::optional<QString> match = matchingIdentityId(label, identities))
        return *match;
    if (identities.size() == 1 && normalizeAccountLabel(identities.first().accountLabel).isEmpty())
        return identities.first().identityId;
    return newId();
}

QPair<QList<IntegrationIdentityModel>, QStringList> IntegrationIdentityVaultHelper::compactIdentitiesByAccountLabel(
    const std::optional<QString> &activeId, const QList<IntegrationIdentityModel> &identities)
{
    const QString active = activeId.value_or(QString()).trimmed();
    QList<IntegrationIdentityModel> unlabelled;
    QStringList groupOrder;
    QHash<QString, QList<IntegrationIdentityModel>> groups;
    for (const IntegrationIdentityModel &identity : identities) {
        const QString label = normalizeAccountLabel(identity.accountLabel);
        if (label.isEmpty()) {
            unlabelled.append(identity);
            continue;
        }
        if (!groups.contains(label))
            groupOrder.append(label);
        groups[label].append(identity);
    }
    QList<IntegrationIdentityModel> kept;
    QStringList removed;
    for (const QString &label : groupOrder) {
        const QList<IntegrationIdentityModel> members = groups.value(label);
        qsizetype winner = -1;
        if (!active.isEmpty()) {
            for (qsizetype i = 0; i < members.size() && winner < 0; ++i) {
                if (members.at(i).identityId == active)
                    winner = i;
            }
        }
        if (winner < 0) {
            // A later save wins; equal or missing timestamps keep the earlier one.
            winner = 0;
            for (qsizetype i = 1; i < members.size(); ++i) {
                const std::optional<QDateTime> &candidate = members.at(i).updatedAt;
                const std::optional<QDateTime> &chosen = members.at(winner).updatedAt;
                if (candidate && (!chosen || *chosen < *candidate))
                    winner = i;
            }
        }
        kept.append(members.at(winner));
        for (const IntegrationIdentityModel &member : members) {
            if (member.identityId != members.at(winner).identityId && !removed.contains(member.identityId))
                removed.append(member.identityId);
        }
    }
    kept.append(unlabelled);
    std::stable_sort(kept.begin(), kept.end(),
                     [&active](const IntegrationIdentityModel &a, const IntegrationIdentityModel &b) {
                         const bool aActive = a.identityId == active;
                         const bool bActive = b.identityId == active;
                         if (aActive != bActive)
                             return aActive;
                         return a.accountLabel.toLower() < b.accountLabel.toLower();
                     });
    return {kept, removed};
}

QCoro::Task<std::optional<Json>> IntegrationIdentityVaultHelper::readCredentialBlob(QString userId)
{
    if (userId.trimmed().isEmpty())
        co_return std::nullopt;
    const std::optional<QString> identityId = co_await activeIdentityId(userId);
    if (!identityId || identityId->isEmpty())
        co_return std::nullopt;
    std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<std::optional<QString>> reading = store->read(credentialKey(*identityId, userId, googleProviderId));
    const std::optional<QString> stored = co_await std::move(reading);
    if (stored && !stored->trimmed().isEmpty()) {
        Json record = Json::parse(stored->toStdString(), nullptr, false);
        if (record.is_object())
            co_return record;
    }
    try {
        QCoro::Task<std::optional<QVariantMap>> fetching =
            Services::instance().getIntegrationVault(QStringLiteral("google_") + *identityId);
        const std::optional<QVariantMap> reply = co_await std::move(fetching);
        if (reply && reply->value(QStringLiteral("secret")).typeId() == QMetaType::QVariantMap) {
            Json record = IntegrationVaultJson::fromVariantMap(reply->value(QStringLiteral("secret")).toMap());
            co_return record;
        }
    } catch (...) {
        // The back end's copy is a fallback: without it there is no record.
    }
    co_return std::nullopt;
}

bool IntegrationIdentityVaultHelper::legacyBlobLooksSignedIn(const Json &record)
{
    if (!record.is_object() || record.empty())
        return false;
    const Json &tokens = jsonMember(record, "tokens");
    return tokens.is_object() && !jsonText(tokens, "refresh_token").trimmed().isEmpty();
}

QCoro::Task<bool> IntegrationIdentityVaultHelper::hasStoredCredential(QString userId)
{
    const std::optional<Json> record = co_await readCredentialBlob(userId);
    co_return record && legacyBlobLooksSignedIn(*record);
}

QCoro::Task<std::optional<IntegrationIdentityModel>> IntegrationIdentityVaultHelper::migrateLegacyConfigstoreIfNeeded(
    std::optional<Json> record, QString userId)
{
    if (userId.trimmed().isEmpty() || !record || !legacyBlobLooksSignedIn(*record))
        co_return std::nullopt;
    const bool stored = co_await hasStoredCredential(userId);
    if (stored) {
        QCoro::Task<std::optional<IntegrationIdentityModel>> reading = activeIdentity(userId, googleProviderId);
        const std::optional<IntegrationIdentityModel> active = co_await std::move(reading);
        co_return active;
    }
    QCoro::Task<IntegrationIdentityModel> saving = saveCredential(*record, userId, googleProviderId, vaultScopesOf(*record));
    const IntegrationIdentityModel saved = co_await std::move(saving);
    co_return saved;
}

} // namespace orvane
