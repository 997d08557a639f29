#pragma once

#include "app/core/async.h"
#include "app/core/cancel_signal.h"
#include "app/core/http_client.h"
#include "app/platform/backend/hosted/hosted_backend_settings.h"
#include "app/platform/remote_config_client.h"

#include <QJsonObject>

#include <memory>
#include <optional>

namespace orvane {

class GetStorageHelper;
class SecureStore;

// The team's remote configuration over its REST calls, the project's key in
// the header X-Goog-Api-Key. This program is one installation of the app:
// its id lives in the key-value box, its refresh token only in the secret
// store, its auth token in memory (renewed an hour before it ends; a
// refused renewal makes a new installation). Fetches send the last ETag;
// the update stream is read as it arrives and fetches each newer template.
class HostedRemoteConfigClient final : public RemoteConfigClient {
public:
    static constexpr qint64 renewBeforeEndMs = 3600 * 1000;
    static constexpr qint64 requestTimeoutMs = 30000;
    static constexpr qint64 firstReconnectMs = 60 * 1000;
    static constexpr qsizetype maxUnfinishedObjectBytes = 64 * 1024;
    static constexpr int updateFetchTries = 3;
    static constexpr qint64 updateFetchSpreadMs = 3000;
    static inline const QString installationIdKey = QStringLiteral("remote_config_installation_id");
    static inline const QString sdkVersion = QStringLiteral("orvane-desktop-1");

    // A null store means the process's secret store; a null box the
    // process's key-value helper.
    explicit HostedRemoteConfigClient(HostedBackendSettings settings, std::shared_ptr<SecureStore> secrets = nullptr,
                                      GetStorageHelper *box = nullptr);
    ~HostedRemoteConfigClient() override;

    // The installation's id, once known.
    const QString &installationId() const { return m_fid; }
    // The template version of the values fetched last; 0 before.
    qint64 knownTemplateVersion() const { return m_knownVersion; }
    bool updateStreamRunning() const { return m_streamRunning; }
    // Ends the update stream; the next listener opens it again.
    void closeUpdateStream();

    // A new installation id: 17 random bytes whose first four bits are 0111,
    // base64url, the first 22 characters.
    static QString newInstallationId();
    QString refreshTokenKey() const;

protected:
    QCoro::Task<QVariantMap> fetchServerValues() override;
    void openUpdateStream() override;

private:
    enum class StreamEnd { Stop, Reconnect, RetryAfter };

    QCoro::Task<HttpResponse> post(QUrl url, QJsonObject body, QList<QPair<QByteArray, QByteArray>> headers);
    // The installation's auth token, made or renewed as needed.
    QCoro::Task<QString> authToken();
    QCoro::Task<QString> obtainAuthToken();
    QCoro::Task<void> createInstallation();
    // False when the service no longer knows the installation.
    QCoro::Task<bool> renewAuthToken(QString refreshToken);
    void takeAuthToken(const QJsonObject &authToken);
    QUrl installationsUrl(const QString &suffix) const;

    QCoro::Task<void> runUpdateStream(std::shared_ptr<CancelSignal> cancel);
    QCoro::Task<StreamEnd> streamOnce(std::shared_ptr<CancelSignal> cancel);
    // One message of the stream; false ends the connection.
    bool onStreamMessage(const QJsonObject &message);
    QCoro::Task<void> fetchForUpdate(qint64 version);

    HostedBackendSettings m_settings;
    std::shared_ptr<SecureStore> m_secrets;
    GetStorageHelper *m_box;
    QString m_fid;
    QString m_authToken;
    qint64 m_authTokenEndsAtMs = 0;
    SharedOperation<QString> m_tokenOperation;
    QByteArray m_etag;
    QVariantMap m_lastFetched;
    qint64 m_knownVersion = 0;

    bool m_streamRunning = false;
    std::shared_ptr<CancelSignal> m_streamCancel;
    // Set by the messages of the connection being read.
    bool m_featureDisabled = false;
    std::optional<qint64> m_retryAfterMs;
    // Outlives the client for its pending work.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
