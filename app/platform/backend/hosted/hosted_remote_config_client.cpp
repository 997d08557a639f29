#include "app/platform/backend/hosted/hosted_remote_config_client.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/secure_store.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <functional>

namespace orvane {

namespace {

// Cuts the objects out of a stream of JSON text, however its parts fall:
// text between objects is skipped, and so is an object that does not parse.
class RemoteConfigStreamObjects {
public:
    enum class Fed { More, Overflow };

    explicit RemoteConfigStreamObjects(qsizetype maxUnfinished) : m_max(maxUnfinished) {}

    Fed feed(const QByteArray &part, const std::function<bool(const QJsonObject &)> &onObject, bool &stop)
    {
        for (const char c : part) {
            if (m_depth == 0) {
                if (c != '{')
                    continue;
                m_object.clear();
            }
            m_object.append(c);
            if (m_inString) {
                if (m_escaped)
                    m_escaped = false;
                else if (c == '\\')
                    m_escaped = true;
                else if (c == '"')
                    m_inString = false;
            } else if (c == '"') {
                m_inString = true;
            } else if (c == '{') {
                ++m_depth;
            } else if (c == '}' && --m_depth == 0) {
                const QJsonDocument doc = QJsonDocument::fromJson(m_object);
                m_object.clear();
                if (doc.isObject() && !onObject(doc.object())) {
                    stop = true;
                    return Fed::More;
                }
                continue;
            }
            if (m_object.size() > m_max)
                return Fed::Overflow;
        }
        return Fed::More;
    }

private:
    qsizetype m_max;
    QByteArray m_object;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
};

// "3600s" and "3600.5s" as the service writes durations.
qint64 remoteConfigDurationMs(const QJsonValue &value)
{
    QString text = value.toString().trimmed();
    if (text.endsWith(u's'))
        text.chop(1);
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    return ok ? qint64(seconds * 1000) : 0;
}

qint64 remoteConfigVersionOf(const QJsonValue &value)
{
    return value.isString() ? value.toString().toLongLong() : qint64(value.toDouble());
}

// A reply that comes after its client is gone is dropped there.
void throwIfRemoteConfigClientGone(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("remote_config_client_gone"));
}

bool remoteConfigReconnectStatus(int status)
{
    return status == 408 || status == 429 || status == 502 || status == 503 || status == 504;
}

} // namespace

HostedRemoteConfigClient::HostedRemoteConfigClient(HostedBackendSettings settings, std::shared_ptr<SecureStore> secrets,
                                                   GetStorageHelper *box)
    : m_settings(std::move(settings)), m_secrets(secrets ? std::move(secrets) : SecureStore::shared()),
      m_box(box ? box : &GetStorageHelper::instance())
{
}

HostedRemoteConfigClient::~HostedRemoteConfigClient()
{
    *m_alive = false;
    closeUpdateStream();
}

QString HostedRemoteConfigClient::newInstallationId()
{
    QByteArray bytes(17, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (char &b : bytes)
        b = char(random->bounded(256));
    bytes[0] = char(0x70 | (quint8(bytes[0]) & 0x0F));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).left(22));
}

QString HostedRemoteConfigClient::refreshTokenKey() const
{
    return QStringLiteral("remote_config_installation_refresh_token:") + m_settings.projectId;
}

QUrl HostedRemoteConfigClient::installationsUrl(const QString &suffix) const
{
    QUrl url = m_settings.installationsBaseUrl;
    url.setPath(url.path() + QStringLiteral("/v1/projects/") + m_settings.projectId + QStringLiteral("/installations") +
                suffix);
    return url;
}

QCoro::Task<HttpResponse> HostedRemoteConfigClient::post(QUrl url, QJsonObject body,
                                                         QList<QPair<QByteArray, QByteArray>> headers)
{
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.header("Content-Type", "application/json").header("X-Goog-Api-Key", m_settings.apiKey.toUtf8());
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeoutMs = requestTimeoutMs;
    HttpResponse response = co_await HttpClient::send(std::move(request));
    co_return response;
}

QCoro::Task<QString> HostedRemoteConfigClient::authToken()
{
    // Copies: QCoro moves from what co_return names.
    if (!m_authToken.isEmpty() && Clock::instance().nowMs() < m_authTokenEndsAtMs - renewBeforeEndMs) {
        QString current = m_authToken;
        co_return current;
    }
    QString token = co_await m_tokenOperation.run([this] { return obtainAuthToken(); });
    co_return token;
}

QCoro::Task<QString> HostedRemoteConfigClient::obtainAuthToken()
{
    const std::shared_ptr<bool> alive = m_alive;
    if (m_fid.isEmpty() && m_box->isReady())
        m_fid = m_box->getByKey<QString>(installationIdKey).value_or(QString());
    const std::optional<QString> refreshToken = co_await m_secrets->read(refreshTokenKey());
    throwIfRemoteConfigClientGone(alive);
    bool renewed = false;
    if (!m_fid.isEmpty() && refreshToken && !refreshToken->isEmpty())
        renewed = co_await renewAuthToken(*refreshToken);
    throwIfRemoteConfigClientGone(alive);
    if (!renewed)
        co_await createInstallation();
    throwIfRemoteConfigClientGone(alive);
    QString made = m_authToken;
    co_return made;
}

QCoro::Task<bool> HostedRemoteConfigClient::renewAuthToken(QString refreshToken)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QJsonObject body{
        {QStringLiteral("installation"), QJsonObject{{QStringLiteral("sdkVersion"), sdkVersion}}}};
    const QUrl url = installationsUrl(u'/' + m_fid + QStringLiteral("/authTokens:generate"));
    QList<QPair<QByteArray, QByteArray>> headers{{QByteArray("Authorization"), "FIS_v2 " + refreshToken.toUtf8()}};
    const HttpResponse response = co_await post(url, body, std::move(headers));
    throwIfRemoteConfigClientGone(alive);
    if (response.status == 401 || response.status == 404) {
        log(QStringLiteral("HostedRemoteConfigClient: the service no longer knows installation %1 (HTTP %2)")
                .arg(m_fid)
                .arg(response.status));
        co_return false;
    }
    if (!response.isSuccess())
        throw OrvaneError(OrvaneError::Kind::Http,
                          QStringLiteral("Installation token renewal failed (HTTP %1).").arg(response.status));
    takeAuthToken(QJsonDocument::fromJson(response.body).object());
    co_return true;
}

QCoro::Task<void> HostedRemoteConfigClient::createInstallation()
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString fid = newInstallationId();
    const QJsonObject body{{QStringLiteral("fid"), fid},
                           {QStringLiteral("authVersion"), QStringLiteral("FIS_v2")},
                           {QStringLiteral("appId"), m_settings.firebaseAppId},
                           {QStringLiteral("sdkVersion"), sdkVersion}};
    const QUrl url = installationsUrl(QString());
    const HttpResponse response = co_await post(url, body, {});
    throwIfRemoteConfigClientGone(alive);
    if (!response.isSuccess())
        throw OrvaneError(OrvaneError::Kind::Http,
                          QStringLiteral("Installation failed (HTTP %1).").arg(response.status));
    const QJsonObject reply = QJsonDocument::fromJson(response.body).object();
    const QString refreshToken = reply.value(QStringLiteral("refreshToken")).toString();
    if (refreshToken.isEmpty())
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("Installation returned an invalid body."));
    // The service may hand out another id than the one proposed.
    m_fid = reply.value(QStringLiteral("fid")).toString(fid);
    takeAuthToken(reply.value(QStringLiteral("authToken")).toObject());
    if (m_box->isReady())
        m_box->setByKey(installationIdKey, m_fid);
    const QString key = refreshTokenKey();
    co_await m_secrets->write(key, refreshToken);
    if (*alive)
        log(QStringLiteral("HostedRemoteConfigClient: installation %1 created").arg(m_fid));
}

void HostedRemoteConfigClient::takeAuthToken(const QJsonObject &authToken)
{
    m_authToken = authToken.value(QStringLiteral("token")).toString();
    if (m_authToken.isEmpty())
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("Installation returned an invalid body."));
    m_authTokenEndsAtMs = Clock::instance().nowMs() + remoteConfigDurationMs(authToken.value(QStringLiteral("expiresIn")));
}

QCoro::Task<QVariantMap> HostedRemoteConfigClient::fetchServerValues()
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString token = co_await authToken();
    throwIfRemoteConfigClientGone(alive);
    QUrl url = m_settings.remoteConfigBaseUrl;
    url.setPath(url.path() + QStringLiteral("/v1/projects/") + m_settings.projectId +
                QStringLiteral("/namespaces/firebase:fetch"));
    const QJsonObject body{{QStringLiteral("sdk_version"), sdkVersion},
                           {QStringLiteral("app_instance_id"), m_fid},
                           {QStringLiteral("app_instance_id_token"), token},
                           {QStringLiteral("app_id"), m_settings.firebaseAppId},
                           {QStringLiteral("language_code"), QStringLiteral("en-US")}};
    const QByteArray etag = m_etag.isEmpty() ? QByteArray("*") : m_etag;
    QList<QPair<QByteArray, QByteArray>> headers{{QByteArray("If-None-Match"), etag}};
    const HttpResponse response = co_await post(url, body, std::move(headers));
    throwIfRemoteConfigClientGone(alive);
    QVariantMap lastFetched = m_lastFetched;
    if (response.status == 304)
        co_return lastFetched;
    if (!response.isSuccess())
        throw OrvaneError(OrvaneError::Kind::Http,
                          QStringLiteral("Remote config fetch failed (HTTP %1).").arg(response.status));

    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    const QString state = doc.object().value(QStringLiteral("state")).toString();
    if (state == QLatin1String("NO_CHANGE"))
        co_return lastFetched;
    QVariantMap values;
    if (state != QLatin1String("NO_TEMPLATE") && state != QLatin1String("EMPTY_CONFIG")) {
        const QJsonValue entries = doc.object().value(QStringLiteral("entries"));
        if (!doc.isObject() || !entries.isObject())
            throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("Remote config returned an invalid body."));
        const QJsonObject map = entries.toObject();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            values.insert(it.key(), it.value().toVariant());
    }
    m_etag = response.header("ETag");
    m_lastFetched = values;
    const qint64 version = remoteConfigVersionOf(doc.object().value(QStringLiteral("templateVersion")));
    if (version > m_knownVersion)
        m_knownVersion = version;
    co_return values;
}

void HostedRemoteConfigClient::openUpdateStream()
{
    if (m_streamRunning)
        return;
    m_streamRunning = true;
    m_streamCancel = std::make_shared<CancelSignal>();
    spawn(runUpdateStream(m_streamCancel), QStringLiteral("HostedRemoteConfigClient.updateStream"));
}

void HostedRemoteConfigClient::closeUpdateStream()
{
    if (m_streamCancel)
        m_streamCancel->cancel();
    m_streamCancel.reset();
    m_streamRunning = false;
}

QCoro::Task<void> HostedRemoteConfigClient::runUpdateStream(std::shared_ptr<CancelSignal> cancel)
{
    const std::shared_ptr<bool> alive = m_alive;
    qint64 backoffMs = firstReconnectMs;
    while (*alive && !cancel->isCancelled()) {
        const StreamEnd end = co_await streamOnce(cancel);
        if (!*alive || cancel->isCancelled())
            co_return;
        if (end == StreamEnd::Stop) {
            m_streamRunning = false;
            co_return;
        }
        qint64 waitMs = backoffMs;
        if (end == StreamEnd::RetryAfter && m_retryAfterMs) {
            waitMs = *m_retryAfterMs;
            backoffMs = firstReconnectMs;
        } else {
            backoffMs *= 2;
        }
        log(QStringLiteral("HostedRemoteConfigClient.updateStream: reconnecting in %1 s").arg(waitMs / 1000));
        co_await Clock::delay(waitMs);
    }
}

QCoro::Task<HostedRemoteConfigClient::StreamEnd> HostedRemoteConfigClient::streamOnce(std::shared_ptr<CancelSignal> cancel)
{
    const std::shared_ptr<bool> alive = m_alive;
    m_featureDisabled = false;
    m_retryAfterMs.reset();
    bool overflow = false;
    HttpResponse response;
    try {
        const QString token = co_await authToken();
        if (!*alive)
            co_return StreamEnd::Stop;
        QUrl url = m_settings.remoteConfigRealtimeBaseUrl;
        url.setPath(url.path() + QStringLiteral("/v1/projects/") + m_settings.projectId +
                    QStringLiteral("/namespaces/firebase:streamFetchInvalidations"));
        const QJsonObject body{{QStringLiteral("project"), m_settings.projectId},
                               {QStringLiteral("namespace"), QStringLiteral("firebase")},
                               {QStringLiteral("lastKnownVersionNumber"), QString::number(m_knownVersion)},
                               {QStringLiteral("appId"), m_settings.firebaseAppId},
                               {QStringLiteral("sdkVersion"), sdkVersion},
                               {QStringLiteral("appInstanceId"), m_fid}};
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.header("Content-Type", "application/json")
            .header("Accept", "application/json")
            .header("X-Goog-Api-Key", m_settings.apiKey.toUtf8())
            .header("X-Goog-Firebase-Installations-Auth", token.toUtf8());
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        request.timeoutMs = requestTimeoutMs;
        request.cancel = cancel;
        auto reader = std::make_shared<RemoteConfigStreamObjects>(maxUnfinishedObjectBytes);
        auto onPart = [this, alive, reader, &overflow](const QByteArray &part) {
            bool stop = false;
            const auto onObject = [this, alive](const QJsonObject &message) { return *alive && onStreamMessage(message); };
            if (reader->feed(part, onObject, stop) == RemoteConfigStreamObjects::Fed::Overflow) {
                overflow = true;
                return false;
            }
            return !stop;
        };
        response = co_await HttpClient::stream(std::move(request), onPart);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!*alive || cancel->isCancelled())
            co_return StreamEnd::Stop;
        const bool transport = isErrorKind(failure, OrvaneError::Kind::Socket) ||
                               isErrorKind(failure, OrvaneError::Kind::Timeout) ||
                               isErrorKind(failure, OrvaneError::Kind::Handshake);
        log(QStringLiteral("HostedRemoteConfigClient.updateStream: ") + errorText(failure));
        if (!transport)
            deliverUpdateError(errorText(failure));
        co_return StreamEnd::Reconnect;
    }
    if (!*alive)
        co_return StreamEnd::Stop;
    if (response.isSuccess()) {
        if (m_featureDisabled)
            co_return StreamEnd::Stop;
        if (overflow)
            log(QStringLiteral("HostedRemoteConfigClient.updateStream: an unfinished message passed 64 KiB"));
        const StreamEnd end = m_retryAfterMs && !overflow ? StreamEnd::RetryAfter : StreamEnd::Reconnect;
        co_return end;
    }
    if (remoteConfigReconnectStatus(response.status))
        co_return StreamEnd::Reconnect;
    deliverUpdateError(QStringLiteral("Remote config update stream failed (HTTP %1).").arg(response.status));
    co_return StreamEnd::Stop;
}

bool HostedRemoteConfigClient::onStreamMessage(const QJsonObject &message)
{
    if (message.value(QStringLiteral("featureDisabled")).toBool()) {
        m_featureDisabled = true;
        return false;
    }
    if (message.contains(QStringLiteral("retryIntervalSeconds")))
        m_retryAfterMs = qint64(message.value(QStringLiteral("retryIntervalSeconds")).toVariant().toDouble() * 1000);
    const qint64 version = remoteConfigVersionOf(message.value(QStringLiteral("latestTemplateVersionNumber")));
    if (version > m_knownVersion)
        spawn(fetchForUpdate(version), QStringLiteral("HostedRemoteConfigClient.fetchForUpdate"));
    return true;
}

QCoro::Task<void> HostedRemoteConfigClient::fetchForUpdate(qint64 version)
{
    const std::shared_ptr<bool> alive = m_alive;
    QString lastError;
    for (int attempt = 1; attempt <= updateFetchTries; ++attempt) {
        if (attempt > 1)
            co_await Clock::delay(QRandomGenerator::global()->bounded(updateFetchSpreadMs + 1));
        if (!*alive)
            co_return;
        // Another fetch may have brought this version already.
        if (m_knownVersion >= version && attempt > 1)
            co_return;
        try {
            QVariantMap values = co_await fetchServerValues();
            if (!*alive)
                co_return;
            if (m_knownVersion >= version) {
                deliverUpdate(values);
                co_return;
            }
            lastError = QStringLiteral("the fetched template is older than version %1").arg(version);
        } catch (...) {
            if (!*alive)
                co_return;
            lastError = errorText(std::current_exception());
        }
    }
    deliverUpdateError(QStringLiteral("Remote config update fetch failed: ") + lastError);
}

} // namespace orvane
