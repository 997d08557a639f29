#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/platform/app_constant.h"
#include "app/platform/pkce_helper.h"
#include "app/ui/ansi_escapes.h"

#include <QRegularExpression>

namespace orvane {

QCoro::Task<void> FirebaseCliHelper::logout()
{
    cancelActiveLogin();
    try {
        clearStoredCredentials();
        RunOptions options;
        options.timeoutMs = 20000;
        options.hydrateVault = false;
        QCoro::Task<FirebaseCliResult> running =
            runFirebase({QStringLiteral("--non-interactive"), QStringLiteral("logout")}, options);
        (void)co_await std::move(running);
    } catch (...) {
        log(QStringLiteral("FirebaseCliHelper.logout: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<FirebaseCliAuthState> FirebaseCliHelper::authState()
{
    QCoro::Task<void> copying = _materializeVaultCredentialsIfNeeded();
    co_await std::move(copying);
    QCoro::Task<std::optional<QString>> reading = accessTokenFromFirebaseCredentials();
    const std::optional<QString> token = co_await std::move(reading);
    if (token && !token->isEmpty())
        co_return FirebaseCliAuthState::authenticated;
    QCoro::Task<bool> readiness = isFirebaseCliReady();
    const bool ready = co_await std::move(readiness);
    if (ready) {
        RunOptions options;
        options.timeoutMs = kLoginListTimeoutMs;
        QCoro::Task<FirebaseCliResult> listing = runFirebase({QStringLiteral("login:list")}, options);
        const FirebaseCliResult logins = co_await std::move(listing);
        if (logins.exitCode == 0 && logins.combinedOutput().toLower().contains(QLatin1String("logged in as"))) {
            QCoro::Task<FirebaseCliResult> projects =
                runFirebase({QStringLiteral("projects:list"), QStringLiteral("--json")}, options);
            const FirebaseCliResult listed = co_await std::move(projects);
            co_return authStateFromProjectsListResult(listed) == FirebaseCliAuthState::needsReauth
                ? FirebaseCliAuthState::needsReauth
                : FirebaseCliAuthState::authenticated;
        }
    }
    QCoro::Task<bool> storing = hasStoredFirebaseCredentials();
    const bool stored = co_await std::move(storing);
    co_return stored ? FirebaseCliAuthState::needsReauth : FirebaseCliAuthState::notLoggedIn;
}

QCoro::Task<bool> FirebaseCliHelper::isLoggedIn()
{
    QCoro::Task<FirebaseCliAuthState> reading = authState();
    const FirebaseCliAuthState state = co_await std::move(reading);
    co_return state == FirebaseCliAuthState::authenticated;
}

QCoro::Task<bool> FirebaseCliHelper::hasStoredFirebaseCredentials()
{
    if (const std::optional<QString> uid = _currentOrvaneUid()) {
        QCoro::Task<bool> asking = IntegrationIdentityVaultHelper::hasStoredCredential(*uid);
        const bool inVault = co_await std::move(asking);
        if (inVault)
            co_return true;
    }
    const std::optional<Json> tokens = _readFirebaseCredentialTokens();
    co_return tokens && !jsonText(*tokens, "refresh_token").trimmed().isEmpty();
}

FirebaseCliAuthState FirebaseCliHelper::authStateFromProjectsListResult(const FirebaseCliResult &result)
{
    const QString lower = result.combinedOutput().toLower();
    for (const char *phrase : {"credentials are no longer valid", "run firebase login --reauth", "authentication error"}) {
        if (lower.contains(QLatin1String(phrase)))
            return FirebaseCliAuthState::needsReauth;
    }
    const Json parsed = Json::parse(result.stdoutText.toStdString(), nullptr, false);
    if (parsed.is_object()) {
        if (parsed.contains("result"))
            return FirebaseCliAuthState::authenticated;
        if (jsonMember(parsed, "status") == "error")
            return FirebaseCliAuthState::needsReauth;
    }
    return FirebaseCliAuthState::notLoggedIn;
}

std::optional<QString> FirebaseCliHelper::parseLoggedInAccountEmail(const QString &output)
{
    static const QRegularExpression loggedIn(QStringLiteral("Logged in as\\s+(\\S+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = loggedIn.match(stripAnsiEscapes(output));
    if (!match.hasMatch())
        return std::nullopt;
    const QString email = match.captured(1).trimmed();
    if (email.isEmpty())
        return std::nullopt;
    return email;
}

QCoro::Task<std::optional<QString>> FirebaseCliHelper::loggedInAccountEmail()
{
    try {
        RunOptions options;
        options.timeoutMs = kLoginListTimeoutMs;
        QCoro::Task<FirebaseCliResult> listing = runFirebase({QStringLiteral("login:list")}, options);
        const FirebaseCliResult result = co_await std::move(listing);
        co_return parseLoggedInAccountEmail(result.combinedOutput());
    } catch (...) {
        log(QStringLiteral("FirebaseCliHelper.loggedInAccountEmail: ") + errorText(std::current_exception()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> FirebaseCliHelper::_gcloudAccessToken()
{
    const std::optional<QString> gcloud = _resolveGcloudExecutable();
    if (!gcloud)
        co_return std::nullopt;
    const QList<QStringList> attempts{
        {QStringLiteral("auth"), QStringLiteral("print-access-token")},
        {QStringLiteral("auth"), QStringLiteral("application-default"), QStringLiteral("print-access-token")}};
    for (const QStringList &arguments : attempts) {
        QCoro::Task<FirebaseCliResult> printing = _runCommand(arguments, *gcloud, kLoginListTimeoutMs);
        const FirebaseCliResult result = co_await std::move(printing);
        const QString token = result.stdoutText.trimmed();
        if (result.exitCode == 0 && !token.isEmpty())
            co_return token;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> FirebaseCliHelper::accessToken()
{
    QCoro::Task<std::optional<QString>> fromGcloud = _gcloudAccessToken();
    const std::optional<QString> gcloudToken = co_await std::move(fromGcloud);
    if (gcloudToken)
        co_return gcloudToken;
    QCoro::Task<std::optional<QString>> fromFile = accessTokenFromFirebaseCredentials();
    const std::optional<QString> fileToken = co_await std::move(fromFile);
    co_return fileToken;
}

std::optional<Json> FirebaseCliHelper::_readFirebaseCredentialTokens()
{
    const std::optional<Json> object = readLegacyConfigstoreBlob();
    if (!object)
        return std::nullopt;
    const Json &tokens = jsonMember(*object, "tokens");
    if (!tokens.is_object())
        return std::nullopt;
    return tokens;
}

QCoro::Task<std::optional<QString>> FirebaseCliHelper::accessTokenFromFirebaseCredentials()
{
    const std::optional<Json> tokens = _readFirebaseCredentialTokens();
    if (!tokens)
        co_return std::nullopt;
    const QString stored = jsonText(*tokens, "access_token").trimmed();
    const Json &expiry = jsonMember(*tokens, "expiry_date");
    if (!stored.isEmpty() && expiry.is_number() && Clock::instance().nowMs() < expiry.get<double>() - 60000)
        co_return stored;
    const QString refreshToken = jsonText(*tokens, "refresh_token").trimmed();
    if (refreshToken.isEmpty())
        co_return std::nullopt;
    const QString clientId = AppConstant::firebaseCliOAuthClientId();
    if (clientId.isEmpty())
        co_return std::nullopt;
    HttpRequest refresh;
    refresh.method = "POST";
    refresh.url = QUrl(AppConstant::googleOAuthTokenBaseUrl() + QStringLiteral("/token"));
    refresh.header("Content-Type", "application/x-www-form-urlencoded");
    refresh.body = PkceHelper::formEncode({{QStringLiteral("client_id"), clientId},
                                           {QStringLiteral("client_secret"), AppConstant::firebaseCliOAuthClientSecret()},
                                           {QStringLiteral("refresh_token"), refreshToken},
                                           {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}});
    refresh.timeoutMs = kTokenRefreshTimeoutMs;
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending = HttpClient::send(refresh);
        response = co_await std::move(sending);
    } catch (...) {
        // Callers treat every answer here as "no token": a refused or lost
        // connection must not escape operations that never fail.
        const std::exception_ptr error = std::current_exception();
        if (!isErrorKind(error, OrvaneError::Kind::Timeout))
            log(QStringLiteral("FirebaseCliHelper.accessTokenFromFirebaseCredentials: ") + errorText(error));
        co_return std::nullopt;
    }
    if (response.status != 200)
        co_return std::nullopt;
    const Json body = Json::parse(response.body.toStdString(), nullptr, false);
    const QString fresh = body.is_object() ? jsonText(body, "access_token").trimmed() : QString();
    if (fresh.isEmpty())
        co_return std::nullopt;
    _updateFirebaseAccessToken(fresh, jsonMember(body, "expires_in"));
    co_return fresh;
}

void FirebaseCliHelper::_updateFirebaseAccessToken(const QString &token, const Json &expiresIn)
{
    try {
        std::optional<Json> object = readLegacyConfigstoreBlob();
        if (!object || !jsonMember(*object, "tokens").is_object())
            return;
        Json tokens = (*object)["tokens"];
        const qint64 seconds = expiresIn.is_number() ? expiresIn.get<qint64>() : 3600;
        tokens["access_token"] = token.toStdString();
        tokens["expiry_date"] = Clock::instance().nowMs() + seconds * 1000;
        (*object)["tokens"] = tokens;
        writeConfigstoreBlob(*object);
    } catch (...) {
        log(QStringLiteral("FirebaseCliHelper._updateFirebaseAccessToken: ") + errorText(std::current_exception()));
    }
}

bool FirebaseCliHelper::isAuthRelatedError(const QString &text)
{
    const QString lower = stripAnsiEscapes(text).toLower();
    for (const char *phrase : {"credentials are no longer valid", "run firebase login --reauth", "authentication error",
                               "invalid authentication credentials", "request had invalid authentication"}) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return lower.contains(QLatin1String("permission denied")) && lower.contains(QLatin1String("oauth"));
}

bool FirebaseCliHelper::isLoginRequiredError(const QString &text)
{
    if (isAuthRelatedError(text))
        return true;
    const QString lower = stripAnsiEscapes(text).toLower();
    for (const char *phrase :
         {"not logged in", "have you run firebase login", "please run firebase login", "run firebase login",
          "no credentialed accounts", "do not currently have an active account", "sign in from the setup dialog",
          "sign in to firebase", "sign in again from the setup dialog"}) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

} // namespace orvane
