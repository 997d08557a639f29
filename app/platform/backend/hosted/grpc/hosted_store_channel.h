#pragma once

#include "app/platform/backend/document_snapshot.h"
#include "app/platform/backend/hosted/grpc/firestore_value_codec.h"
#include "app/platform/backend/hosted/grpc/hosted_document_store.h"
#include "app/platform/backend/query.h"
#include "app/platform/backend/write_batch.h"

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <string>

namespace orvane {

namespace firestore = google::firestore::v1;

// What every call of a hosted store shares: the channel, the names and the
// token. Calls outlive neither it nor the worker that runs them.
struct HostedStoreChannel {
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<firestore::Firestore::Stub> stub;
    FirestoreValueCodec codec;
    // Whose ID token the calls carry; none: no token.
    std::shared_ptr<AuthClient> auth;
    // The transaction whose commit was refused last: the next one retries it.
    std::string abortedTransaction;
    // When the service committed this store's latest write (microseconds).
    qint64 lastCommitUs = 0;
    std::vector<std::weak_ptr<class HostedListenStream>> streams;
    // The token of the latest call, for work nobody waits on.
    std::string lastBearer;

    HostedStoreChannel(const QString &host, const QString &databaseName, std::shared_ptr<AuthClient> authClient);

    // The bearer (none when nobody is signed in), the database's routing
    // headers and the deadline.
    void prepare(grpc::ClientContext &context, const std::string &token) const;
    static QThreadPool &workers();
};

// A call's answer: the status and, when it is OK, the reply.
template<typename R>
struct RpcOutcome {
    grpc::Status status;
    R reply;
};

template<typename R>
using Rpc = std::function<grpc::Status(firestore::Firestore::Stub &, grpc::ClientContext &, R &)>;

Rpc<firestore::CommitResponse> commitCall(firestore::CommitRequest request);
// One document, inside `transaction` unless it is empty.
Rpc<std::vector<firestore::BatchGetDocumentsResponse>> batchGetCall(std::string database, std::string name,
                                                                    std::string transaction);

// The token for a call; signed out, none.
QCoro::Task<std::string> bearerFor(std::shared_ptr<HostedStoreChannel> channel, bool renew);

template<typename R>
QFuture<RpcOutcome<R>> runRpcOnWorker(std::shared_ptr<HostedStoreChannel> channel, Rpc<R> rpc, std::string token)
{
    return QtConcurrent::run(&HostedStoreChannel::workers(), [channel, rpc = std::move(rpc), token = std::move(token)] {
        grpc::ClientContext context;
        channel->prepare(context, token);
        RpcOutcome<R> outcome;
        outcome.status = rpc(*channel->stub, context, outcome.reply);
        return outcome;
    });
}

// Runs `rpc` on a worker with the user's token; unauthenticated renews the
// token once and runs it again. Any other failure is the StoreError of its
// status.
template<typename R>
QCoro::Task<R> callHosted(std::shared_ptr<HostedStoreChannel> channel, Rpc<R> rpc)
{
    for (int attempt = 0;; ++attempt) {
        const std::string token = co_await bearerFor(channel, attempt > 0);
        RpcOutcome<R> outcome = co_await runRpcOnWorker<R>(channel, rpc, token);
        if (outcome.status.ok())
            co_return std::move(outcome.reply);
        if (outcome.status.error_code() != grpc::StatusCode::UNAUTHENTICATED || attempt > 0)
            throw FirestoreValueCodec::errorOf(outcome.status);
    }
}

// The request forms of the store's writes, reads and queries.
void encodeWrite(const FirestoreValueCodec &codec, const DocumentWrite &write, firestore::Write &out);
void encodeQuery(const FirestoreValueCodec &codec, const Query &query, firestore::StructuredQuery &out,
                 std::string &parent);
// A found document; a name outside the project's documents: "internal".
DocumentSnapshot decodeDocument(const FirestoreValueCodec &codec, const firestore::Document &document);
DocumentSnapshot missingDocument(const QString &path);
qint64 microsecondsOf(const google::protobuf::Timestamp &stamp);

} // namespace orvane
