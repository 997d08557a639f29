#include "app/platform/app_process_exit_helper.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/safe_process_helper.h"
#include "app/shell/feature_hooks.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/scoped_feature_hooks.h"
#include "tests/fixtures/task_runner.h"
#include "tests/platform/child_process_mode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Run as a child: installs the exit handling for real, says "ready" and waits
// for signals. "slow" makes the hand-over outlast its limit and says
// "handing over" once the first signal has started it. "stuck" never comes
// back to its event loop, as a UI thread caught in a loop would not.
int awaitExitSignals(const QByteArray &mode)
{
    FeatureHooks::install();
    if (mode == "stuck") {
        AppProcessExitHelper::install();
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        QElapsedTimer stuck;
        stuck.start();
        while (stuck.elapsed() < 20000)
            ::usleep(10000);
        return 9;
    }
    if (mode == "slow")
        AppProcessExitHelper::setHandOverForTest([]() -> QCoro::Task<void> {
            std::fputs("handing over\n", stdout);
            std::fflush(stdout);
            co_await Clock::delay(60000);
        });
    AppProcessExitHelper::install();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    QCoreApplication::exec();
    // Only a signal may end this child; leaving the loop is a failure.
    return 9;
}
const bool g_exitChildMode = runAsChildWhenAsked("ORVANE_TEST_EXIT_CHILD", awaitExitSignals);

struct ExitCall {
    int code;
    qint64 atMs;
};

class AppProcessExitHelperTest : public ::testing::Test {
protected:
    void SetUp() override { restart(); }

    // A fresh start: no exit under way, exits recorded with the clock time
    // since `startMs`, signals handled.
    void restart(AppProcessExitHelper::HandOver handOver = nullptr)
    {
        appContainer().resetForTest();
        AppProcessExitHelper::resetForTest();
        // The exit saves the process's local store: bind it to a folder that
        // outlives the test, not one an earlier test removed.
        static QTemporaryDir storageFolder;
        runTask(GetStorageHelper::instance().initAt(storageFolder.path()));
        // The assistant's hand-over, as the start-up sets it.
        startUp.install();
        exits.clear();
        startMs = Clock::instance().nowMs();
        AppProcessExitHelper::setExitActionForTest(
            [this](int code) { exits.push_back({code, Clock::instance().nowMs() - startMs}); });
        AppProcessExitHelper::setHandOverForTest(std::move(handOver));
        AppProcessExitHelper::install();
    }

    void TearDown() override
    {
        AppProcessExitHelper::resetForTest();
        appContainer().resetForTest();
    }

    void sendSignal(int signal)
    {
        ASSERT_EQ(::kill(::getpid(), signal), 0);
    }

    test::ScopedFeatureHooks startUp;
    std::vector<ExitCall> exits;
    qint64 startMs = 0;
};

TEST_F(AppProcessExitHelperTest, SignalKeepsCloudTurnsHandsOverAndExitsWithZero)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        restart();

        sendSignal(signal);
        ASSERT_TRUE(pumpUntil([&] { return !exits.empty(); }));
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0].code, 0);
        EXPECT_TRUE(AppProcessExitHelper::exitUnderWay());
        EXPECT_TRUE(appContainer().read<ControllerAiAssistant>().quitKeepsCloudTurn());
        EXPECT_FALSE(appContainer().read<ControllerAiAssistant>().hasPendingChatTurnWork());
    }
}

TEST_F(AppProcessExitHelperTest, HandOverIsWaitedForAtMostTwoSeconds)
{
    const struct {
        qint64 handOverMs;
        qint64 exitAtMs;
    } cases[] = {{500, 500}, {1999, 1999}, {2000, 2000}, {60000, 2000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.handOverMs);
        FakeClock clock;
        const qint64 handOverMs = c.handOverMs;
        restart([handOverMs]() -> QCoro::Task<void> { co_await Clock::delay(handOverMs); });

        sendSignal(SIGTERM);
        ASSERT_TRUE(pumpUntil([] { return AppProcessExitHelper::exitUnderWay(); }));
        clock.advance(c.exitAtMs - 1);
        EXPECT_TRUE(exits.empty());
        clock.advance(1);
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0].code, 0);
        EXPECT_EQ(exits[0].atMs, c.exitAtMs);
        // A hand-over that ends after the limit exits no second time.
        clock.advance(c.handOverMs);
        EXPECT_EQ(exits.size(), 1u);
    }
}

TEST_F(AppProcessExitHelperTest, FailingHandOverStillExitsWithZero)
{
    restart([]() -> QCoro::Task<void> {
        throw OrvaneError(QStringLiteral("workspace_http_503"));
        co_return;
    });
    sendSignal(SIGINT);
    ASSERT_TRUE(pumpUntil([&] { return !exits.empty(); }));
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].code, 0);
}

TEST_F(AppProcessExitHelperTest, SecondSignalExitsAtOnce)
{
    FakeClock clock;
    restart([]() -> QCoro::Task<void> { co_await Clock::delay(60000); });

    sendSignal(SIGTERM);
    ASSERT_TRUE(pumpUntil([] { return AppProcessExitHelper::exitUnderWay(); }));
    processEvents();
    EXPECT_TRUE(exits.empty());
    sendSignal(SIGINT);
    ASSERT_TRUE(pumpUntil([&] { return !exits.empty(); }));
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].code, 0);
    EXPECT_EQ(exits[0].atMs, 0);
    // Here the process lives on: let the cut hand-over end so that nothing
    // stays suspended after the test.
    clock.advance(60000);
}

// The real thing: a child copy of this program, ended by real signals.
class AppProcessExitChildTest : public ::testing::Test {
protected:
    std::shared_ptr<OrvaneProcess> startChild(const QString &mode)
    {
        const ProcessRunOptions options{.environment = {{QStringLiteral("ORVANE_TEST_EXIT_CHILD"), mode}}};
        auto child = runTask(SafeProcessHelper::start(QCoreApplication::applicationFilePath(), {}, options));
        subscription = child->listenStdout([out = output](const QByteArray &chunk) { *out += chunk; });
        EXPECT_TRUE(childSaid("ready\n"));
        return child;
    }

    bool childSaid(const QByteArray &line)
    {
        return pumpUntil([out = output, line] { return out->contains(line); }, 10000);
    }

    int exitCodeWithin(const std::shared_ptr<OrvaneProcess> &child, int realMs)
    {
        auto code = observe(child->exitCode());
        if (!pumpUntil([&] { return code->done; }, realMs)) {
            child->kill(SIGKILL);
            ADD_FAILURE() << "child did not exit";
            return -1000;
        }
        return *code->value;
    }

    std::shared_ptr<QByteArray> output = std::make_shared<QByteArray>();
    Subscription subscription;
};

TEST_F(AppProcessExitChildTest, TerminationSignalEndsTheProgramWithZero)
{
    auto child = startChild(QStringLiteral("quick"));
    ASSERT_EQ(::kill(pid_t(child->pid()), SIGTERM), 0);
    EXPECT_EQ(exitCodeWithin(child, 5000), 0);
}

TEST_F(AppProcessExitChildTest, StuckHandOverIsCutAfterTwoSeconds)
{
    auto child = startChild(QStringLiteral("slow"));
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_EQ(::kill(pid_t(child->pid()), SIGINT), 0);
    EXPECT_EQ(exitCodeWithin(child, 8000), 0);
    EXPECT_GE(elapsed.elapsed(), 1900);
    EXPECT_LT(elapsed.elapsed(), 6000);
}

TEST_F(AppProcessExitChildTest, AProgramWhoseEventLoopIsStuckStillEndsOnATerminationSignal)
{
    auto child = startChild(QStringLiteral("stuck"));
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_EQ(::kill(pid_t(child->pid()), SIGTERM), 0);
    EXPECT_EQ(exitCodeWithin(child, 10000), 0);
    EXPECT_GE(elapsed.elapsed(), AppProcessExitHelper::kHandOverLimitMs - 100);
}

TEST_F(AppProcessExitChildTest, SecondSignalEndsTheProgramAtOnce)
{
    auto child = startChild(QStringLiteral("slow"));
    ASSERT_EQ(::kill(pid_t(child->pid()), SIGTERM), 0);
    // The second signal must find the first one's exit under way.
    ASSERT_TRUE(childSaid("handing over\n"));
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_EQ(::kill(pid_t(child->pid()), SIGTERM), 0);
    EXPECT_EQ(exitCodeWithin(child, 5000), 0);
    EXPECT_LT(elapsed.elapsed(), 1000);
}

} // namespace
