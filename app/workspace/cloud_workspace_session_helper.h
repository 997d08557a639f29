#pragma once

#include "app/core/async.h"
#include "app/core/subscription.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AuthClient;
class WorkspaceGatewayClient;

// Per-project workspace session tokens: cached until 120 s before they
// expire, one mint in flight per project. The cache belongs to the signed-in
// user: a change of user or a sign-out empties it and forgets mints in
// flight, and a token the gateway rejects is evicted by the client.
class CloudWorkspaceSessionHelper {
public:
    // Asks the back end for a session of one project: the reply object
    // (runToken, expiresAt) or none.
    using Minter = std::function<QCoro::Task<std::optional<QVariantMap>>(QString projectId)>;

    static constexpr qint64 refreshMarginMs = 120000;
    static constexpr qint64 defaultLifetimeMs = 39600000;

    // Without a minter, the back-end function `beginWorkspaceSession`, or a
    // local token where the back end or the workspace is embedded. With an
    // auth client, its sign-in changes clear the cache.
    explicit CloudWorkspaceSessionHelper(Minter minter = {}, AuthClient *auth = nullptr);
    CloudWorkspaceSessionHelper(const CloudWorkspaceSessionHelper &) = delete;
    CloudWorkspaceSessionHelper &operator=(const CloudWorkspaceSessionHelper &) = delete;

    static CloudWorkspaceSessionHelper &instance();

    // Never fails: none when no token could be had.
    QCoro::Task<std::optional<QString>> tokenFor(QString projectId);
    // Drops a cached token the gateway refused.
    void evict(const QString &projectId);
    // Drops every cached token and forgets mints in flight; their late
    // results are neither cached nor handed out.
    void clear();

    // Seeds a project's workspace (one seed in flight per project): its cloud
    // root after the seed, none for a blank id or without a token.
    QCoro::Task<std::optional<QString>> seedProject(WorkspaceGatewayClient &client, QString projectId,
                                                    QString projectName, QString projectTypeId);

    static QCoro::Task<std::optional<QVariantMap>> defaultMint(QString projectId);

private:
    struct CachedToken {
        QString token;
        qint64 expiresAtMs = 0;
    };
    using Outcome = detail::SharedOutcome<std::optional<QString>>;

    QCoro::Task<void> runMint(QString projectId, std::shared_ptr<Outcome> outcome);
    QCoro::Task<std::optional<QString>> _mint(QString projectId);
    QCoro::Task<void> runSeed(WorkspaceGatewayClient &client, QString projectId, QString projectName,
                              QString projectTypeId, std::shared_ptr<Outcome> outcome);
    QCoro::Task<std::optional<QString>> _seedOnce(WorkspaceGatewayClient &client, QString projectId,
                                                  QString projectName, QString projectTypeId);
    void onAuthChanged(const QString &uid, bool signedIn);

    Minter m_minter;
    QHash<QString, CachedToken> m_cache;
    QHash<QString, std::shared_ptr<Outcome>> m_inFlight;
    QHash<QString, std::shared_ptr<Outcome>> m_seeds;
    quint64 m_generation = 0;
    QString m_lastUid;
    Subscription m_authSubscription;
};

} // namespace orvane
