#include "app/ui/macos_control_click_tracker.h"
#include "tests/fixtures/task_runner.h"

#include <QMouseEvent>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

using namespace orvane;
using namespace orvane::test;

namespace {

// The macOS recognition, switched on for one test on any system.
class ControlClickRecognition {
public:
    ControlClickRecognition() { MacosControlClickTracker::setRecognitionForTest(true); }
    ~ControlClickRecognition() { MacosControlClickTracker::setRecognitionForTest(false); }
};

// Runs the event loop until everything posted before this call has run:
// posted events are delivered in order, so a marker posted last runs last.
void runPostedBefore()
{
    QObject context;
    bool markerRan = false;
    QTimer::singleShot(0, &context, [&markerRan] { markerRan = true; });
    ASSERT_TRUE(pumpUntil([&markerRan] { return markerRan; }));
}

// A control-click, pressed and released: Meta is the physical Control key.
struct ControlClick {
    QPointF at{4, 4};
    QMouseEvent press{QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::MetaModifier};
    QMouseEvent release{QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::MetaModifier};
};

} // namespace

TEST(MacosControlClickTrackerTest, ReleaseStopsSuppressingOnTheNextTurnOfTheLoop)
{
    ControlClickRecognition recognition;
    ControlClick click;
    MacosControlClickTracker tracker;
    int secondaryDowns = 0;
    int secondaryUps = 0;

    EXPECT_TRUE(tracker.onPointerDown(&click.press, [&](const TapDetails &) { ++secondaryDowns; }));
    EXPECT_TRUE(tracker.isPending());
    EXPECT_TRUE(tracker.onPointerUp(&click.release, [&](const TapDetails &) { ++secondaryUps; }));
    EXPECT_EQ(secondaryDowns, 1);
    EXPECT_EQ(secondaryUps, 1);
    // No primary tap came with the release: the next real one must not be lost.
    EXPECT_TRUE(tracker.isSuppressing());
    runPostedBefore();
    EXPECT_FALSE(tracker.isSuppressing());
    EXPECT_FALSE(tracker.consumePrimaryTap());
}

// The tracker lives in storage the test owns: once it is destroyed the
// storage is filled with a pattern, which a late reset would overwrite.
TEST(MacosControlClickTrackerTest, TrackerDestroyedBeforeTheDeferredResetIsNotTouched)
{
    ControlClickRecognition recognition;
    ControlClick click;
    alignas(MacosControlClickTracker) std::array<unsigned char, sizeof(MacosControlClickTracker)> storage{};
    auto *tracker = new (storage.data()) MacosControlClickTracker;
    ASSERT_TRUE(tracker->onPointerDown(&click.press, {}));
    ASSERT_TRUE(tracker->onPointerUp(&click.release, {}));
    tracker->~MacosControlClickTracker();
    constexpr unsigned char kPattern = 0xA5;
    std::memset(storage.data(), kPattern, storage.size());

    runPostedBefore();
    EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](unsigned char byte) { return byte == kPattern; }));
}
