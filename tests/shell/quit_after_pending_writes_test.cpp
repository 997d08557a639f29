#include "app/shell/quit_after_pending_writes.h"

#include "app/platform/get_storage_helper.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Each run is one start of the program: a fresh helper bound to the same
// folder, the quit path the entry installs, and a real run of the event loop.
class QuitAfterPendingWritesTest : public ::testing::Test {
protected:
    static constexpr int kNeverQuit = 99;

    std::unique_ptr<GetStorageHelper> start()
    {
        auto helper = std::make_unique<GetStorageHelper>();
        runTask(helper->initAt(m_dir.path()));
        EXPECT_TRUE(helper->isReady());
        return helper;
    }

    // Runs the event loop with the quit path installed; `beforeQuit` runs on
    // the first turn and must make the program quit.
    int runUntilQuit(GetStorageHelper &helper, const std::function<void()> &beforeQuit)
    {
        QuitAfterPendingWrites quitPath(*QCoreApplication::instance(), [&helper]() -> QCoro::Task<void> {
            (void)co_await helper.flush();
        });
        QTimer::singleShot(0, &quitPath, beforeQuit);
        // A quit that never comes fails the test instead of hanging it.
        QTimer::singleShot(10000, &quitPath, [] { QCoreApplication::exit(kNeverQuit); });
        return QCoreApplication::exec();
    }

    QTemporaryDir m_dir;
};

TEST_F(QuitAfterPendingWritesTest, ValueWrittenRightBeforeQuitIsThereAtNextStart)
{
    const struct {
        QString how;
        std::function<void()> quit;
    } cases[] = {
        {QStringLiteral("quit"), [] { QCoreApplication::quit(); }},
        {QStringLiteral("quit-twice"),
         [] {
             QCoreApplication::quit();
             QCoreApplication::quit();
         }},
        {QStringLiteral("last-window-closed"),
         [] {
             // Windows other tests of this program left open would keep it running.
             QApplication::closeAllWindows();
             auto *window = new QWidget;
             window->setAttribute(Qt::WA_DeleteOnClose);
             window->show();
             window->close();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how.toStdString());
        {
            auto first = start();
            EXPECT_EQ(runUntilQuit(*first,
                                   [&] {
                                       first->setByKey(QStringLiteral("last_project_id"), c.how);
                                       first->setUserModel({{"uid", c.how}});
                                       c.quit();
                                   }),
                      0);
            // Nothing may still be saving once the loop has ended.
            EXPECT_FALSE(first->getStorage().isSaving());
            EXPECT_FALSE(first->getUserStorage().isSaving());
        }
        auto next = start();
        EXPECT_EQ(next->getByKey<QString>(QStringLiteral("last_project_id")), c.how);
        EXPECT_EQ(next->getUserModel(), QVariantMap({{"uid", c.how}}));
    }
}

TEST_F(QuitAfterPendingWritesTest, FailedSaveDoesNotKeepTheProgramRunning)
{
    auto first = start();
    // A folder that vanished under the running program: the save fails.
    ASSERT_TRUE(m_dir.remove());
    const int code = runUntilQuit(*first, [&] {
        first->setByKey(QStringLiteral("k"), 1);
        QCoreApplication::quit();
    });
    EXPECT_EQ(code, 0);
}

} // namespace
