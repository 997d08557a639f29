#include "app/core/after_frame.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/guarded_zone.h"
#include "app/core/spawn.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

struct ZoneReport {
    QString label;
    QString text;
    bool operator==(const ZoneReport &) const = default;
};

void PrintTo(const ZoneReport &report, std::ostream *out)
{
    *out << report.label.toStdString() << ": " << report.text.toStdString();
}

QCoro::Task<void> throwAtOnce()
{
    throw OrvaneError(QStringLiteral("thrown_before_suspending"));
    co_return;
}

QCoro::Task<int> throwAfterDelay()
{
    co_await Clock::delay(50);
    throw std::runtime_error("thrown_after_resuming");
}

QCoro::Task<void> throwNonStandard()
{
    co_await Clock::delay(10);
    throw QStringLiteral("a thrown string");
}

} // namespace

class GuardedZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfterFrame::pump();
        GuardedZone::setHandler([this](std::exception_ptr error, const QString &label) {
            reports.push_back({label, errorText(error)});
        });
    }
    void TearDown() override { GuardedZone::resetHandler(); }

    std::vector<ZoneReport> reports;
};

TEST_F(GuardedZoneTest, ErrorsEscapingSpawnedTasksReachTheHandler)
{
    FakeClock clock;
    spawn(throwAtOnce(), QStringLiteral("at once"));
    spawn(throwAfterDelay(), QStringLiteral("after delay"));
    spawn(throwNonStandard(), QStringLiteral("non-standard"));
    EXPECT_EQ(reports, (std::vector<ZoneReport>{{"at once", "thrown_before_suspending"}}));
    clock.advance(50);
    EXPECT_EQ(reports, (std::vector<ZoneReport>{{"at once", "thrown_before_suspending"},
                                                {"non-standard", "a thrown string"},
                                                {"after delay", "thrown_after_resuming"}}));

    // The program goes on: the next task runs normally.
    bool ran = false;
    spawn([](bool *flag) -> QCoro::Task<void> {
        co_await Clock::delay(10);
        *flag = true;
    }(&ran));
    clock.advance(10);
    EXPECT_TRUE(ran);
    EXPECT_EQ(reports.size(), 3u);
}

// The real clock's timers: Qt cannot carry an exception through its event
// loop, so a throwing callback must be caught where the timer fires, and a
// periodic timer must keep ticking after one of its callbacks failed.
TEST_F(GuardedZoneTest, ThrowingTimerCallbacksReachTheHandlerAndTimersGoOn)
{
    auto &clock = Clock::instance();
    clock.singleShot(0, [] { throw OrvaneError(QStringLiteral("single_shot_failed")); });
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty(); }));
    std::vector<int> ticks;
    TimerHandle periodic = clock.periodic(1, nullptr, [&](const TimerHandle &handle) {
        ticks.push_back(handle.tick());
        throw OrvaneError(QStringLiteral("tick_%1_failed").arg(handle.tick()));
    });
    ASSERT_TRUE(pumpUntil([&] { return ticks.size() >= 3; }));
    periodic.cancel();
    EXPECT_EQ(std::vector<int>(ticks.begin(), ticks.begin() + 3), (std::vector<int>{1, 2, 3}));

    std::vector<ZoneReport> expected{{"timer", "single_shot_failed"}};
    for (int tick : ticks)
        expected.push_back({"timer", QStringLiteral("tick_%1_failed").arg(tick)});
    EXPECT_EQ(reports, expected);

    bool later = false;
    clock.singleShot(0, [&] { later = true; });
    EXPECT_TRUE(pumpUntil([&] { return later; }));
    EXPECT_EQ(reports.size(), expected.size());
}

TEST_F(GuardedZoneTest, ThrowingAfterFrameCallbackReachesTheHandlerAndTheFrameGoesOn)
{
    QStringList ran;
    afterFrame(nullptr, [&] { ran << "before"; });
    afterFrame(nullptr, [] { throw OrvaneError(QStringLiteral("after_frame_failed")); });
    afterFrame(nullptr, [&] { ran << "after"; });
    // Run by the event loop, as in the program.
    ASSERT_TRUE(pumpUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (QStringList{"before", "after"}));
    EXPECT_EQ(reports, (std::vector<ZoneReport>{{"afterFrame", "after_frame_failed"}}));

    // Pumped explicitly, as tests do: nothing escapes the pump either.
    afterFrame(nullptr, [] { throw std::runtime_error("pumped_failure"); });
    afterFrame(nullptr, [&] { ran << "pumped"; });
    EXPECT_NO_THROW(AfterFrame::pump());
    EXPECT_EQ(ran.last(), QStringLiteral("pumped"));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], (ZoneReport{"afterFrame", "pumped_failure"}));
}

TEST_F(GuardedZoneTest, WithoutAWorkingHandlerErrorsAreLoggedAndTheZoneRecovers)
{
    LogCapture logs;
    GuardedZone::setHandler([this](std::exception_ptr error, const QString &label) {
        reports.push_back({label, errorText(error)});
        // A report made while reporting must not recurse into the handler.
        GuardedZone::report(std::make_exception_ptr(OrvaneError(QStringLiteral("nested"))), QStringLiteral("inner"));
        if (label == QStringLiteral("throwing"))
            throw OrvaneError(QStringLiteral("handler_broke"));
    });
    GuardedZone::report(std::make_exception_ptr(OrvaneError(QStringLiteral("first"))), QStringLiteral("throwing"));
    GuardedZone::report(std::make_exception_ptr(OrvaneError(QStringLiteral("second"))), QStringLiteral("plain"));
    EXPECT_EQ(reports, (std::vector<ZoneReport>{{"throwing", "first"}, {"plain", "second"}}));

    GuardedZone::resetHandler();
    GuardedZone::report(std::make_exception_ptr(OrvaneError(QStringLiteral("third"))), QStringLiteral("spawned"));
    GuardedZone::report(std::make_exception_ptr(OrvaneError(QStringLiteral("fourth"))));
    EXPECT_EQ(logs.lines(), (QStringList{"Uncaught error in inner: nested", "Zone handler failed: handler_broke",
                                         "Uncaught error in inner: nested", "Uncaught error in spawned: third",
                                         "Uncaught error: fourth"}));
    EXPECT_EQ(reports.size(), 2u);
}
