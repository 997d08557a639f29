#pragma once

#include "app/platform/backend/document_store.h"
#include "app/platform/backend/hosted/grpc/firestore_value_codec.h"
#include "app/platform/backend/hosted/hosted_backend_settings.h"

#include <QString>

#include <memory>

namespace orvane {

class AuthClient;
struct HostedStoreChannel;

// The hosted document service over its gRPC interface
// (google.firestore.v1.Firestore), one channel for every call: TLS with the
// system's roots, plain text only to this machine. Each call carries the
// user's ID token; a call refused as unauthenticated renews the token once
// and runs again. Calls block a worker thread, never the UI thread, and
// their results come back on the thread that asked. There is no cache: every
// read asks the server and no snapshot is from a cache.
class HostedDocumentStore final : public DocumentStore {
public:
    static constexpr qint64 callDeadlineMs = 60000;
    // A lost listen stream is opened again after this, doubling up to the
    // most, with some jitter.
    static constexpr qint64 firstReconnectDelayMs = 1000;
    static constexpr qint64 longestReconnectDelayMs = 60000;

    // `host` is host:port; plain text is refused for any other machine than
    // this one ("failed-precondition"). The calls carry the ID token of the
    // user signed in to `auth`; without a client they carry none.
    HostedDocumentStore(QString host, QString databaseName, std::shared_ptr<AuthClient> auth);
    static std::shared_ptr<HostedDocumentStore> create(const HostedBackendSettings &settings,
                                                       std::shared_ptr<AuthClient> auth);
    ~HostedDocumentStore() override;

    QCoro::Task<DocumentSnapshot> get(QString documentPath, ReadSource source = ReadSource::Default) override;
    QCoro::Task<QuerySnapshot> get(Query query, ReadSource source = ReadSource::Default) override;
    QCoro::Task<void> commit(WriteBatch batch) override;
    Subscription listenDocument(const QString &documentPath, DocumentListener onNext,
                                StoreErrorListener onError = {}) override;
    Subscription listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError = {}) override;

    const FirestoreValueCodec &codec() const;
    // Whether every open listener has had a result at least as new as this
    // store's latest committed write (an ended one has nothing to wait for).
    bool listenersCaughtUp() const;

protected:
    std::shared_ptr<Transaction> beginTransaction() override;

private:
    std::shared_ptr<HostedStoreChannel> m_channel;
};

} // namespace orvane
