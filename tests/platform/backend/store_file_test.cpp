/*
 * Checks how a file-backed store opens, keeps and refuses database files, and when the
 * application-wide store becomes available. The file tests prepare bytes on disk, open the path
 * through the store, then compare documents and leftover files. A damaged file is moved aside and
 * replaced by an empty database, while an unusable one makes the open fail. The last test works on
 * process-wide state, so it resets that before, between and after its two setups.
 */
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/store_error.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// A file that cannot be opened reads as empty, so comparing a missing copy with non-empty expected
// bytes fails the test.
QByteArray fileTestRead(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void fileTestWrite(const QString &path, const QByteArray &bytes, qint64 offset = 0)
{
    QFile f(path);
    // ReadWrite creates a missing file and does not truncate an existing one, so bytes outside the
    // written range survive. A failed assertion returns from this helper only; the caller carries
    // on.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(offset);
    f.write(bytes);
}

// Commits all documents as one batch. The store handle goes out of scope on return, before a
// caller alters the file directly.
void fileTestFill(const QString &path, int documents)
{
    auto store = EmbeddedDocumentStore::openFile(path);
    WriteBatch batch;
    for (int i = 0; i < documents; ++i)
        batch.set(QStringLiteral("Items/i%1").arg(i), {{"n", i}, {"text", QString(200, QLatin1Char('t'))}});
    runTask(store->commit(std::move(batch)));
}

std::optional<StoreCode> fileTestOpenFailure(const QString &path)
{
    return storeCodeThrownBy([&] { EmbeddedDocumentStore::openFile(path); });
}

} // namespace

TEST(StoreFileTest, DocumentsSurviveReopening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nested/documents.sqlite3");
    {
        // The nested folder does not exist yet, so the open has to create it. The inner scope
        // drops this handle before the file is opened again.
        auto store = EmbeddedDocumentStore::openFile(path);
        runTask(store->set("Items/a", {{"when", QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(7))}}));
    }
    auto reopened = EmbeddedDocumentStore::openFile(path);
    EXPECT_FALSE(reopened->recovery());
    const DocumentSnapshot doc = runTask(reopened->get("Items/a"));
    ASSERT_TRUE(doc.exists);
    // Seven microseconds would come back as 0 if timestamps were cut to milliseconds.
    EXPECT_EQ(doc.data["when"].value<Timestamp>().microsecondsSinceEpoch(), 7);
}

TEST(StoreFileTest, DamagedFileIsMovedAsideAndReportedNotEmptied)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> damage;
    };
    const std::vector<Case> cases = {
        {"not a database at all", [](const QString &path) { fileTestWrite(path, "this is a text file, not a database"); }},
        {"damaged pages", [](const QString &path) {
             fileTestFill(path, 60);
             // Overwrites bytes 4096 to 12287. The SQLite header at the start stays intact, so
             // unlike the text file this one still begins like a database.
             fileTestWrite(path, QByteArray(8192, char(0x55)), 4096);
         }},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("documents.sqlite3");
        c.damage(path);
        fileTestWrite(path + "-wal", "left-over log"); // moves along with the file
        const QByteArray damaged = fileTestRead(path);

        LogCapture logs;
        auto store = EmbeddedDocumentStore::openFile(path);
        ASSERT_TRUE(store->recovery()) << c.name;
        const StoreRecovery recovery = *store->recovery();
        EXPECT_EQ(recovery.damagedFile, path) << c.name;
        EXPECT_FALSE(recovery.reason.isEmpty()) << c.name;
        EXPECT_EQ(fileTestRead(recovery.movedTo), damaged) << c.name;
        EXPECT_EQ(fileTestRead(recovery.movedTo + "-wal"), QByteArray("left-over log")) << c.name;
        EXPECT_TRUE(logs.contains(QStringLiteral("is damaged"))) << c.name;
        EXPECT_TRUE(logs.contains(recovery.movedTo)) << c.name;

        // The store goes on with an empty database in the original place.
        EXPECT_EQ(runTask(store->get(Query("Items"))).size(), 0) << c.name;
        runTask(store->set("Items/new", {{"ok", true}}));
        EXPECT_TRUE(runTask(store->get("Items/new")).exists) << c.name;
    }
}

TEST(StoreFileTest, FilesItCannotUseAreLeftUntouched)
{
    QTemporaryDir dir;
    const QString newer = dir.filePath("newer.sqlite3");
    fileTestFill(newer, 1);
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(newer.toUtf8().constData(), &db), SQLITE_OK);
        // SQLite keeps user_version in the file for the application's own use, so the database
        // itself stays valid and the refusal has to come from the store's check.
        sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    EXPECT_EQ(fileTestOpenFailure(newer), StoreCode::FailedPrecondition);

    const QString folder = dir.filePath("a-folder");
    QDir().mkpath(folder);
    const std::optional<StoreCode> folderFailure = fileTestOpenFailure(folder);
    // An empty optional also differs from DataLoss, so the next check means something only once a
    // failure is known.
    EXPECT_TRUE(folderFailure);
    EXPECT_NE(folderFailure, StoreCode::DataLoss);

    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    for (const QString &name : left)
        EXPECT_FALSE(name.contains("damaged")) << name.toStdString();
}

TEST(BackendAppTest, StoreExistsOnlyOnceTheAppIsInitialised)
{
    BackendApp::reset();
    EXPECT_FALSE(BackendApp::isInitialized());
    EXPECT_EQ(storeCodeThrownBy([] { BackendApp::documentStore(); }), StoreCode::FailedPrecondition);

    QTemporaryDir dir;
    BackendApp::initialize(BackendOptions{dir.filePath("app.sqlite3"), false});
    EXPECT_TRUE(BackendApp::isInitialized());
    // Only the back end's own handle writes where no client rule reaches.
    runTask(BackendApp::backEndStore()->set("Items/a", {{"v", 1}}));
    EXPECT_TRUE(QFile::exists(dir.filePath("app.sqlite3")));
    EXPECT_EQ(storeCodeThrownBy([] { BackendApp::initialize(BackendOptions{QString(), true}); }),
              StoreCode::AlreadyExists);

    BackendApp::reset();
    BackendApp::installDocumentStore(EmbeddedDocumentStore::openInMemory());
    EXPECT_TRUE(BackendApp::isInitialized());
    // Items/a was written to the file-backed store, so finding it here would mean the old store
    // had survived the reset.
    EXPECT_FALSE(runTask(BackendApp::documentStore()->get("Items/a")).exists);
    BackendApp::reset();
}
