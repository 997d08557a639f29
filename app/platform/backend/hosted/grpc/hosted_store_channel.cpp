/*
 * Opens the gRPC channel of a hosted store and supplies what its calls need: a token, headers with
 * a deadline, a thread pool and ready-made calls. callHosted() ties them together by awaiting
 * bearerFor() and then running the call on workers(), where prepare() fills a new context just
 * before it.
 */
#include "app/platform/backend/hosted/grpc/hosted_store_channel.h"

#include "app/platform/auth_client.h"
#include "app/platform/backend/hosted/hosted_backend_settings.h"

#include <QFile>

namespace orvane {

namespace {

// The system's certificate authorities, as every other TLS client here trusts.
std::string systemRoots()
{
    // The first file that opens wins. With neither, the empty result leaves gRPC to its default
    // roots.
    for (const char *path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().toStdString();
    }
    return {};
}

std::shared_ptr<grpc::Channel> openChannel(const QString &host)
{
    HostedBackendSettings where;
    where.firestoreHost = host;
    // A loopback host is spoken to in plain text; any other gets TLS.
    if (where.firestoreIsLoopback())
        return grpc::CreateChannel(host.toStdString(), grpc::InsecureChannelCredentials());
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = systemRoots();
    return grpc::CreateChannel(host.toStdString(), grpc::SslCredentials(options));
}

} // namespace

// The stub is built from the channel, so `channel` must stay declared before `stub`.
HostedStoreChannel::HostedStoreChannel(const QString &host, const QString &databaseName,
                                       std::shared_ptr<AuthClient> authClient)
    : channel(openChannel(host)), stub(firestore::Firestore::NewStub(channel)), codec(databaseName),
      auth(std::move(authClient))
{
}

// Must run before the call starts, since metadata added later is not sent. The deadline is a point
// in time counted from here, so time spent queued for a worker is not part of it.
void HostedStoreChannel::prepare(grpc::ClientContext &context, const std::string &token) const
{
    if (!token.empty())
        context.AddMetadata("authorization", "Bearer " + token);
    const std::string database = codec.databaseName().toStdString();
    context.AddMetadata("google-cloud-resource-prefix", database);
    context.AddMetadata("x-goog-request-params", "database=" + database);
    context.set_deadline(std::chrono::system_clock::now() +
                         std::chrono::milliseconds(HostedDocumentStore::callDeadlineMs));
}

QThreadPool &HostedStoreChannel::workers()
{
    // Each waiting call holds one; the program's shared pool stays free.
    static QThreadPool *pool = [] {
        // Never deleted, as the destructor of a QThreadPool waits for its running tasks. A 17th
        // call waits in the queue until one of the 16 threads is free.
        auto *created = new QThreadPool();
        created->setMaxThreadCount(16);
        return created;
    }();
    return *pool;
}

Rpc<firestore::CommitResponse> commitCall(firestore::CommitRequest request)
{
    // The request is owned by the callable and not used up by a run, so callHosted() can run it
    // again after renewing the token.
    return [request = std::move(request)](firestore::Firestore::Stub &stub, grpc::ClientContext &context,
                                          firestore::CommitResponse &reply) {
        return stub.Commit(&context, request, &reply);
    };
}

Rpc<std::vector<firestore::BatchGetDocumentsResponse>> batchGetCall(std::string database, std::string name,
                                                                    std::string transaction)
{
    using Responses = std::vector<firestore::BatchGetDocumentsResponse>;
    return [database = std::move(database), name = std::move(name), transaction = std::move(transaction)](
               firestore::Firestore::Stub &stub, grpc::ClientContext &context, Responses &reply) {
        firestore::BatchGetDocumentsRequest request;
        request.set_database(database);
        request.add_documents(name);
        if (!transaction.empty())
            request.set_transaction(transaction);
        const std::unique_ptr<grpc::ClientReader<firestore::BatchGetDocumentsResponse>> reader =
            stub.BatchGetDocuments(&context, request);
        firestore::BatchGetDocumentsResponse response;
        // Blocks until the service ends the stream; only Finish() then tells whether the responses
        // are complete.
        while (reader->Read(&response))
            reply.push_back(response);
        return reader->Finish();
    };
}

// `channel` is taken by value, which keeps it alive across the wait. An empty result makes
// prepare() send no authorization header.
QCoro::Task<std::string> bearerFor(std::shared_ptr<HostedStoreChannel> channel, bool renew)
{
    if (!channel->auth)
        co_return std::string();
    QString token;
    try {
        QCoro::Task<QString> asking = channel->auth->getIdToken(renew);
        token = co_await std::move(asking);
    } catch (...) {
        // Signed out: the service decides what an anonymous caller may do.
        co_return std::string();
    }
    channel->lastBearer = token.toStdString();
    // A copy: QCoro moves from any other lvalue that is co_returned.
    co_return std::string(channel->lastBearer);
}

} // namespace orvane
