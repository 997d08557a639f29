/*
 * Exercises the memory pressure helper from the inside out: first how one snapshot maps to a
 * level, then how meminfo text becomes a snapshot, then the running monitor on a fake clock. The
 * monitor tests script the status reader, move the clock past a poll or hand in an exception, and
 * read the effect from counters of reads, pauses, cache clears and cap calls. The helper's state
 * is static, so the fixture resets it around each test. Failures thrown inside callbacks are
 * expected to end as log lines, not to reach the caller.
 */
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/shell/memory_pressure_helper.h"
#include "app/shell/memory_pressure_status.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"

#include <QPixmap>
#include <QPixmapCache>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <new>

using namespace orvane;
using namespace orvane::test;

namespace {

// Typed as qint64 so that products stay 64-bit: the fixture's 4096 MiB is 4294967296 bytes, more
// than a 32-bit int holds.
constexpr qint64 kMiB = 1024 * 1024;

// Builds a snapshot from whole MiB; memorySnapshot(120, 50) holds 125829120 bytes and 50 % load.
// An absent argument stands for a reading the system did not give, not for zero.
MemoryPressureSnapshot memorySnapshot(std::optional<qint64> availableMiB, std::optional<int> load)
{
    MemoryPressureSnapshot snapshot;
    if (availableMiB)
        snapshot.availablePhysicalBytes = *availableMiB * kMiB;
    snapshot.memoryLoadPercent = load;
    return snapshot;
}

} // namespace

// Either reading alone can raise the level. Critical starts at 120 MiB or less, or at 96 % load or
// more; warning at 400 MiB or less, or 90 % or more. One missing reading leaves the decision to
// the other, and with none the level is normal.
TEST(MemoryPressureClassifyTest, LevelsFollowThresholdsWithAMarginOutOfCritical)
{
    using L = MemoryPressureLevel;
    struct Case {
        L current;
        std::optional<qint64> availableMiB;
        std::optional<int> load;
        L expected;
    };
    // Once the margin out of critical is met, the ordinary limits decide where to land: 280 MiB at
    // 88 % passes both margins but is still under 400 MiB, so it gives warning. At 2048 MiB and 89
    // % the level stays critical, though the same reading gives normal when coming from normal.
    const std::vector<Case> cases{
        {L::normal, 120, 50, L::critical},
        {L::normal, 121, 50, L::warning},
        {L::normal, 400, 50, L::warning},
        {L::normal, 401, 89, L::normal},
        {L::normal, 2048, 96, L::critical},
        {L::normal, 2048, 95, L::warning},
        {L::normal, 2048, 90, L::warning},
        {L::normal, 2048, 89, L::normal},
        {L::normal, std::nullopt, 97, L::critical},
        {L::normal, 100, std::nullopt, L::critical},
        {L::normal, std::nullopt, std::nullopt, L::normal},
        // Out of critical only with 280 MiB available and at most 88 % load.
        {L::critical, 279, 50, L::critical},
        {L::critical, 280, 88, L::warning},
        {L::critical, 2048, 89, L::critical},
        {L::critical, 2048, 88, L::normal},
        {L::critical, 280, std::nullopt, L::warning},
        {L::critical, std::nullopt, 88, L::normal},
        {L::critical, std::nullopt, std::nullopt, L::normal},
        // Into warning there is no margin: the way back is the same line.
        {L::warning, 400, 50, L::warning},
        {L::warning, 401, 89, L::normal},
        {L::warning, 121, 95, L::warning},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toString(c.current).toStdString() + " A=" +
                     (c.availableMiB ? std::to_string(*c.availableMiB) : "-") +
                     " L=" + (c.load ? std::to_string(*c.load) : "-"));
        EXPECT_EQ(toString(MemoryPressureHelper::classify(c.current, memorySnapshot(c.availableMiB, c.load))),
                  toString(c.expected));
    }
    // The byte boundaries themselves, not only whole MiB steps.
    MemoryPressureSnapshot justAbove;
    // One byte over 400 MiB is 419430401 bytes and already normal. Rounding down to whole MiB
    // before comparing would give 400 and so warning. The load stays unset, so the bytes alone
    // decide.
    justAbove.availablePhysicalBytes = 400 * kMiB + 1;
    EXPECT_EQ(MemoryPressureHelper::classify(L::normal, justAbove), L::normal);
    justAbove.availablePhysicalBytes = 120 * kMiB + 1;
    EXPECT_EQ(MemoryPressureHelper::classify(L::normal, justAbove), L::warning);
}

// The load is the share of the total that is not available: (1000000 - 120000) / 1000000 gives 88
// %. Sizes in kB are multiplied by 1024. Both MemTotal and MemAvailable are needed, in either
// order; MemFree does not stand in for MemAvailable, and a total of zero, which could not be
// divided by, yields no snapshot.
TEST(MemoryPressureStatusTest, ParsesMeminfo)
{
    struct Case {
        const char *text;
        // Absent means that parse must return no snapshot at all, not a snapshot with an empty
        // field.
        std::optional<qint64> available;
        std::optional<int> load;
    };
    const std::vector<Case> cases{
        {"MemTotal:       1000000 kB\nMemFree:  10 kB\nMemAvailable:    120000 kB\n", 120000LL * 1024, 88},
        {"MemAvailable: 500 kB\nMemTotal: 1000 kB\n", 500LL * 1024, 50},
        {"MemTotal: 1000 kB\nMemAvailable: 0 kB\n", 0, 100},
        {"MemTotal: 1000 kB\nMemAvailable: 1000 kB\n", 1000LL * 1024, 0},
        {"MemTotal: 1000 kB\nMemFree: 500 kB\n", std::nullopt, std::nullopt},
        {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", std::nullopt, std::nullopt},
        {"MemTotal: lots\nMemAvailable: 5 kB\n", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto snapshot = MemoryPressureStatus::parse(QByteArray(c.text));
        // Fatal on purpose: past this line the snapshot is dereferenced, so a row that disagrees
        // about its presence must end the test.
        ASSERT_EQ(snapshot.has_value(), c.available.has_value());
        if (!snapshot)
            continue;
        EXPECT_EQ(snapshot->availablePhysicalBytes, c.available);
        EXPECT_EQ(snapshot->memoryLoadPercent, c.load);
    }
}

TEST(MemoryPressureStatusTest, ReadsAFileAndLogsWhatItCannotRead)
{
    LogCapture logs;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("MemTotal: 4000 kB\nMemAvailable: 1000 kB\n");
    // The reader opens the file by name, so text still in this object's write buffer would not be
    // seen without the flush.
    file.flush();
    const auto snapshot = MemoryPressureStatus::read(file.fileName());
    ASSERT_TRUE(snapshot.has_value());
    // 3000 of 4000 kB are not available, hence 75.
    EXPECT_EQ(snapshot->memoryLoadPercent, 75);

    EXPECT_FALSE(MemoryPressureStatus::read(QStringLiteral("/nonexistent/meminfo")).has_value());
    // Checked after both reads, so a count of one also shows that the successful read logged
    // nothing under this prefix.
    EXPECT_EQ(logs.count(QStringLiteral("MemoryPressureStatus.read: ")), 1);

    // The machine's own status, where there is one, reads as a sane snapshot.
    if (QFile::exists(MemoryPressureStatus::defaultPath)) {
        const auto real = MemoryPressureStatus::read();
        ASSERT_TRUE(real.has_value());
        // The real figures differ from machine to machine, so only their possible range is
        // checked.
        EXPECT_GT(*real->availablePhysicalBytes, 0);
        EXPECT_GE(*real->memoryLoadPercent, 0);
        EXPECT_LE(*real->memoryLoadPercent, 100);
    }
}

// Connects the static helper to counters in the fixture. The callbacks capture this object, so
// they must be unhooked in TearDown, before its members are destroyed.
class MemoryPressureMonitorTest : public ::testing::Test {
protected:
    FakeClock clock;
    LogCapture logs;
    // What the next poll will read. Tests assign to it between clock steps; 4096 MiB at 30 % is
    // well inside normal.
    std::optional<MemoryPressureSnapshot> status = memorySnapshot(4096, 30);
    int reads = 0;
    int pauses = 0;
    int cacheClears = 0;
    int cacheLimitCalls = 0;
    Subscription cacheRegistration;

    void SetUp() override
    {
        MemoryPressureHelper::resetForTest();
        MemoryPressureHelper::setStatusReader([this] {
            ++reads;
            return status;
        });
        // The first callback receives the caps, the second empties the cache. The caps are checked
        // inside the callback, so each test that applies them checks them too.
        cacheRegistration = MemoryPressureHelper::registerImageCache(
            {[this](int maxEntries, qint64 maxBytes) {
                 EXPECT_EQ(maxEntries, 64);
                 EXPECT_EQ(maxBytes, 48 * kMiB);
                 ++cacheLimitCalls;
             },
             [this] { ++cacheClears; }});
    }
    void TearDown() override
    {
        // A test may have cancelled this registration already, so cancelling has to work a second
        // time.
        cacheRegistration.cancel();
        MemoryPressureHelper::resetForTest();
    }

    // A pause action that takes `ms` of clock time, like stopping a debug run.
    MemoryPressureHelper::PauseAction countingPause(qint64 ms = 0)
    {
        // Counts when the action starts, not when it ends, so a pause still waiting on the clock
        // is already in the number. Both captures are read before the coroutine first suspends.
        return [this, ms]() -> QCoro::Task<void> {
            ++pauses;
            if (ms > 0)
                co_await Clock::delay(ms);
        };
    }
};

TEST_F(MemoryPressureMonitorTest, PollsOnceAtStartThenEveryTenSeconds)
{
    MemoryPressureHelper::start(countingPause());
    EXPECT_TRUE(MemoryPressureHelper::isStarted());
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(cacheLimitCalls, 1);
    // Qt takes this limit in kilobytes, so 48 * 1024 is the same 48 MiB that the registered cache
    // receives in bytes.
    EXPECT_EQ(QPixmapCache::cacheLimit(), 48 * 1024);

    // One millisecond short of the interval, then exactly on it, pins the period at 10000 ms. The
    // step of 30000 then brings three polls, at 20, 30 and 40 seconds.
    clock.advance(9999);
    EXPECT_EQ(reads, 1);
    clock.advance(1);
    EXPECT_EQ(reads, 2);
    clock.advance(30000);
    EXPECT_EQ(reads, 5);

    // A second start only replaces the action: no second timer, no extra poll.
    MemoryPressureHelper::start(countingPause());
    EXPECT_EQ(reads, 5);
    clock.advance(10000);
    EXPECT_EQ(reads, 6);
    // An unchanged level does nothing however often it is polled.
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::normal);
    EXPECT_EQ(cacheClears, 0);
    EXPECT_EQ(pauses, 0);
}

TEST_F(MemoryPressureMonitorTest, CriticalActionRunsOnceOnEnteringCritical)
{
    // The action lasts 25 seconds, longer than two poll intervals, so later polls meet it still
    // running.
    MemoryPressureHelper::start(countingPause(25000));
    status = memorySnapshot(100, 50);
    clock.advance(10000);
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::critical);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(cacheClears, 1);

    // Polls while the action still runs, and after, see the level unchanged.
    clock.advance(60000);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(cacheClears, 1);

    // Still short of the margin: stays critical.
    status = memorySnapshot(279, 50);
    clock.advance(10000);
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::critical);

    // Out to warning sheds again but pauses nothing; back in runs the action again.
    status = memorySnapshot(280, 88);
    // 280 MiB at 88 % just satisfies both margins. Caches are shed on entering warning as well as
    // critical, so the clear count grows while the pause count does not.
    clock.advance(10000);
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::warning);
    EXPECT_EQ(cacheClears, 2);
    EXPECT_EQ(pauses, 1);
    status = memorySnapshot(2048, 96);
    clock.advance(10000);
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::critical);
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(cacheClears, 3);
    // The second pause runs to its end before the test does.
    clock.advance(25000);
    EXPECT_EQ(pauses, 2);
}

TEST_F(MemoryPressureMonitorTest, WarningShedsCachesWithoutPausing)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    // Inserted before the start, because the first poll happens inside start and must already find
    // it there.
    QPixmapCache::insert(QStringLiteral("memory-pressure-test"), pixmap);
    status = memorySnapshot(300, 50);
    MemoryPressureHelper::start(countingPause());
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::warning);
    EXPECT_EQ(cacheClears, 1);
    EXPECT_EQ(pauses, 0);
    QPixmap found;
    // Shedding also empties Qt's own pixmap cache, which nobody registered.
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("memory-pressure-test"), &found));

    // A cache that unregistered is left alone.
    cacheRegistration.cancel();
    // The level has to return to normal first. Polling an unchanged warning sheds nothing, so
    // without this step the unchanged count would prove nothing about the cancelled cache.
    status = memorySnapshot(4096, 30);
    clock.advance(10000);
    status = memorySnapshot(300, 50);
    clock.advance(10000);
    EXPECT_EQ(cacheClears, 1);
}

TEST_F(MemoryPressureMonitorTest, OutOfMemoryErrorForcesCriticalAtOnceEvenWhenAlreadyCritical)
{
    MemoryPressureHelper::start(countingPause());
    ASSERT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::normal);

    // Other errors change nothing.
    MemoryPressureHelper::handleException(std::make_exception_ptr(OrvaneError(QStringLiteral("boom"))));
    MemoryPressureHelper::handleException(QStringLiteral("SocketException: reset"));
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::normal);
    EXPECT_EQ(cacheClears, 0);

    // The status reader still reports 4096 MiB, so the level comes from the error alone and takes
    // effect without waiting for a poll.
    MemoryPressureHelper::handleException(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::critical);
    EXPECT_EQ(cacheClears, 1);
    EXPECT_EQ(pauses, 1);

    // An error known only by its text is recognised too. Unlike a poll that finds the level
    // unchanged, a new memory error while already critical sheds and pauses again.
    MemoryPressureHelper::handleException(QStringLiteral("OutOfMemoryError: Out of Memory"));
    EXPECT_EQ(cacheClears, 2);
    EXPECT_EQ(pauses, 2);
}

TEST_F(MemoryPressureMonitorTest, EnteringCriticalRestartsThePollTimer)
{
    MemoryPressureHelper::start(countingPause());
    ASSERT_EQ(reads, 1);
    clock.advance(5000);
    // Raised at 5 s, so the next poll falls at 15 s instead of 10 s. Polling at the old time would
    // read plenty of memory and end the critical level after only half an interval.
    MemoryPressureHelper::handleException(std::make_exception_ptr(std::bad_alloc()));
    // The poll due at 10 s moved to a full interval after the error.
    clock.advance(9999);
    EXPECT_EQ(reads, 1);
    clock.advance(1);
    EXPECT_EQ(reads, 2);
    // That poll reads plenty of memory: normal again, and the timer restarts.
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::normal);
    clock.advance(10000);
    EXPECT_EQ(reads, 3);
}

TEST_F(MemoryPressureMonitorTest, UnreadableStatusCountsAsNormalAndLeavesCritical)
{
    status = std::nullopt;
    MemoryPressureHelper::start(countingPause());
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::normal);

    MemoryPressureHelper::handleException(std::make_exception_ptr(std::bad_alloc()));
    ASSERT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::critical);
    // The missing status gives the critical level nothing to hold on to, so the first poll after
    // the error ends it. Leaving critical pauses nothing, and the count stays at one.
    clock.advance(10000);
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::normal);
    EXPECT_EQ(pauses, 1);
}

TEST_F(MemoryPressureMonitorTest, FailuresAreLoggedAndTheMonitorGoesOn)
{
    MemoryPressureHelper::start([]() -> QCoro::Task<void> {
        throw OrvaneError(QStringLiteral("debug stop failed"));
        // Never reached, but its presence makes the lambda a coroutine, so the exception is kept
        // in the returned task instead of leaving the call directly.
        co_return;
    });
    MemoryPressureHelper::handleException(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_TRUE(logs.contains(QStringLiteral("MemoryPressureHelper.onEnterCritical: debug stop failed")));

    // Replaces the reader while the monitor runs. It counts before it throws, so a failed poll
    // still shows up in `reads`.
    MemoryPressureHelper::setStatusReader([this]() -> std::optional<MemoryPressureSnapshot> {
        ++reads;
        throw OrvaneError(QStringLiteral("status gone"));
    });
    clock.advance(10000);
    EXPECT_TRUE(logs.contains(QStringLiteral("MemoryPressureHelper.poll: status gone")));
    const int readsAfterFailure = reads;
    // The exception must not stop the timer: one more interval brings exactly one more attempt.
    clock.advance(10000);
    EXPECT_EQ(reads, readsAfterFailure + 1);
}

TEST_F(MemoryPressureMonitorTest, SheddingDoesNotOverlapAndLogsItsFailure)
{
    int nestedClears = 0;
    // The null first callback shows that a cache may register for clearing alone. Without a guard
    // against nested shedding, this one would call itself without end.
    Subscription reentrant = MemoryPressureHelper::registerImageCache({nullptr, [&nestedClears] {
        ++nestedClears;
        // Shedding again from inside a shedding returns at once.
        MemoryPressureHelper::shedCaches();
    }});
    MemoryPressureHelper::shedCaches();
    EXPECT_EQ(nestedClears, 1);
    EXPECT_EQ(cacheClears, 1);
    reentrant.cancel();

    Subscription failing = MemoryPressureHelper::registerImageCache(
        {nullptr, [] { throw OrvaneError(QStringLiteral("cache locked")); }});
    MemoryPressureHelper::shedCaches();
    EXPECT_TRUE(logs.contains(QStringLiteral("MemoryPressureHelper.shedCaches: cache locked")));
    // The mark was cleared: the next shedding runs.
    failing.cancel();
    MemoryPressureHelper::shedCaches();
    // One clear for each of the three outer sheddings, the failing one included: another cache's
    // exception did not keep this one from being cleared.
    EXPECT_EQ(cacheClears, 3);
}

TEST_F(MemoryPressureMonitorTest, ImageCacheCapsWithoutTheMonitorAndTheirFailureIsLogged)
{
    // The pixmap cache is shared by the whole process and may still carry the 48 MiB cap from an
    // earlier test. Another value first makes sure that the call below sets it.
    QPixmapCache::setCacheLimit(10240);
    MemoryPressureHelper::installImageCacheLimits();
    EXPECT_EQ(QPixmapCache::cacheLimit(), 48 * 1024);
    EXPECT_EQ(cacheLimitCalls, 1);
    EXPECT_FALSE(MemoryPressureHelper::isStarted());
    EXPECT_EQ(reads, 0);

    Subscription failing = MemoryPressureHelper::registerImageCache(
        {[](int, qint64) { throw OrvaneError(QStringLiteral("no caps")); }, nullptr});
    // The callback throws while the caps are being applied; the call still returns and the message
    // goes to the log under this method's name.
    MemoryPressureHelper::installImageCacheLimits();
    EXPECT_TRUE(logs.contains(QStringLiteral("MemoryPressureHelper.installImageCacheLimits: no caps")));
}
