#include "app/shell/quit_after_pending_writes.h"

#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/platform/app_terminator.h"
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
        return quitPath.exec();
    }

    QTemporaryDir m_dir;
};

TEST_F(QuitAfterPendingWritesTest, ValueWrittenOrClearedRightBeforeQuitIsSoAtNextStart)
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
        {QStringLiteral("exit"), [] { QCoreApplication::exit(0); }},
        // The confirmed close of the window ends the loop this way.
        {QStringLiteral("terminator"), [] { AppTerminator::current().releaseWindowAndEnd(nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how.toStdString());
        {
            auto first = start();
            // A send on its way, saved in an earlier turn of the loop; it
            // is answered and its record cleared just before the quit.
            AiUnfinishedOutgoingStore(*first).save({QStringLiteral("p1"), QStringLiteral("c1"),
                                                    QStringLiteral("u1"), c.how, false, {}});
            ASSERT_TRUE(runTask(first->flush()));
            EXPECT_EQ(runUntilQuit(*first,
                                   [&] {
                                       first->setByKey(QStringLiteral("last_project_id"), c.how);
                                       first->setUserModel({{"uid", c.how}});
                                       AiUnfinishedOutgoingStore(*first).clear();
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
        EXPECT_EQ(AiUnfinishedOutgoingStore(*next).peek(), std::nullopt);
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
