#include "app/firebase/tooling/firebase_auth_providers_helper.h"

#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/app_constant.h"

#include <QUrl>

#include <algorithm>

namespace orvane {

namespace {

const QString kAuthProvidersPrefix = QStringLiteral("FirebaseAuthProvidersHelper: ");

QString adminConfigPath(const QString &projectId)
{
    return QStringLiteral("/admin/v2/projects/") + QString::fromLatin1(QUrl::toPercentEncoding(projectId)) +
           QStringLiteral("/config");
}

QString idpConfigsPath(const QString &projectId)
{
    return QStringLiteral("/v2/projects/") + QString::fromLatin1(QUrl::toPercentEncoding(projectId)) +
           QStringLiteral("/defaultSupportedIdpConfigs");
}

// The access token and the trimmed project id an operation needs, or none:
// the operation is skipped, with `skipLine` logged when the token is missing.
QCoro::Task<std::optional<QPair<QString, QString>>> authProvidersCall(QString projectId, QString skipLine)
{
    QCoro::Task<std::optional<QString>> reading = FirebaseCliHelper::accessToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!token || token->trimmed().isEmpty()) {
        if (!skipLine.isEmpty())
            log(kAuthProvidersPrefix + skipLine);
        co_return std::nullopt;
    }
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    co_return qMakePair(*token, id);
}

std::optional<QString> idpText(const Json &object, const char *key)
{
    const QString value = jsonValueText(jsonMember(object, key)).trimmed();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

} // namespace

QCoro::Task<HttpResponse> FirebaseAuthProvidersHelper::_send(QByteArray method, QString token, QString projectId,
                                                             QString path, QString query, std::optional<Json> body)
{
    QUrl url(AppConstant::identityToolkitBaseUrl() + path);
    if (!query.isEmpty())
        url.setQuery(query);
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.header("Authorization", "Bearer " + token.toUtf8())
        .header("Content-Type", "application/json")
        .header("X-Goog-User-Project", projectId.toUtf8());
    if (body)
        request.body = QByteArray::fromStdString(body->dump());
    request.timeoutMs = kRequestTimeoutMs;
    QCoro::Task<HttpResponse> sending = HttpClient::send(request);
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

QString FirebaseAuthProvidersHelper::_failureLine(const char *what, const HttpResponse &response)
{
    return kAuthProvidersPrefix + QLatin1String(what) + QStringLiteral(" failed (") + QString::number(response.status) +
           QStringLiteral(") ") + QString::fromUtf8(response.body);
}

Json FirebaseAuthProvidersHelper::buildEmailAndAnonymousConfig()
{
    Json config = Json::object();
    config["signIn"]["email"]["enabled"] = true;
    config["signIn"]["email"]["passwordRequired"] = true;
    config["signIn"]["anonymous"]["enabled"] = true;
    return config;
}

Json FirebaseAuthProvidersHelper::buildAppleIdpConfig(const QString &projectId, const QString &bundleId)
{
    Json config = Json::object();
    config["name"] = (QStringLiteral("projects/") + projectId + QStringLiteral("/defaultSupportedIdpConfigs/") +
                      AppConstant::identityToolkitAppleProviderId())
                         .toStdString();
    config["enabled"] = true;
    Json apple = Json::object();
    const QString bundle = bundleId.trimmed();
    if (!bundle.isEmpty())
        apple["bundleIds"] = Json::array({bundle.toStdString()});
    config["appleSignInConfig"] = apple;
    return config;
}

QStringList FirebaseAuthProvidersHelper::mergeAuthorizedDomains(const QStringList &current, const QString &projectId)
{
    QStringList merged;
    const auto add = [&merged](const QString &domain) {
        const QString trimmed = domain.trimmed();
        if (!trimmed.isEmpty() && !merged.contains(trimmed))
            merged.append(trimmed);
    };
    for (const QString &domain : current)
        add(domain);
    add(QStringLiteral("localhost"));
    add(QStringLiteral("127.0.0.1"));
    const QString id = projectId.trimmed();
    if (!id.isEmpty()) {
        for (const QString &suffix : AppConstant::firebaseHostingDomainSuffixes())
            add(id + QLatin1Char('.') + suffix);
    }
    return merged;
}

QCoro::Task<bool> FirebaseAuthProvidersHelper::enableEmailPasswordAndAnonymous(QString projectId)
{
    QCoro::Task<std::optional<QPair<QString, QString>>> preparing =
        authProvidersCall(projectId, QStringLiteral("skip email/anonymous — Firebase sign-in required."));
    const std::optional<QPair<QString, QString>> call = co_await std::move(preparing);
    if (!call)
        co_return false;
    QCoro::Task<bool> patching = _patchAdminConfig(call->first, call->second, "email/anonymous PATCH",
                                                   QStringLiteral("email/anonymous PATCH error — "),
                                                   QStringLiteral("updateMask=signIn.email,signIn.anonymous"),
                                                   buildEmailAndAnonymousConfig());
    const bool patched = co_await std::move(patching);
    co_return patched;
}

QCoro::Task<bool> FirebaseAuthProvidersHelper::ensureAuthorizedDomains(QString projectId)
{
    QCoro::Task<std::optional<QPair<QString, QString>>> preparing =
        authProvidersCall(projectId, QStringLiteral("skip authorized domains — Firebase sign-in required."));
    const std::optional<QPair<QString, QString>> call = co_await std::move(preparing);
    if (!call)
        co_return false;
    const QString &token = call->first;
    const QString &id = call->second;
    try {
        QCoro::Task<HttpResponse> reading = _send("GET", token, id, adminConfigPath(id), QString(), std::nullopt);
        const HttpResponse config = co_await std::move(reading);
        if (!config.isSuccess()) {
            log(_failureLine("config GET", config));
            co_return false;
        }
        QStringList current;
        const Json body = Json::parse(config.body.toStdString(), nullptr, false);
        const Json &domains = body.is_object() ? jsonMember(body, "authorizedDomains") : body;
        if (body.is_object() && domains.is_array()) {
            for (const Json &domain : domains) {
                const QString text = jsonValueText(domain).trimmed();
                if (!text.isEmpty())
                    current.append(text);
            }
        }
        const QStringList merged = mergeAuthorizedDomains(current, id);
        const bool complete = current.size() == merged.size() &&
                              std::all_of(merged.cbegin(), merged.cend(),
                                          [&current](const QString &domain) { return current.contains(domain); });
        if (complete)
            co_return true;
        Json update = Json::object();
        update["authorizedDomains"] = Json::array();
        for (const QString &domain : merged)
            update["authorizedDomains"].push_back(domain.toStdString());
        QCoro::Task<bool> patching =
            _patchAdminConfig(token, id, "authorizedDomains PATCH", QStringLiteral("authorizedDomains error — "),
                              QStringLiteral("updateMask=authorizedDomains"), update);
        const bool patched = co_await std::move(patching);
        co_return patched;
    } catch (...) {
        log(kAuthProvidersPrefix + QStringLiteral("authorizedDomains error — ") + errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> FirebaseAuthProvidersHelper::_patchAdminConfig(QString token, QString projectId, const char *what,
                                                                 QString errorLine, QString mask, Json update)
{
    try {
        QCoro::Task<HttpResponse> sending = _send("PATCH", token, projectId, adminConfigPath(projectId), mask, update);
        const HttpResponse response = co_await std::move(sending);
        if (response.isSuccess())
            co_return true;
        log(_failureLine(what, response));
    } catch (...) {
        log(kAuthProvidersPrefix + errorLine + errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> FirebaseAuthProvidersHelper::enableAppleSignIn(QString projectId, QString bundleId)
{
    QCoro::Task<std::optional<QPair<QString, QString>>> preparing =
        authProvidersCall(projectId, QStringLiteral("skip Apple — Firebase sign-in required."));
    const std::optional<QPair<QString, QString>> call = co_await std::move(preparing);
    if (!call)
        co_return false;
    const QString &token = call->first;
    const QString &id = call->second;
    const Json config = buildAppleIdpConfig(id, bundleId);
    const QString provider = AppConstant::identityToolkitAppleProviderId();
    const QString query = QStringLiteral("idpId=") + QString::fromLatin1(QUrl::toPercentEncoding(provider));
    QCoro::Task<HttpResponse> creating = _send("POST", token, id, idpConfigsPath(id), query, config);
    const HttpResponse created = co_await std::move(creating);
    if (created.isSuccess())
        co_return true;
    if (created.status != 409) {
        log(_failureLine("Apple POST", created));
        co_return false;
    }
    const QString path = idpConfigsPath(id) + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(provider));
    QCoro::Task<HttpResponse> updating = _send("PATCH", token, id, path, QString(), config);
    const HttpResponse updated = co_await std::move(updating);
    if (updated.isSuccess())
        co_return true;
    log(_failureLine("Apple PATCH", updated));
    co_return false;
}

QCoro::Task<FirebaseGoogleIdpCredentials> FirebaseAuthProvidersHelper::fetchGoogleIdpCredentials(QString projectId)
{
    QCoro::Task<std::optional<QPair<QString, QString>>> preparing = authProvidersCall(projectId, QString());
    const std::optional<QPair<QString, QString>> call = co_await std::move(preparing);
    if (!call)
        co_return FirebaseGoogleIdpCredentials{};
    const QString &token = call->first;
    const QString &id = call->second;
    try {
        const QString path = idpConfigsPath(id) + QLatin1Char('/') +
                             QString::fromLatin1(QUrl::toPercentEncoding(AppConstant::identityToolkitGoogleProviderId()));
        QCoro::Task<HttpResponse> reading = _send("GET", token, id, path, QString(), std::nullopt);
        const HttpResponse response = co_await std::move(reading);
        if (!response.isSuccess()) {
            log(_failureLine("Google IDP GET", response));
            co_return FirebaseGoogleIdpCredentials{};
        }
        const Json body = Json::parse(response.body.toStdString(), nullptr, false);
        if (!body.is_object())
            co_return FirebaseGoogleIdpCredentials{};
        const FirebaseGoogleIdpCredentials credentials{idpText(body, "clientId"), idpText(body, "clientSecret")};
        co_return credentials;
    } catch (...) {
        log(kAuthProvidersPrefix + QStringLiteral("Google IDP GET error — ") + errorText(std::current_exception()));
    }
    co_return FirebaseGoogleIdpCredentials{};
}

} // namespace orvane
