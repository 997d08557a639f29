/*
 * Tests HostedFileStore directly and through CRUDFirebaseStorage, in two settings. The first
 * fixture works against the Storage peer with a token from the authentication emulator, so objects
 * are really stored, listed, read and deleted. The second queues replies on a fake server, for a
 * body cut short, a body that does not end, and chosen status codes. The store throws when a call
 * fails, while the wrapper turns a failed read into an empty result or false and reports a refusal
 * but not a missing object. In the first fixture store and wrapper share one auth client, so
 * signing it out affects both.
 */
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/platform/backend/hosted/hosted_file_store.h"
#include "app/remote/crud_firebase_storage.h"
#include "tests/fixtures/auth_emulator.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/storage_peer.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::runTask;

// Passed to runTask for the calls to the peer; the calls against the fake server leave that
// argument at its default.
constexpr int kPeerMs = 120000;
constexpr qint64 kMiB = 1024 * 1024;
const QString kBucket = QStringLiteral("demo-orvane.appspot.com");

struct Report {
    QString code;
    QString context;
};

// The wrapper over the hosted file store at the Storage peer, signed in as
// an account the authentication emulator knows. Each test works under a
// project folder of its own.
class HostedFileStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer = &test::StoragePeer::shared();
        auth->setUser(test::FakeAuthClient::sampleUser());
        auth->setToken(test::AuthEmulator::shared().newAccountIdToken());
        storage.setUploadTarget(peer->endpoint(), QStringLiteral("gs://") + kBucket, auth.get());
        storage.setReporter([this](QString code, QString context, QString, QString) {
            reports.push_back({code, context});
        });
    }

    // Returns the object's path rather than its address, since the later reads go by path. A
    // failed upload is recorded with EXPECT because ASSERT can't be used in a function that
    // returns a value.
    QString put(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder + u'/' + name;
        const auto address = runTask(storage.uploadBytes(bytes, QStringLiteral("application/octet-stream"), path), kPeerMs);
        EXPECT_TRUE(address) << storage.lastUploadError.value_or(QString()).toStdString();
        return path;
    }
    // Random content makes a lost, repeated or misplaced chunk show up when the bytes are
    // compared; a file of zeros would hide a swap.
    QString fileOf(qint64 size)
    {
        const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(size));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block(int(kMiB), Qt::Uninitialized);
        for (qint64 at = 0; at < size; at += block.size()) {
            // Fills four bytes at a time; this stays inside the block because 1048576 is a
            // multiple of four.
            for (qsizetype i = 0; i < block.size(); i += 4)
                *reinterpret_cast<quint32 *>(block.data() + i) = QRandomGenerator::global()->generate();
            // The last block is cut to what is left: for 4194303 bytes the fourth write takes
            // 4194303 - 3145728 = 1048575.
            file.write(block.constData(), qMin<qint64>(block.size(), size - at));
        }
        return path;
    }
    // The object as anyone holding its address reads it: no bearer.
    static HttpResponse fetchWithoutBearer(const QString &address)
    {
        HttpRequest request;
        request.url = QUrl(address);
        return runTask(HttpClient::send(std::move(request)), kPeerMs);
    }

    test::StoragePeer *peer = nullptr;
    QTemporaryDir dir;
    // The peer is shared between the tests, so a random folder keeps listings and prefix deletes
    // to this test's objects.
    QString folder = QStringLiteral("Projects/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    // Takes the endpoint from shared() because peer is not set until SetUp, which runs after the
    // members are built. auth is passed in here and so has to be declared above.
    HostedFileStore store{test::StoragePeer::shared().endpoint(), kBucket, auth};
    CRUDFirebaseStorage storage{store};
    std::vector<Report> reports;
};

TEST_F(HostedFileStorageTest, ObjectsDownloadIntoMemoryAndIntoAFileAndAnObjectAboveTheLimitGivesNone)
{
    // The name holds a slash, a blank and a plus sign; reading the object back by the same name
    // shows that they survive the trip.
    const QString path = put(QStringLiteral("notes/a b+c.txt"), "hello, store");

    EXPECT_EQ(runTask(storage.downloadBytes(path), kPeerMs), QByteArray("hello, store"));
    // Neither folder exists yet; the download has to create both.
    const QString local = dir.filePath(QStringLiteral("deep/er/a.txt"));
    EXPECT_TRUE(runTask(storage.downloadToFile(local, path), kPeerMs));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("hello, store"));
    // Only the file itself is left in its folder.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("deep/er"))).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});

    // The object has 12 bytes and the limit is 5. Returning at all is the failure here, so
    // ADD_FAILURE stands right after the call and the expected path is the catch.
    try {
        (void)runTask(store.getData(path, 5), kPeerMs);
        ADD_FAILURE() << "an object above the limit is refused";
    } catch (const FileStoreError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String("maximum size of data")));
    }

    // A missing object is none, quietly.
    EXPECT_EQ(runTask(storage.downloadBytes(folder + QStringLiteral("/missing")), kPeerMs), std::nullopt);
    EXPECT_TRUE(reports.empty());
}

TEST_F(HostedFileStorageTest, DeletingAMissingObjectSaysNothingAndAPrefixGoesWithItsSubFolders)
{
    for (const char *name : {"a.txt", "b.txt", "sub/c.txt", "sub/deeper/d.txt"})
        put(QLatin1String(name), name);
    // A second folder beside the first under Projects/, to show that the prefix delete stops at
    // the folder it was given.
    const QString neighbour = QStringLiteral("Projects/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto kept = runTask(storage.uploadBytes("stay", "text/plain", neighbour + QStringLiteral("/x.txt")), kPeerMs);
    ASSERT_TRUE(kept);

    runTask(storage.deleteFile(folder + QStringLiteral("/never-there")), kPeerMs);
    EXPECT_TRUE(reports.empty());

    runTask(storage.deletePrefix(folder), kPeerMs);
    EXPECT_TRUE(reports.empty());
    // A listing covers one level, so an object left in sub/deeper would show up as the prefix sub/
    // and not as an item; both lists have to be empty.
    const FileStoreListing left = runTask(store.list(folder, 1000, std::nullopt), kPeerMs);
    EXPECT_TRUE(left.items.isEmpty()) << left.items.join(u',').toStdString();
    EXPECT_TRUE(left.prefixes.isEmpty()) << left.prefixes.join(u',').toStdString();
    EXPECT_EQ(runTask(storage.downloadBytes(neighbour + QStringLiteral("/x.txt")), kPeerMs), QByteArray("stay"));
}

TEST_F(HostedFileStorageTest, AListingNamesItemsAndSubFoldersWithTheirSlash)
{
    put(QStringLiteral("a.txt"), "a");
    put(QStringLiteral("sub/c.txt"), "c");
    const FileStoreListing listing = runTask(store.list(folder + u'/', 10, std::nullopt), kPeerMs);
    EXPECT_EQ(listing.items, QStringList{folder + QStringLiteral("/a.txt")});
    EXPECT_EQ(listing.prefixes, QStringList{folder + QStringLiteral("/sub/")});
    EXPECT_EQ(listing.nextPageToken, std::nullopt);
}

TEST_F(HostedFileStorageTest, AReadRefusedToASignedOutCallerIsReported)
{
    const QString path = put(QStringLiteral("private.txt"), "secret");
    auth->setUser(std::nullopt);

    EXPECT_EQ(runTask(storage.downloadBytes(path), kPeerMs), std::nullopt);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, QStringLiteral("44994"));
    EXPECT_EQ(reports[0].context, QStringLiteral("CRUDFirebaseStorage.downloadBytes(") + path + u')');
    // The wrapper gave an empty result and a report; the store itself throws, and its code tells a
    // refusal from a missing object.
    try {
        (void)runTask(store.getData(path, 100), kPeerMs);
        ADD_FAILURE() << "the read is refused";
    } catch (const FileStoreError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("unauthorized"));
    }
}

TEST_F(HostedFileStorageTest, UploadsGoByMediaOrResumablyAndTheirAddressesReadWithoutABearer)
{
    // Below the threshold one request carries the bytes; from it on the
    // resumable protocol does, 20 MiB in three chunks (8, 8 and 4 MiB).
    for (const qint64 size : {qint64(4194303), qint64(4194304), 20 * kMiB}) {
        SCOPED_TRACE(size);
        const QString source = fileOf(size);
        const auto address = runTask(storage.uploadFile(source, QStringLiteral("application/octet-stream"),
                                                        folder + QStringLiteral("/up-%1.bin").arg(size)),
                                     kPeerMs);
        ASSERT_TRUE(address) << storage.lastUploadError.value_or(QString()).toStdString();
        // This token is what lets the plain request below read the object.
        EXPECT_TRUE(address->contains(QLatin1String("&token=")));
        const HttpResponse fetched = fetchWithoutBearer(*address);
        ASSERT_EQ(fetched.status, 200);
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(fetched.body == file.readAll()) << "the bytes read back differ";
    }
    EXPECT_TRUE(reports.empty());
}

// Replies no peer gives on demand: a loopback fake in the service's place.
class HostedFileStoreReplyTest : public ::testing::Test {
protected:
    void SetUp() override { auth->setUser(test::FakeAuthClient::sampleUser()); }

    test::FakeHttpServer server;
    QTemporaryDir dir;
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    HostedFileStore store{server.url(QString()), QStringLiteral("bucket-1"), auth};
};

TEST_F(HostedFileStoreReplyTest, ABodyCutShortLeavesTheTargetAsItWasAndNoFileBesideIt)
{
    const QString target = dir.filePath(QStringLiteral("picture.png"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
    }
    test::FakeResponse cut{200, QByteArray(1000, 'x'), "image/png"};
    // 5000 bytes are announced and 1000 sent under a status of 200, so the missing length is the
    // one sign of failure.
    cut.announcedLength = 5000;
    server.enqueue(cut);
    EXPECT_THROW(runTask(store.writeToFile(QStringLiteral("Chats/p.png"), target)), OrvaneError);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old bytes"));
    // A partial download kept under another name would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("picture.png")});

    // Through the wrapper: false, and a new target is never made.
    CRUDFirebaseStorage storage{store};
    storage.setReporter([](QString, QString, QString, QString) {});
    server.enqueue(cut);
    EXPECT_FALSE(runTask(storage.downloadToFile(dir.filePath(QStringLiteral("new.png")), QStringLiteral("Chats/p.png"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.png"))));
    // Two downloads, two requests: a body cut short is not asked for again.
    ASSERT_EQ(server.requestCount(), 2);
    // The fake hands the path over decoded (the peer's tests show the name
    // travels as one segment).
    EXPECT_EQ(server.requests()[0].path, QStringLiteral("/v0/b/bucket-1/o/Chats/p.png"));
    EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Firebase fake-id-token");
}

TEST_F(HostedFileStoreReplyTest, AnObjectAboveTheLimitStopsTheReadWithoutWaitingForTheRest)
{
    // The body never ends: only a read that stops at the limit returns.
    test::FakeResponse endless{200, QByteArray(4096, 'x'), "application/octet-stream"};
    // A chunked body announces no length, so the limit can't be checked up front and has to apply
    // while the bytes arrive; 4096 come in against a limit of 1000.
    endless.chunked = true;
    endless.stallAfterBody = true;
    server.enqueue(endless);
    try {
        (void)runTask(store.getData(QStringLiteral("big.bin"), 1000));
        ADD_FAILURE() << "the object is above the limit";
    } catch (const FileStoreError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The object is larger than the maximum size of data allowed (1000 bytes)."));
    }
    server.release();
}

TEST_F(HostedFileStoreReplyTest, StatusesBecomeCodesAndA401RenewsTheTokenOnce)
{
    struct Case {
        int status;
        const char *code;
    };
    for (const Case c : {Case{401, "unauthenticated"}, Case{402, "quota-exceeded"}, Case{403, "unauthorized"},
                         Case{404, "object-not-found"}, Case{500, "unknown"}, Case{503, "unknown"}}) {
        SCOPED_TRACE(c.status);
        // A 401 is asked again once with a renewed token.
        if (c.status == 401)
            server.enqueue(test::FakeResponse{401, "{}"});
        server.enqueue(test::FakeResponse{c.status, "{}"});
        // The client counts across the whole loop, so the difference is compared and not the
        // total.
        const int renewalsBefore = auth->forcedRefreshCount();
        try {
            runTask(store.deleteObject(QStringLiteral("a/b")));
            ADD_FAILURE() << "the status fails the call";
        } catch (const FileStoreError &error) {
            EXPECT_EQ(error.code(), QLatin1String(c.code));
            // 500 and 503 share the code unknown, so the message has to name the status.
            if (error.code() == QLatin1String("unknown")) {
                EXPECT_TRUE(error.message().contains(QString::number(c.status)));
            }
        }
        EXPECT_EQ(auth->forcedRefreshCount() - renewalsBefore, c.status == 401 ? 1 : 0);
    }

    server.enqueue(test::FakeResponse{401, "{}"});
    // A reply without items or prefixes is an empty listing, not an error.
    server.enqueue(test::FakeResponse{200, R"({"kind":"storage#objects"})"});
    const FileStoreListing empty = runTask(store.list(QStringLiteral("Projects/p"), 5, QStringLiteral("t 1")));
    EXPECT_TRUE(empty.items.isEmpty());
    EXPECT_TRUE(empty.prefixes.isEmpty());
    // The folder was given without its slash and the store adds it: Projects/p becomes
    // Projects/p/, which keeps out a neighbour such as Projects/p2. The delimiter limits the
    // listing to one level.
    EXPECT_EQ(server.requests().last().query, QStringLiteral("delimiter=/&maxResults=5&pageToken=t 1&prefix=Projects/p/"));
}

} // namespace
} // namespace orvane
