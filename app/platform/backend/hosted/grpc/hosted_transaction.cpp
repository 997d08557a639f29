#include "app/platform/backend/hosted/grpc/hosted_transaction.h"

#include "app/platform/backend/hosted/grpc/hosted_store_channel.h"

namespace orvane {

namespace {

Rpc<firestore::BeginTransactionResponse> beginCall(std::string database, std::string retrying)
{
    return [database = std::move(database), retrying = std::move(retrying)](
               firestore::Firestore::Stub &stub, grpc::ClientContext &context,
               firestore::BeginTransactionResponse &reply) {
        firestore::BeginTransactionRequest request;
        request.set_database(database);
        firestore::TransactionOptions::ReadWrite *readWrite = request.mutable_options()->mutable_read_write();
        if (!retrying.empty())
            readWrite->set_retry_transaction(retrying);
        return stub.BeginTransaction(&context, request, &reply);
    };
}

} // namespace

HostedTransaction::HostedTransaction(std::shared_ptr<HostedStoreChannel> channel) : m_channel(std::move(channel)) {}

HostedTransaction::~HostedTransaction()
{
    if (m_id.empty() || m_finished)
        return;
    // The body gave up (it threw, or its time ran out): the service frees
    // what the attempt holds. Nobody waits for the answer.
    firestore::RollbackRequest request;
    request.set_database(m_channel->codec.databaseName().toStdString());
    request.set_transaction(m_id);
    std::shared_ptr<HostedStoreChannel> channel = m_channel;
    (void)QtConcurrent::run(&HostedStoreChannel::workers(), [channel, request, token = channel->lastBearer] {
        grpc::ClientContext context;
        channel->prepare(context, token);
        google::protobuf::Empty reply;
        (void)channel->stub->Rollback(&context, request, &reply);
    });
}

QCoro::Task<void> HostedTransaction::begin()
{
    if (!m_id.empty())
        co_return;
    const std::string retrying = std::exchange(m_channel->abortedTransaction, std::string());
    const firestore::BeginTransactionResponse begun = co_await callHosted<firestore::BeginTransactionResponse>(
        m_channel, beginCall(m_channel->codec.databaseName().toStdString(), retrying));
    m_id = begun.transaction();
}

QCoro::Task<DocumentSnapshot> HostedTransaction::get(QString documentPath)
{
    checkReadAllowed();
    co_await begin();
    const std::vector<firestore::BatchGetDocumentsResponse> responses =
        co_await callHosted<std::vector<firestore::BatchGetDocumentsResponse>>(
            m_channel, batchGetCall(m_channel->codec.databaseName().toStdString(),
                                m_channel->codec.documentName(documentPath).toStdString(), m_id));
    for (const firestore::BatchGetDocumentsResponse &response : responses) {
        if (response.has_found())
            co_return decodeDocument(m_channel->codec, response.found());
    }
    co_return missingDocument(documentPath);
}

QCoro::Task<void> HostedTransaction::commit()
{
    co_await begin();
    firestore::CommitRequest request;
    request.set_database(m_channel->codec.databaseName().toStdString());
    request.set_transaction(m_id);
    for (const DocumentWrite &write : m_writes.writes())
        encodeWrite(m_channel->codec, write, *request.add_writes());
    m_finished = true;
    try {
        const firestore::CommitResponse committed =
            co_await callHosted<firestore::CommitResponse>(m_channel, commitCall(std::move(request)));
        m_channel->lastCommitUs = std::max(m_channel->lastCommitUs, microsecondsOf(committed.commit_time()));
    } catch (const StoreError &error) {
        if (error.code() == StoreCode::Aborted)
            m_channel->abortedTransaction = m_id;
        throw;
    }
}

} // namespace orvane
