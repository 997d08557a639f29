#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/platform/backend/embedded_file_store.h"
#include "app/remote/crud_firebase_storage.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

struct Report {
    QString code;
    QString context;
    QString error;
};

class FileStorageTest : public ::testing::Test {
protected:
    FakeClock clock;
    QTemporaryDir dir;
    EmbeddedFileStore store{dir.path() + QStringLiteral("/store")};
    CRUDFirebaseStorage storage{store};
    std::vector<Report> reports;
    QStringList calls;
    // Per object name: how long the store takes, or what it throws.
    QHash<QString, qint64> delays;
    QHash<QString, std::function<void()>> failures;

    void SetUp() override
    {
        storage.setReporter([this](QString code, QString context, QString error, QString) {
            reports.push_back({code, context, error});
        });
        store.setFaultHook([this](QString operation, QString path) -> QCoro::Task<void> {
            calls << operation + u' ' + path;
            if (delays.contains(path))
                co_await Clock::delay(delays.value(path));
            if (failures.contains(path))
                failures.value(path)();
        });
    }
    void put(const QString &path, const QByteArray &data)
    {
        runTask(store.putData(path, data));
        calls.clear();
    }
};

} // namespace

TEST_F(FileStorageTest, ConcurrentDownloadsOfOneObjectShareOneStoreCall)
{
    put("Attachments/a.png", "png-bytes");
    delays.insert("Attachments/a.png", 1000);
    auto first = observe(storage.downloadBytes("Attachments/a.png"));
    auto second = observe(storage.downloadBytes("Attachments/a.png"));
    clock.advance(1000);
    ASSERT_TRUE(pumpUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(calls, QStringList({"getData Attachments/a.png"}));
    EXPECT_EQ(first->value->value(), QByteArray("png-bytes"));
    EXPECT_EQ(second->value->value(), QByteArray("png-bytes"));
}

TEST_F(FileStorageTest, ACallerTimingOutGetsNoneAndALaterCallerJoinsTheRunningDownload)
{
    put("big.bin", "late bytes");
    delays.insert("big.bin", 200000);
    LogCapture logs;
    auto first = observe(storage.downloadBytes("big.bin"));
    clock.advance(120000);
    ASSERT_TRUE(pumpUntil([&] { return first->done; }));
    EXPECT_EQ(first->value, std::optional<std::optional<QByteArray>>(std::optional<QByteArray>()));
    EXPECT_TRUE(logs.contains(
        "CRUDFirebaseStorage.downloadBytes(big.bin): timeout (native fetch may still finish; retries will coalesce)"));

    auto later = observe(storage.downloadBytes("big.bin"));
    clock.advance(80000);
    ASSERT_TRUE(pumpUntil([&] { return later->done; }));
    EXPECT_EQ(later->value->value(), QByteArray("late bytes"));
    EXPECT_EQ(calls, QStringList({"getData big.bin"}));

    // Once it finished, a new call starts a new download.
    delays.clear();
    EXPECT_EQ(runTask(storage.downloadBytes("big.bin")), QByteArray("late bytes"));
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(FileStorageTest, DownloadToFileWritesTheObjectAndAnEmptyOneGivesFalse)
{
    put("Docs/readme.txt", "hello");
    put("Docs/empty.txt", "");
    const QString target = dir.path() + QStringLiteral("/out/deep/readme.txt");
    EXPECT_TRUE(runTask(storage.downloadToFile(target, "Docs/readme.txt")));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("hello"));
    EXPECT_FALSE(runTask(storage.downloadToFile(dir.path() + QStringLiteral("/out/empty.txt"), "Docs/empty.txt")));
    EXPECT_FALSE(runTask(storage.downloadToFile(dir.path() + QStringLiteral("/out/none.txt"), "Docs/missing")));
}

TEST_F(FileStorageTest, FailuresAreReportedByPathAndNeverBlockTheQueue)
{
    put("Skills/s1/body.md", "skill");
    put("Projects/p1/file.txt", "file");
    failures.insert("Skills/s1/body.md", [] { throw std::runtime_error("server answered 500"); });
    failures.insert("Projects/p1/file.txt", [] { throw std::runtime_error("server answered 500"); });
    LogCapture logs;

    // The failing calls go first; the one queued behind them still runs.
    auto skill = observe(storage.downloadBytes("Skills/s1/body.md"));
    auto project = observe(storage.downloadBytes("Projects/p1/file.txt"));
    put("ok.txt", "fine");
    auto fine = observe(storage.downloadBytes("ok.txt"));
    ASSERT_TRUE(pumpUntil([&] { return skill->done && project->done && fine->done; }));
    EXPECT_EQ(*skill->value, std::nullopt);
    EXPECT_EQ(*project->value, std::nullopt);
    EXPECT_EQ(fine->value->value(), QByteArray("fine"));

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, "44994");
    EXPECT_EQ(reports[0].context, "CRUDFirebaseStorage.downloadBytes(Projects/p1/file.txt)");
    EXPECT_TRUE(logs.contains("CRUDFirebaseStorage.downloadBytes(Skills/s1/body.md): "));
}

TEST_F(FileStorageTest, DeletesIgnoreMissingObjectsAndWalkWholeFolders)
{
    runTask(storage.deleteFile("nothing/here"));
    EXPECT_TRUE(reports.empty());

    // An object and a folder of one name live side by side.
    for (const char *name : {"Projects/p1", "Projects/p1/a", "Projects/p1/b/c", "Projects/p1/b/d/e", "Projects/p2/x"})
        put(name, "data");
    runTask(storage.deletePrefix("Projects/p1"));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(runTask(storage.downloadBytes("Projects/p1/b/d/e")), std::nullopt);
    // The object named like the folder is not under it.
    EXPECT_EQ(runTask(storage.downloadBytes("Projects/p1")), QByteArray("data"));
    EXPECT_EQ(runTask(storage.downloadBytes("Projects/p2/x")), QByteArray("data"));
    // Not-found is quiet.
    EXPECT_TRUE(reports.empty());

    failures.insert("Projects/p2/x", [] { throw FileStoreError("permission-denied", "no access"); });
    runTask(storage.deleteFile("Projects/p2/x"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].context, "CRUDFirebaseStorage.deleteFile");
}

TEST_F(FileStorageTest, BadObjectNamesAreRefusedAndNothingOutsideIsTouched)
{
    QFile outside(dir.path() + QStringLiteral("/secret"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("keep");
    outside.close();
    for (const char *name : {"", "/etc/passwd", "..", "../secret", "a/../../secret", "a//b", ".", "a/./b",
                             "a/object~data"}) {
        EXPECT_THROW(runTask(store.putData(QString::fromUtf8(name), "x")), FileStoreError) << name;
        EXPECT_EQ(runTask(storage.downloadBytes(QString::fromUtf8(name))), std::nullopt) << name;
        runTask(storage.deleteFile(QString::fromUtf8(name)));
    }
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/secret")));
    EXPECT_FALSE(store.objectFile("../secret"));
}

TEST_F(FileStorageTest, OversizeObjectsFailWithTheMaximumSizeText)
{
    put("x", "12345");
    try {
        runTask(store.getData("x", 4));
        FAIL() << "no failure";
    } catch (const FileStoreError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("maximum size of data"));
        EXPECT_FALSE(CRUDFirebaseStorage::shouldReportStorageFailure(std::current_exception(), "x"));
    }
}

TEST(FileStorageRulesTest, WhichFailuresAreTransientAndWhichAreReported)
{
    auto err = [](auto e) { return std::make_exception_ptr(e); };
    struct Case {
        const char *name;
        std::exception_ptr error;
        QString path;
        bool transient;
        bool report;
    } cases[] = {
        {"timeout", err(OrvaneError(OrvaneError::Kind::Timeout, "slow")), "a", true, false},
        {"socket", err(OrvaneError(OrvaneError::Kind::Socket, "down")), "a", true, false},
        {"connection reset", err(std::runtime_error("Connection reset by peer")), "a", true, false},
        {"http exception", err(std::runtime_error("HttpException: 404")), "a", false, false},
        {"not found", err(FileStoreError("object-not-found", "gone")), "a", false, false},
        {"canceled", err(FileStoreError("canceled", "x")), "a", false, false},
        {"cancelled", err(FileStoreError("cancelled", "x")), "a", false, false},
        {"retry limit", err(FileStoreError("retry-limit-exceeded", "x")), "a", false, false},
        {"store 503", err(FileStoreError("unknown", "HTTP 503")), "a", false, false},
        {"store other", err(FileStoreError("unauthorized", "no")), "a", false, true},
        {"skills 500", err(std::runtime_error("got 500")), "Skills/x", false, false},
        {"skills backslash 500", err(std::runtime_error("got 500")), "Skills\\x", false, false},
        {"skills other", err(std::runtime_error("got 404")), "Skills", false, true},
        {"elsewhere 500", err(std::runtime_error("got 500")), "SkillsX/y", false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CRUDFirebaseStorage::isTransientNetworkError(c.error), c.transient) << c.name;
        EXPECT_EQ(CRUDFirebaseStorage::shouldReportStorageFailure(c.error, c.path), c.report) << c.name;
    }
}
