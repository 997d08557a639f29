#include "app/remote/embedded_token_grant.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/map_readers.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/document_store.h"

namespace orvane {

std::optional<qint64> EmbeddedTokenGrant::grantFor(const QVariantMap &userRecord)
{
    if (userRecord.contains(QStringLiteral("tokenBalance")))
        return std::nullopt;
    return AppConstant::embeddedStartingTokenBalance();
}

qint64 EmbeddedTokenGrant::balanceOf(const QVariantMap &userRecord)
{
    const QVariant value = userRecord.value(QStringLiteral("tokenBalance"));
    return integerFromNumber(value, IntegerFromReal::Truncate).value_or(0);
}

bool EmbeddedTokenGrant::ledgerIsEmbedded()
{
    return !BackendApp::isHosted() && AppConstant::backendFunctionEndpoint(QStringLiteral("beginAiTurn")).isEmpty();
}

namespace {

QCoro::Task<bool> tokenGrantAttempt(Transaction &tx, QString path)
{
    const DocumentSnapshot user = co_await tx.get(path);
    if (!user.exists)
        co_return false;
    const std::optional<qint64> grant = EmbeddedTokenGrant::grantFor(user.data);
    if (!grant)
        co_return false;
    tx.update(path, {{QStringLiteral("tokenBalance"), *grant}});
    co_return true;
}

std::function<QCoro::Task<bool>(Transaction &)> tokenGrantBody(QString path)
{
    return [path](Transaction &tx) { return tokenGrantAttempt(tx, path); };
}

} // namespace

QCoro::Task<bool> EmbeddedTokenGrant::ensureGranted(QString uid)
{
    if (uid.trimmed().isEmpty() || !BackendApp::isInitialized())
        co_return false;
    const auto body = tokenGrantBody(AppConstant::usersCollection + QLatin1Char('/') + uid.trimmed());
    try {
        std::shared_ptr<DocumentStore> store = BackendApp::backEndStore();
        const bool granted = co_await store->runTransaction<bool>(body);
        co_return granted;
    } catch (...) {
        // The next read of the record tries again.
        log(QStringLiteral("EmbeddedTokenGrant.ensureGranted: ") + errorText(std::current_exception()));
    }
    co_return false;
}

} // namespace orvane
