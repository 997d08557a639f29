/*
 * Hands out workspace session tokens and seeds projects, letting concurrent callers for one
 * project share a single request. A caller gets the cached token, joins the mint in flight or
 * starts one, then waits on a shared outcome that a spawned coroutine fills and finishes. Seeding
 * follows the same pattern with its own table and asks for a token first. A generation counter,
 * raised by each clear, ties a mint to the sign-in state it began under.
 */
#include "app/workspace/cloud_workspace_session_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/platform/app_constant.h"
#include "app/platform/auth_client.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QUuid>

namespace orvane {

CloudWorkspaceSessionHelper::CloudWorkspaceSessionHelper(Minter minter, AuthClient *auth)
    : m_minter(minter ? std::move(minter) : Minter(&CloudWorkspaceSessionHelper::defaultMint))
{
    if (!auth)
        return;
    // Recorded before subscribing, so that a first notification repeating the current user does
    // not count as a change and empty the cache.
    if (const auto user = auth->currentUser())
        m_lastUid = user->uid;
    m_authSubscription = auth->authStateChanges([this](const std::optional<AuthUser> &user) {
        onAuthChanged(user ? user->uid : QString(), user.has_value());
    });
}

CloudWorkspaceSessionHelper &CloudWorkspaceSessionHelper::instance()
{
    static CloudWorkspaceSessionHelper helper({}, &AuthClient::instance());
    return helper;
}

void CloudWorkspaceSessionHelper::onAuthChanged(const QString &uid, bool signedIn)
{
    // A repeated notification for the same signed-in user keeps the tokens; only a sign-out or a
    // different uid drops them.
    if (!signedIn || uid != m_lastUid)
        clear();
    m_lastUid = uid;
}

QCoro::Task<std::optional<QVariantMap>> CloudWorkspaceSessionHelper::defaultMint(QString projectId)
{
    // An embedded back end answers in process; an embedded workspace needs
    // no back end at all. The gateway decides whether it takes a local token.
    const bool embedded = AppConstant::workspaceGatewayEndpoint().isEmpty() ||
                          AppConstant::backendFunctionEndpoint(QStringLiteral("beginWorkspaceSession")).isEmpty();
    if (embedded) {
        // The local token gets the default lifetime of 39600000 ms, which is 11 hours, and passes
        // through the same parsing and caching as a back-end reply.
        const QDateTime expires = Clock::instance().now().addMSecs(defaultLifetimeMs);
        co_return QVariantMap{
            {QStringLiteral("runToken"), QStringLiteral("local-") + QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("expiresAt"), expires.toString(Qt::ISODateWithMs)},
        };
    }
    co_return co_await Services::instance().beginWorkspaceSession(projectId);
}

void CloudWorkspaceSessionHelper::evict(const QString &projectId) { m_cache.remove(projectId.trimmed()); }

void CloudWorkspaceSessionHelper::clear()
{
    // Mints already running are not stopped here. They compare this counter with the value they
    // took at their start, so it has to change whenever the tables are emptied.
    ++m_generation;
    m_cache.clear();
    m_inFlight.clear();
}

QCoro::Task<std::optional<QString>> CloudWorkspaceSessionHelper::tokenFor(QString projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    const auto cached = m_cache.constFind(id);
    // The margin keeps a caller from getting a token about to run out. One that expires at 1000000
    // ms is served while the clock is below 880000; from then on a new one is minted.
    if (cached != m_cache.constEnd() && cached->expiresAtMs > Clock::instance().nowMs() + refreshMarginMs)
        co_return cached->token;
    std::shared_ptr<Outcome> outcome = m_inFlight.value(id);
    if (!outcome) {
        outcome = std::make_shared<Outcome>();
        // Inserted before the spawn because a QCoro task starts at once and a minter that does not
        // suspend finishes inside that call. Inserted afterwards, the entry would miss its removal
        // in runMint, and later callers would keep getting the old outcome.
        m_inFlight.insert(id, outcome);
        spawn(runMint(id, outcome), QStringLiteral("CloudWorkspaceSessionHelper.mint"));
    }
    co_return co_await detail::awaitSharedOutcome(outcome);
}

QCoro::Task<void> CloudWorkspaceSessionHelper::runMint(QString projectId, std::shared_ptr<Outcome> outcome)
{
    // Taken before the first suspension, since a clear can happen while the mint waits. After a
    // clear the table may already hold a newer mint for this project, so a stale one leaves the
    // entry alone.
    const quint64 generation = m_generation;
    std::optional<QString> token = co_await _mint(projectId);
    // A mint started for an earlier user neither fills the cache nor
    // reaches a caller.
    if (generation != m_generation)
        token.reset();
    else if (m_inFlight.value(projectId) == outcome)
        m_inFlight.remove(projectId);
    // The value must be in place before finish releases the waiters. This line is reached even
    // when the minter throws, because _mint turns that into none.
    outcome->value = token;
    outcome->finish();
}

QCoro::Task<std::optional<QString>> CloudWorkspaceSessionHelper::_mint(QString projectId)
{
    const quint64 generation = m_generation;
    std::optional<QVariantMap> reply;
    try {
        reply = co_await m_minter(projectId);
    } catch (const OrvaneCallableException &) {
        // The function client has logged its own failure.
        co_return std::nullopt;
    } catch (...) {
        log(SecretRedaction::redact(QStringLiteral("CloudWorkspaceSessionHelper: ") +
                                    errorText(std::current_exception())));
        co_return std::nullopt;
    }
    if (!reply)
        co_return std::nullopt;
    const QVariant tokenValue = reply->value(QStringLiteral("runToken"));
    const QString token = tokenValue.isNull() ? QString() : tokenValue.toString().trimmed();
    if (token.isEmpty())
        co_return std::nullopt;
    QDateTime expires = QDateTime::fromString(reply->value(QStringLiteral("expiresAt")).toString(), Qt::ISODateWithMs);
    if (!expires.isValid())
        expires = QDateTime::fromString(reply->value(QStringLiteral("expiresAt")).toString(), Qt::ISODate);
    // A missing or unreadable expiry does not reject the token; it counts as valid for the default
    // lifetime from now.
    const qint64 expiresAtMs = expires.isValid() ? expires.toUTC().toMSecsSinceEpoch()
                                                 : Clock::instance().nowMs() + defaultLifetimeMs;
    if (generation == m_generation)
        m_cache.insert(projectId, CachedToken{token, expiresAtMs});
    co_return token;
}

// The client is held by reference across suspensions, so it must outlive the seed. A caller who
// joins a running seed gets that seed's result, and the name and type it passed are not used.
QCoro::Task<std::optional<QString>> CloudWorkspaceSessionHelper::seedProject(WorkspaceGatewayClient &client,
                                                                              QString projectId, QString projectName,
                                                                              QString projectTypeId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    std::shared_ptr<Outcome> outcome = m_seeds.value(id);
    if (!outcome) {
        outcome = std::make_shared<Outcome>();
        m_seeds.insert(id, outcome);
        spawn(runSeed(client, id, projectName, projectTypeId, outcome), QStringLiteral("CloudWorkspaceSessionHelper.seed"));
    }
    co_return co_await detail::awaitSharedOutcome(outcome);
}

QCoro::Task<void> CloudWorkspaceSessionHelper::runSeed(WorkspaceGatewayClient &client, QString projectId, QString projectName, QString projectTypeId,
                                                       std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->value = co_await _seedOnce(client, projectId, projectName, projectTypeId);
    } catch (...) {
        // Kept instead of thrown on, so that the entry is still removed and finish still runs;
        // otherwise the waiters would hang.
        outcome->error = std::current_exception();
    }
    if (m_seeds.value(projectId) == outcome)
        m_seeds.remove(projectId);
    outcome->finish();
}

QCoro::Task<std::optional<QString>> CloudWorkspaceSessionHelper::_seedOnce(WorkspaceGatewayClient &client,
                                                                            QString projectId, QString projectName,
                                                                            QString projectTypeId)
{
    // Acts as a gate: without a token the gateway is not asked to seed at all. The token itself is
    // not handed to the call below.
    const std::optional<QString> token = co_await tokenFor(projectId);
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_await client.seed(projectId, projectTypeId, projectName);
    co_return CloudWorkspaceHelper::virtualRoot(projectId);
}

} // namespace orvane
