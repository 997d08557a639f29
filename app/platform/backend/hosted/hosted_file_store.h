#pragma once

#include "app/core/http_client.h"
#include "app/platform/backend/file_store.h"

#include <memory>

namespace orvane {

class AuthClient;

// The team's file store over its REST interface (v0): objects of the
// project's bucket read, streamed into files, deleted and listed with the
// signed-in user's ID token ("Authorization: Firebase <token>", renewed once
// when the service answers 401), so the project's rules decide. Statuses
// become FileStoreError codes; failures below HTTP stay the transport's.
class HostedFileStore final : public FileStore {
public:
    static constexpr qint64 requestTimeoutMs = 30000;
    static constexpr qint64 bodyTimeoutMs = 1800000;

    // `endpoint`: https, or http on this machine; `bucket`: the name alone,
    // without "gs://" or a path.
    HostedFileStore(QUrl endpoint, QString bucket, std::shared_ptr<AuthClient> auth);

    QCoro::Task<QByteArray> getData(QString path, qint64 maxSize) override;
    // The body goes to a temporary file beside the target, which takes its
    // place only when all the announced bytes came; otherwise the target
    // stays as it was.
    QCoro::Task<void> writeToFile(QString path, QString localFile) override;
    QCoro::Task<void> putData(QString path, QByteArray data) override;
    QCoro::Task<void> deleteObject(QString path) override;
    QCoro::Task<FileStoreListing> list(QString folder, int maxResults, std::optional<QString> pageToken) override;

    // The error a status other than 2xx stands for.
    static FileStoreError errorForStatus(int status);

private:
    // <endpoint>/v0/b/<bucket>/o, or one object's address under it.
    QUrl objectsUrl() const;
    QUrl objectUrl(const QString &path, bool media) const;
    // Sends with the current token, and once more with a fresh one when the
    // service did not take it.
    template<typename Send>
    QCoro::Task<HttpResponse> authorized(HttpRequest request, Send send);
    QCoro::Task<QByteArray> bearer(bool forceRefresh);

    QUrl m_endpoint;
    QString m_bucket;
    std::shared_ptr<AuthClient> m_auth;
};

} // namespace orvane
