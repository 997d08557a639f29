#include "app/core/app_container.h"
#include "app/platform/app_process_exit_helper.h"
#include "app/platform/get_storage_helper.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// A signal ends the process without going back to the event loop: what the
// local store holds on disk at that instant is all the next start sees.
TEST(AppProcessExitSavesTest, ValueWrittenRightBeforeTheSignalIsOnDiskAtExit)
{
    QTemporaryDir dir;
    auto &storage = GetStorageHelper::instance();
    runTask(storage.initAt(dir.path()));
    ASSERT_TRUE(storage.isReady());

    appContainer().resetForTest();
    AppProcessExitHelper::resetForTest();
    QJsonObject onDiskAtExit;
    int exits = 0;
    AppProcessExitHelper::setExitActionForTest([&](int) {
        ++exits;
        QFile file(storage.getStorage().filePath());
        if (file.open(QIODevice::ReadOnly))
            onDiskAtExit = QJsonDocument::fromJson(file.readAll()).object();
    });
    // A hand-over with nothing to hand over ends at once.
    AppProcessExitHelper::setHandOverForTest([]() -> QCoro::Task<void> { co_return; });
    AppProcessExitHelper::install();

    storage.setByKey(QStringLiteral("last_project_id"), QStringLiteral("p1"));
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return exits > 0; }));

    EXPECT_EQ(exits, 1);
    EXPECT_EQ(onDiskAtExit.value(QStringLiteral("last_project_id")).toString(), QStringLiteral("p1"));
    AppProcessExitHelper::resetForTest();
    appContainer().resetForTest();
}

} // namespace
