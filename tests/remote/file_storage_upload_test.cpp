/*
 * Checks how CRUDFirebaseStorage uploads: which protocol it picks, which requests it sends and
 * which address it gives back. With an upload target set, requests go to a fake HTTP server, so a
 * test queues the replies in the order the requests will use them, runs the upload to its end and
 * then reads the recorded requests. With an empty target the bytes go into the embedded file
 * store, and the tests read them back by the address the upload gave. Both routes need a signed-in
 * account, which the fake auth client supplies.
 */
#include "app/remote/crud_firebase_storage.h"
#include "app/platform/app_settings.h"
#include "app/platform/backend/embedded_file_store.h"
#include "app/remote/services.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

class UploadTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    EmbeddedFileStore store{dir.path() + QStringLiteral("/store")};
    CRUDFirebaseStorage storage{store};
    FakeAuthClient auth;
    FakeHttpServer server;
    int reports = 0;

    void SetUp() override
    {
        auth.setUser(FakeAuthClient::sampleUser());
        // The scheme and the path after the bucket are there to be dropped: the addresses checked
        // below name just bucket-1.
        storage.setUploadTarget(server.url(QStringLiteral("")), QStringLiteral("gs://bucket-1/x"), &auth);
        storage.setReporter([this](QString, QString, QString, QString) { ++reports; });
    }
    // Gives a file of exactly the asked length by resizing an empty one; no content is written, so
    // uploads from it are checked by size and offset. The name comes from the size, so a second
    // call with the same size in one test truncates and reuses the same file.
    QString fileOf(qint64 size)
    {
        const QString path = dir.path() + QStringLiteral("/f%1.bin").arg(size);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(size);
        return path;
    }
    QString session() const { return server.url(QStringLiteral("/session/1")).toString(); }
    static FakeResponse startReply(const QString &sessionUrl)
    {
        return FakeResponse{200, "", "application/json", {{"x-goog-upload-url", sessionUrl.toUtf8()}}};
    }
    // Condenses the recorded requests into one line apiece: a start stands alone, the others read
    // command@offset+length, so 8 MiB sent from the beginning is upload@0+8388608. A request
    // without these headers gives @+ and its length.
    QStringList commands() const
    {
        QStringList out;
        for (const auto &r : server.requests()) {
            const QString command = QString::fromUtf8(r.headers.value("x-goog-upload-command"));
            out << (command == "start" ? command
                                       : command + u'@' + QString::fromUtf8(r.headers.value("x-goog-upload-offset")) +
                                             u'+' + QString::number(r.body.size()));
        }
        return out;
    }
};

} // namespace

TEST_F(UploadTest, SizeDecidesTheProtocolAndTheAddressCarriesTheToken)
{
    server.enqueue(FakeResponse{200, R"({"name":"a/b.bin","downloadTokens":"tok1"})"});
    const auto media = runTask(storage.uploadFile(fileOf(4194303), "application/octet-stream", "a/b.bin"));
    ASSERT_TRUE(media) << storage.lastUploadError.value_or("").toStdString();
    // The slash in a/b.bin has to become %2F, or the name would spread over two path segments. The
    // token comes from downloadTokens in the reply.
    EXPECT_EQ(*media, server.url("").toString() + "/v0/b/bucket-1/o/a%2Fb.bin?alt=media&token=tok1");
    ASSERT_EQ(server.requestCount(), 1);
    // The fake server hands over the query decoded, its parameters sorted.
    EXPECT_EQ(server.requests()[0].query, "name=a/b.bin&uploadType=media");
    EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Firebase fake-id-token");
    EXPECT_EQ(server.requests()[0].body.size(), 4194303);

    server.enqueue(startReply(session()));
    // Here the final status stands in the header and the body is empty, so the upload succeeds but
    // there is no token to append, and the address ends at alt=media.
    server.enqueue(FakeResponse{200, "", "text/plain", {{"x-goog-upload-status", "final"}}});
    const auto resumable = runTask(storage.uploadFile(fileOf(4194304), "application/octet-stream", "c.bin"));
    ASSERT_TRUE(resumable) << storage.lastUploadError.value_or("").toStdString();
    EXPECT_EQ(*resumable, server.url("").toString() + "/v0/b/bucket-1/o/c.bin?alt=media");
    EXPECT_EQ(commands().mid(1), QStringList({"start", "upload, finalize@0+4194304"}));
}

TEST_F(UploadTest, TwentyMebibytesGoInThreeChunksAndA308RangeMovesTheOffset)
{
    // A 308 after the first chunk says only 4 MiB arrived.
    server.enqueue(startReply(session()));
    // The range names the last byte held, so the next offset is 4194303 + 1 = 4194304, although
    // 8388608 bytes were sent.
    server.enqueue(FakeResponse{308, "", "text/plain", {{"range", "bytes=0-4194303"}}});
    // 4194304 + 8388608 = 12582912 bytes held. Of the 20971520 that leaves 8388608, exactly one
    // more chunk, which therefore carries the finalize.
    server.enqueue(FakeResponse{200, "", "text/plain", {{"x-goog-upload-size-received", "12582912"}}});
    server.enqueue(FakeResponse{200, R"({"name":"big"})"});
    const auto address = runTask(storage.uploadFileFromDisk(fileOf(20 * kMiB), "application/zip", "big", 600000));
    ASSERT_TRUE(address) << storage.lastUploadError.value_or("").toStdString();
    EXPECT_EQ(commands(), QStringList({"start", "upload@0+8388608", "upload@4194304+8388608",
                                       "upload, finalize@12582912+8388608"}));
}

TEST_F(UploadTest, PlainThreeChunkUploadFinalizesOnlyTheLast)
{
    server.enqueue(startReply(session()));
    // Without a range or a received size in the reply, the offset moves on by the length sent: 0,
    // 8388608, 16777216. The last chunk is the remaining 4194304 bytes.
    server.enqueue(FakeResponse{200, "", "text/plain", {}});
    server.enqueue(FakeResponse{200, "", "text/plain", {}});
    server.enqueue(FakeResponse{200, R"({"name":"big","downloadTokens":"t"})"});
    const auto address = runTask(storage.uploadFileFromDisk(fileOf(20 * kMiB), "application/zip", "big", 600000));
    ASSERT_TRUE(address);
    EXPECT_EQ(commands(), QStringList({"start", "upload@0+8388608", "upload@8388608+8388608",
                                       "upload, finalize@16777216+4194304"}));
}

TEST_F(UploadTest, RetriesRefreshesAndFailures)
{
    // Three 503s are retried; the fourth fails with the summary.
    for (int i = 0; i < 4; ++i)
        server.enqueue(i == 0 ? startReply(session()) : FakeResponse{503, "busy  \n now"});
    // With the loop's three this makes four 503 replies; the start and the four attempts give the
    // five requests counted below.
    server.enqueue(FakeResponse{503, "busy  \n now"});
    EXPECT_EQ(runTask(storage.uploadFileFromDisk(fileOf(5 * kMiB), "x", "o", 600000)), std::nullopt);
    // Runs of blanks and line breaks in the body shrink to one space in the summary.
    EXPECT_EQ(storage.lastUploadError, "Library upload failed (HTTP 503): busy now");
    EXPECT_EQ(server.requestCount(), 5);
    // The failure is left in lastUploadError for the caller; the reporter is not called.
    EXPECT_EQ(reports, 0);

    // One 401 refreshes the token and resends; a second fails.
    const int forcedBefore = auth.forcedRefreshCount();
    server.enqueue(startReply(session()));
    server.enqueue(FakeResponse{401, ""});
    server.enqueue(FakeResponse{401, ""});
    EXPECT_EQ(runTask(storage.uploadFileFromDisk(fileOf(5 * kMiB), "x", "o", 600000)), std::nullopt);
    EXPECT_EQ(auth.forcedRefreshCount(), forcedBefore + 1);
    EXPECT_EQ(storage.lastUploadError, "Library upload failed (HTTP 401).");
}

TEST_F(UploadTest, TheTokenGoesToNoForeignSessionAndNothingIsSentSignedOut)
{
    FakeHttpServer foreign;
    // The start succeeds but names a session on another server. Sending a chunk there would hand
    // over the bearer token, so such an address counts as no session at all.
    server.enqueue(startReply(foreign.url("/steal").toString()));
    EXPECT_EQ(runTask(storage.uploadFileFromDisk(fileOf(5 * kMiB), "x", "o", 600000)), std::nullopt);
    EXPECT_EQ(storage.lastUploadError, "Library upload start did not return a session URL.");
    EXPECT_EQ(foreign.requestCount(), 0);

    const int before = server.requestCount();
    auth.setUser(std::nullopt);
    EXPECT_EQ(runTask(storage.uploadBytes("abc", "text/plain", "o")), std::nullopt);
    EXPECT_EQ(storage.lastUploadError, "Not signed in; cannot upload to Storage.");
    EXPECT_EQ(server.requestCount(), before);
}

TEST(UploadHelpersTest, SummariesRangesAndBuckets)
{
    EXPECT_EQ(CRUDFirebaseStorage::summarizeHttpFailure("", "Upload", 500), "Upload failed (HTTP 500).");
    const QString long500 = CRUDFirebaseStorage::summarizeHttpFailure(QByteArray(500, 'e'), "Upload", 500);
    // 500 characters are cut to 180 and an ellipsis.
    EXPECT_EQ(long500, "Upload failed (HTTP 500): " + QString(180, u'e') + QChar(0x2026));
    EXPECT_EQ(CRUDFirebaseStorage::nextOffsetFromRangeHeader("bytes=0-4194303"), 4194304);
    EXPECT_EQ(CRUDFirebaseStorage::nextOffsetFromRangeHeader("nonsense"), std::nullopt);
    EXPECT_EQ(CRUDFirebaseStorage::normalizeStorageBucket(" gs://b.appspot.com/path "), "b.appspot.com");
    EXPECT_FALSE(CRUDFirebaseStorage::shouldStreamUploadFromDisk(4194303));
    EXPECT_TRUE(CRUDFirebaseStorage::shouldStreamUploadFromDisk(4194304));
}

TEST_F(UploadTest, WithoutAnEndpointTheLocalStoreTakesUploadsAndOnlyItsAddressesAreRead)
{
    CRUDFirebaseStorage local{store};
    local.setUploadTarget(QUrl(), QStringLiteral("bucket-1"), &auth);
    const auto small = runTask(local.uploadBytes("hello", "text/plain", "Support/t1/a.txt"));
    ASSERT_TRUE(small) << local.lastUploadError.value_or("").toStdString();
    EXPECT_TRUE(small->startsWith("file:///"));
    EXPECT_EQ(local.readUploadedObject(*small), QByteArray("hello"));
    const auto big = runTask(local.uploadFile(fileOf(4194304), "application/zip", "Releases/big.zip"));
    ASSERT_TRUE(big);
    EXPECT_EQ(local.readUploadedObject(*big)->size(), 4194304);
    EXPECT_EQ(server.requestCount(), 0);

    // Any other file on the disk, even one beside the store, stays unread.
    EXPECT_EQ(local.readUploadedObject(QUrl::fromLocalFile(fileOf(10)).toString()), std::nullopt);
    EXPECT_EQ(local.readUploadedObject("file:///etc/passwd"), std::nullopt);
    EXPECT_EQ(local.readUploadedObject("https://example.invalid/x"), std::nullopt);
    EXPECT_EQ(runTask(local.uploadBytes("x", "text/plain", "../outside")), std::nullopt);

    auth.setUser(std::nullopt);
    EXPECT_EQ(runTask(local.uploadBytes("hello", "text/plain", "b.txt")), std::nullopt);
    EXPECT_EQ(local.lastUploadError, "Not signed in; cannot upload to Storage.");
}

TEST(LocalUploadDownloadTest, TheFacadeDownloadsTheLocalStoresAddresses)
{
    AppSettings::setOverride(QStringLiteral("reachabilityProbeHost"), QStringLiteral("localhost"));
    // The shared client is swapped for the upload alone and put back before the first ASSERT,
    // which leaves the test at once on failure and would otherwise leave the fake installed for
    // later tests.
    auto previous = AuthClient::shared();
    auto fake = std::make_shared<FakeAuthClient>();
    fake->setUser(FakeAuthClient::sampleUser());
    AuthClient::install(fake);
    const auto address = runTask(CRUDFirebaseStorage::instance().uploadBytes("bytes!", "text/plain", "Chats/x.txt"));
    AuthClient::install(previous);
    ASSERT_TRUE(address) << CRUDFirebaseStorage::instance().lastUploadError.value_or("").toStdString();
    const auto response = runTask(Services::instance().downloadFile(*address));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, QByteArray("bytes!"));
    // A file address outside the store gives nothing, although the facade has just served one that
    // points into it.
    EXPECT_EQ(runTask(Services::instance().downloadFile("file:///etc/hostname")), std::nullopt);
    AppSettings::clearOverrides();
}
