#include "app/core/file_jobs.h"

#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A deep tree like a package folder: nested folders with a file each, and a
// link at the bottom that leads out.
QString makeDeepTree(const QString &base, int depth, const QString &outside)
{
    QString folder = base + QStringLiteral("/node_modules");
    QString deepest = folder;
    for (int level = 0; level < depth; ++level)
        deepest += QStringLiteral("/d%1").arg(level);
    EXPECT_TRUE(QDir().mkpath(deepest));
    QString walk = folder;
    for (int level = 0; level < depth; ++level) {
        walk += QStringLiteral("/d%1").arg(level);
        QFile file(walk + QStringLiteral("/index.js"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("module.exports = 1;\n");
    }
    EXPECT_TRUE(QFile::link(outside, deepest + QStringLiteral("/escape")));
    return folder;
}

class FileJobsTest : public ::testing::Test {
protected:
    void TearDown() override { FileJobs::setTreeRemover({}); }
};

} // namespace

TEST_F(FileJobsTest, TheUiThreadKeepsTurningWhileADeepTreeIsRemoved)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    QFile kept(outside.filePath(QStringLiteral("kept.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    const QString tree = makeDeepTree(dir.path(), 60, outside.path());

    // The remover holds until the UI thread has turned a few times: run on
    // the UI thread it would wait out its limit and fail.
    QSemaphore turnedEnough;
    std::atomic<QThread *> removerThread{nullptr};
    FileJobs::setTreeRemover([&](const QString &path) {
        removerThread = QThread::currentThread();
        if (!turnedEnough.tryAcquire(1, 5000))
            return false;
        return QDir(path).removeRecursively();
    });
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++turns == 5)
            turnedEnough.release();
    });
    ticker.start();
    auto removal = test::observe(FileJobs::removeTree(tree));
    ASSERT_TRUE(test::pumpUntil([&] { return removal->done; }, 10000));
    ticker.stop();

    ASSERT_FALSE(removal->error);
    EXPECT_TRUE(*removal->value);
    EXPECT_GE(turns, 5);
    EXPECT_NE(removerThread.load(), QCoreApplication::instance()->thread());
    EXPECT_FALSE(QFileInfo::exists(tree));
    // The link went as a link: what it led to is still there.
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("kept.txt"))));
}

TEST_F(FileJobsTest, RemovalAndJobsReportTheirOutcome)
{
    QTemporaryDir dir;
    // Nothing there counts as removed.
    EXPECT_TRUE(test::runTask(FileJobs::removeTree(dir.filePath(QStringLiteral("none")))));

    QDir().mkpath(dir.filePath(QStringLiteral("build/out")));
    FileJobs::setTreeRemover([](const QString &) { return false; });
    EXPECT_FALSE(test::runTask(FileJobs::removeTree(dir.filePath(QStringLiteral("build")))));
    FileJobs::setTreeRemover({});
    EXPECT_TRUE(test::runTask(FileJobs::removeTree(dir.filePath(QStringLiteral("build")))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("build"))));

    QThread *const ui = QThread::currentThread();
    EXPECT_EQ(test::runTask(FileJobs::run([ui] { return QThread::currentThread() != ui; })), true);
    // What a job throws reaches the awaiting caller.
    EXPECT_THROW(test::runTask(FileJobs::run([]() -> int { throw std::runtime_error("disk gone"); })),
                 std::runtime_error);
}
