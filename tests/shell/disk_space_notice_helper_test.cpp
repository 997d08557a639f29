/*
 * Checks that low-disk notices are limited to one per 20 seconds and that crash and local-store
 * errors are routed to the right helper. DiskNoticeRoot publishes a navigator through
 * NavigationService, which gives the static notice helper somewhere to show its snack bar, and a
 * signal spy counts what appears. Time moves only when a test advances the fake clock. Both
 * helpers keep static state, so they are reset around the checks.
 */
#include "app/core/errors.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/shell/disk_space_notice_helper.h"
#include "app/shell/memory_pressure_error_hooks.h"
#include "app/shell/memory_pressure_helper.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "tests/fixtures/fake_clock.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <new>

using namespace orvane;
using namespace orvane::test;

namespace {

// The root view's shape: the snack-bar host around the root navigator.
struct DiskNoticeRoot {
    Navigator *navigator = new Navigator;
    // Members initialise in declaration order: the messenger takes the navigator, and the spy
    // below takes the messenger's address, so the three must keep this order.
    OrvaneScaffoldMessenger messenger{navigator};
    QSignalSpy shown{&messenger, &OrvaneScaffoldMessenger::snackBarShown};

    DiskNoticeRoot()
    {
        navigator->setRoute(QStringLiteral("/FirstView"), [](const QVariant &) { return new QWidget; });
        navigator->pushNamed(QStringLiteral("/FirstView"));
        messenger.resize(800, 600);
        NavigationService::setNavigator(navigator);
    }
    ~DiskNoticeRoot()
    {
        // This body runs before the members are destroyed, so the static service lets go of the
        // navigator while it still exists. No event loop runs here, so the next line delivers
        // pending deleteLater calls by hand.
        NavigationService::setNavigator(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class DiskSpaceNoticeTest : public ::testing::Test {
protected:
    FakeClock clock;

    void SetUp() override { DiskSpaceNoticeHelper::resetForTest(); }
    void TearDown() override { DiskSpaceNoticeHelper::resetForTest(); }
};

TEST_F(DiskSpaceNoticeTest, ShowsAtMostOneNoticePerTwentySeconds)
{
    struct Case {
        qint64 gapMs;
        int notices;
    };
    // The limit is inclusive: a gap of 19999 ms still suppresses the second notice, 20000 ms lets
    // it through.
    for (const Case c : {Case{5000, 1}, Case{19999, 1}, Case{20000, 2}, Case{25000, 2}}) {
        SCOPED_TRACE(c.gapMs);
        // SetUp runs once per test, not per case; without this, the previous case's notice time
        // would carry over.
        DiskSpaceNoticeHelper::resetForTest();
        DiskNoticeRoot root;
        DiskSpaceNoticeHelper::maybeNotifyUser();
        ASSERT_TRUE(root.messenger.current().has_value());
        EXPECT_EQ(root.messenger.current()->content, DiskSpaceNoticeHelper::message);
        clock.advance(c.gapMs);
        DiskSpaceNoticeHelper::maybeNotifyUser();
        clock.advance(30000); // let the queue drain
        EXPECT_EQ(root.shown.count(), c.notices);
    }
}

TEST_F(DiskSpaceNoticeTest, TimeCountsEvenWithoutANavigatorContext)
{
    DiskSpaceNoticeHelper::maybeNotifyUser(); // nothing mounted: nothing shown, nothing fails
    clock.advance(10000);
    DiskNoticeRoot root;
    DiskSpaceNoticeHelper::maybeNotifyUser();
    EXPECT_EQ(root.shown.count(), 0);
    clock.advance(10000);
    // The window runs from the first call, at 0 s, though it showed nothing. The call at 10 s is
    // suppressed and does not restart the window, so this one at 20 s shows.
    DiskSpaceNoticeHelper::maybeNotifyUser();
    EXPECT_EQ(root.shown.count(), 1);
}

TEST_F(DiskSpaceNoticeTest, CrashReporterAndLocalStoreErrorsReachTheNoticeAndTheMonitor)
{
    DiskNoticeRoot root;
    MemoryPressureHelper::resetForTest();
    AppCrashReportHelper::Hooks hooks;
    MemoryPressureErrorHooks::fillCrashReportHooks(hooks);
    ASSERT_TRUE(hooks.isDiskFull && hooks.notifyDiskFull && hooks.isOutOfMemory && hooks.handleOutOfMemory);

    const QString full = QStringLiteral("FileSystemException: Cannot write (OS Error: Disk full, errno = 112)");
    EXPECT_TRUE(hooks.isDiskFull(full));
    EXPECT_FALSE(hooks.isDiskFull(QStringLiteral("Broken pipe")));
    hooks.notifyDiskFull();
    EXPECT_EQ(root.shown.count(), 1);

    EXPECT_TRUE(hooks.isOutOfMemory(QStringLiteral("OutOfMemoryError: Out of Memory")));
    hooks.handleOutOfMemory(QStringLiteral("OutOfMemoryError: Out of Memory"));
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::critical);
    // Back to normal, so that the level read after the disk error shows whether that error raised
    // it.
    MemoryPressureHelper::resetForTest();

    // A failed local-store write: a full disk is told, 20 s after the last notice.
    clock.advance(20000);
    MemoryPressureErrorHooks::handleLocalStoreError(
        std::make_exception_ptr(OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("No space left on device"))));
    clock.advance(30000);
    EXPECT_EQ(root.shown.count(), 2);
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::normal);
    // The last notice is 30 s old by now, so the count staying at 2 is not the time limit's doing:
    // running out of memory raises the level without a disk notice.
    MemoryPressureErrorHooks::handleLocalStoreError(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_EQ(MemoryPressureHelper::currentLevel(), MemoryPressureLevel::critical);
    EXPECT_EQ(root.shown.count(), 2);
    MemoryPressureHelper::resetForTest();
}
