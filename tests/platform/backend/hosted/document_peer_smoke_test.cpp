/*
 * Talks to a separate document service over gRPC to show that our encoding is understood outside
 * our own code. The first test uses the codec with a bare generated stub: it commits one document,
 * fetches it again and compares the decoded fields with the ones sent. The second uses two
 * HostedDocumentStore handles, one listening and one writing, and waits for the written document
 * to reach the listener. Both tests use fixed paths at the peer, under Smoke and SmokeListen, so
 * other tests on the same peer should keep out of those collections.
 */
#include "app/platform/backend/hosted/grpc/firestore_value_codec.h"
#include "app/platform/backend/hosted/grpc/hosted_document_store.h"
#include "tests/fixtures/document_peer.h"
#include "tests/fixtures/task_runner.h"

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>

#include <gtest/gtest.h>

#include <chrono>

namespace orvane {
namespace {

using test::DocumentPeer;

// One value of every kind a document holds, written through the document
// service of a peer we did not write and read back.
TEST(DocumentPeerSmokeTest, EveryValueTypeWrittenReadsBackEqual)
{
    DocumentPeer &peer = DocumentPeer::shared();
    // The codec and the peer must agree on the project id, because it is part of every document
    // name sent.
    const FirestoreValueCodec codec(QStringLiteral("projects/%1/databases/(default)").arg(DocumentPeer::projectId));
    const std::unique_ptr<google::firestore::v1::Firestore::Stub> stub = google::firestore::v1::Firestore::NewStub(
        grpc::CreateChannel(peer.host().toStdString(), grpc::InsecureChannelCredentials()));
    // Called once for each request, so the read gets its own full 30 seconds however long the
    // commit took.
    const auto deadline = [] { return std::chrono::system_clock::now() + std::chrono::seconds(30); };

    // The byte value starts with a zero byte, so its length of 3 is given explicitly; otherwise
    // the literal would end at once. The time carries 123456 microseconds, which would show a loss
    // of precision below the millisecond.
    const StoreValue::Map fields{
        {QStringLiteral("null"), StoreValue::null()},
        {QStringLiteral("yes"), StoreValue::boolean(true)},
        // The peer keeps integers as JavaScript numbers: within 2^53.
        {QStringLiteral("int"), StoreValue::integer(-9007199254740991)},
        {QStringLiteral("real"), StoreValue::real(2.5)},
        {QStringLiteral("text"), StoreValue::string(QStringLiteral("Grüße ✓"))},
        {QStringLiteral("when"), StoreValue::timestamp(Timestamp::fromMicrosecondsSinceEpoch(1767225600123456))},
        {QStringLiteral("bytes"), StoreValue::bytes(QByteArray("\x00\x01\xff", 3))},
        {QStringLiteral("list"), StoreValue::list({StoreValue::integer(1), StoreValue::string(QStringLiteral("a"))})},
        {QStringLiteral("map"), StoreValue::map({{QStringLiteral("inner"), StoreValue::real(-0.5)}})},
    };
    const std::string name = codec.documentName(QStringLiteral("Smoke/every-type")).toStdString();

    google::firestore::v1::CommitRequest commit;
    commit.set_database(codec.databaseName().toStdString());
    google::firestore::v1::Write *write = commit.add_writes();
    write->mutable_update()->set_name(name);
    google::firestore::v1::MapValue map;
    // The codec fills a MapValue, while a document holds its fields directly, so the field map is
    // copied across. Reading below does the same in the other direction.
    codec.encodeMap(fields, map);
    *write->mutable_update()->mutable_fields() = map.fields();
    google::firestore::v1::CommitResponse committed;
    grpc::ClientContext commitContext;
    commitContext.set_deadline(deadline());
    const grpc::Status commitStatus = stub->Commit(&commitContext, commit, &committed);
    ASSERT_TRUE(commitStatus.ok()) << commitStatus.error_message();

    google::firestore::v1::BatchGetDocumentsRequest get;
    get.set_database(codec.databaseName().toStdString());
    get.add_documents(name);
    // A name that was never written must be answered as missing, not left out or reported as an
    // error.
    get.add_documents(codec.documentName(QStringLiteral("Smoke/missing")).toStdString());
    grpc::ClientContext getContext;
    getContext.set_deadline(deadline());
    const std::unique_ptr<grpc::ClientReader<google::firestore::v1::BatchGetDocumentsResponse>> reader =
        stub->BatchGetDocuments(&getContext, get);
    google::firestore::v1::BatchGetDocumentsResponse response;
    int found = 0;
    int missing = 0;
    // The answers are counted by kind and not matched by position, because a batch get does not
    // promise the order of the names asked for.
    while (reader->Read(&response)) {
        if (response.has_found()) {
            ++found;
            EXPECT_EQ(codec.pathOf(QString::fromStdString(response.found().name())), QStringLiteral("Smoke/every-type"));
            google::firestore::v1::MapValue read;
            *read.mutable_fields() = response.found().fields();
            EXPECT_EQ(StoreValue::map(codec.decodeMap(read)), StoreValue::map(fields));
        } else if (!response.missing().empty()) {
            ++missing;
        }
    }
    // Read() returns false both at the normal end and on a broken stream; only the status from
    // Finish() tells them apart.
    const grpc::Status getStatus = reader->Finish();
    ASSERT_TRUE(getStatus.ok()) << getStatus.error_message();
    EXPECT_EQ(found, 1);
    EXPECT_EQ(missing, 1);
}

// A query's listener, through the store's own client, hears of a document
// that another handle adds.
TEST(DocumentPeerSmokeTest, AQueryListenSeesANewDocument)
{
    DocumentPeer &peer = DocumentPeer::shared();
    const QString database = QStringLiteral("projects/%1/databases/(default)").arg(DocumentPeer::projectId);
    HostedDocumentStore listening(peer.host(), database, {});
    HostedDocumentStore writing(peer.host(), database, {});
    std::vector<QStringList> seen;
    Subscription subscription = listening.listenQuery(Query(QStringLiteral("SmokeListen")), [&](const QuerySnapshot &s) {
        // Each entry is the full list of ids in one snapshot, not just what changed.
        QStringList ids;
        for (const DocumentSnapshot &doc : s.docs)
            ids << doc.id;
        seen.push_back(ids);
    });
    // The first snapshot has to arrive before the write. Otherwise the new document could already
    // be in it, and the check for an empty start would fail.
    ASSERT_TRUE(test::pumpUntil([&] { return !seen.empty(); }, 30000));
    EXPECT_TRUE(seen.front().isEmpty());

    test::runTask(writing.set(QStringLiteral("SmokeListen/new"), {{QStringLiteral("v"), 1}}), 30000);
    // Earlier waiting made sure that seen is not empty, so back() is valid here.
    ASSERT_TRUE(test::pumpUntil([&] { return seen.back().contains(QStringLiteral("new")); }, 30000));
    EXPECT_EQ(seen.back(), QStringList{QStringLiteral("new")});
}

} // namespace
} // namespace orvane
