/*
 * Checks when a chat transcript stays at its end, lets go of it and comes back to it while the
 * list grows. A harness joins a fake clock, a fake list position and the real scroll state: moves
 * of the list call back into the state, and the jumps and animations it asks for are recorded. The
 * tests drive the extent, the clock and the after-frame queue by hand and then read those records.
 * The last test leaves the fake out and runs the kit's own controller through its adapter,
 * checking offsets and animation ends there.
 */
#include "app/ai/panel/ai_transcript_controller_scroll_position.h"
#include "app/ai/panel/ai_transcript_scroll_position.h"
#include "app/ai/panel/ai_transcript_scroll_state.h"
#include "app/core/after_frame.h"
#include "tests/ai/qstring_printer.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_physics.h"
#include "app/ui/orvane_smooth_scroll_position.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

namespace {

// A list's scroll position that moves only when told.
class TranscriptFakeScrollPosition final : public AiTranscriptScrollPosition {
public:
    // One recorded request. Nothing plays it, and it stays in the list after its end, so the
    // list's size counts the animations started, not those still moving.
    struct Animation {
        double to;
        qint64 durationMs;
        std::function<void()> onEnd;
    };

    // Empty stands for a list without a layout; a test resets it to get there.
    std::optional<double> pixels = 0.0;
    std::optional<double> max = 0.0;
    bool towardsTop = false;
    QList<double> jumps;
    QList<Animation> animations;
    int wheelEnds = 0;
    // The panel hears of every move, as the scroll controller tells it.
    std::function<void()> onMoved;

    std::optional<double> offset() const override { return pixels; }
    // Tied to max, so the range is known at both ends or at neither.
    std::optional<double> minExtent() const override { return max ? std::optional<double>(0.0) : std::nullopt; }
    std::optional<double> maxExtent() const override { return max; }
    bool userScrollingTowardsTop() const override { return towardsTop; }
    void jumpTo(double offset) override
    {
        jumps.append(offset);
        pixels = offset;
        if (onMoved)
            onMoved();
    }
    void animateTo(double offset, qint64 durationMs, std::function<void()> onEnd) override
    {
        animations.append({offset, durationMs, std::move(onEnd)});
    }
    void endWheelSession() override { ++wheelEnds; }

    // The last animation arrives where it was headed.
    void completeAnimation()
    {
        // A copy, not a reference: onEnd may start a further animation, which appends to this list
        // and can move its storage while the callback runs. The list must not be empty.
        Animation animation = animations.last();
        pixels = animation.to;
        if (onMoved)
            onMoved();
        animation.onEnd();
    }
    // The user moves the list.
    void userMoveTo(double offset)
    {
        pixels = offset;
        if (onMoved)
            onMoved();
    }
};

// Keeps the state and what it asks about in one object. The callbacks capture this, so a harness
// has to stay where it was built. state is declared last and therefore destroyed first, while the
// position it was given still exists.
struct TranscriptScrollHarness {
    test::FakeClock clock;
    TranscriptFakeScrollPosition position;
    bool live = false;
    bool loading = false;
    std::optional<QString> chatId = QStringLiteral("chat-1");
    QList<std::pair<QString, bool>> messages;
    int rebuilds = 0;
    std::unique_ptr<AiTranscriptScrollState> state;

    TranscriptScrollHarness()
    {
        AiTranscriptScrollState::Host host;
        host.mounted = [] { return true; };
        host.liveChat = [this] { return live; };
        host.panelLoading = [this] { return loading; };
        host.selectedChatId = [this] { return chatId; };
        host.messagesLoading = [] { return false; };
        host.transcriptEmpty = [this] { return messages.isEmpty(); };
        host.lastMessage = [this]() -> std::optional<std::pair<QString, bool>> {
            if (messages.isEmpty())
                return std::nullopt;
            return messages.last();
        };
        host.rebuild = [this] { ++rebuilds; };
        state = std::make_unique<AiTranscriptScrollState>(std::move(host));
        state->setPosition(&position);
        // Set only once state exists, since the callback dereferences it unchecked. The state's
        // own jumps come back through it as well, not only the user's moves.
        position.onMoved = [this] { state->onUserScroll(); };
    }

    // The list grows below a view that sat at its bottom.
    void grow(double by)
    {
        // The extent grows before the state hears of it and the offset stays put: at 1000 of 1000,
        // grow(20) leaves the view 20 short of the new end. max must hold a value here.
        position.max = *position.max + by;
        state->onStreamSurfaceChanged();
    }
    void atBottomOf(double max)
    {
        // The extent comes first, so that the move reports an offset equal to the end and not one
        // beyond it.
        position.max = max;
        position.userMoveTo(max);
    }
};

} // namespace

// The sign does not count: 300 and -300 both take 224 ms. Following a stream has a scale of its
// own, where 10 takes 160 ms instead of 200. Without it, 1.5 still gives 0 while 2 already gives
// 200.
TEST(TranscriptScrollTest, DurationsGrowWithTheDistanceWithinTheirBounds)
{
    struct Case {
        double distance;
        bool streamFollow;
        qint64 ms;
    };
    const QList<Case> cases = {
        {300, true, 224},  {2000, false, 480}, {10, false, 200}, {-300, true, 224}, {1.5, false, 0},
        {10, true, 160},   {5000, true, 360},  {500, false, 380}, {2, false, 200},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiTranscriptScrollState::durationForScrollDelta(c.distance, c.streamFollow), c.ms) << c.distance;
}

TEST(TranscriptScrollTest, AStreamingReplyIsFollowedByAJumpOrAnAnimation)
{
    TranscriptScrollHarness h;
    h.live = true;
    h.atBottomOf(1000);
    h.grow(20);
    // Growth is answered after 80 ms: at 79 nothing has moved, and one more millisecond brings the
    // jump. The 20 here are near enough for a jump, the 300 further down get an animation.
    h.clock.advance(79);
    EXPECT_EQ(*h.position.pixels, 1000);
    h.clock.advance(1);
    EXPECT_EQ(*h.position.pixels, 1020);
    EXPECT_TRUE(h.position.animations.isEmpty());

    h.grow(300);
    h.clock.advance(80);
    ASSERT_EQ(h.position.animations.size(), 1);
    EXPECT_EQ(h.position.animations.last().durationMs, 224);
    EXPECT_EQ(h.position.animations.last().to, 1320);
    EXPECT_TRUE(h.state->programmaticScroll());
    // The list grows again while the animation runs: the end goes on to it.
    h.grow(100);
    // The extent is 1420 by now, but the running animation still heads for 1320 and no second one
    // starts beside it. Its end finds 100 left and starts the next at once, without another wait
    // on the clock.
    h.clock.advance(80);
    EXPECT_EQ(h.position.animations.size(), 1);
    h.position.completeAnimation();
    EXPECT_TRUE(h.state->stickToBottom());
    ASSERT_EQ(h.position.animations.size(), 2);
    EXPECT_EQ(h.position.animations.last().to, 1420);
    EXPECT_TRUE(h.state->programmaticScroll());
    h.position.completeAnimation();
    EXPECT_FALSE(h.state->programmaticScroll());
    EXPECT_FALSE(h.state->smoothScrollInFlight());
    EXPECT_EQ(h.position.animations.size(), 2);
}

TEST(TranscriptScrollTest, UpwardMovesBreakTheStickOnlyBeyondHalfAPixel)
{
    TranscriptScrollHarness h;
    h.atBottomOf(1000);
    h.position.towardsTop = true;
    // From 1000 to 999.5 is exactly half a pixel and keeps the stick; the next step, to 998.9, is
    // 0.6 and breaks it.
    h.position.userMoveTo(999.5);
    EXPECT_TRUE(h.state->stickToBottom());
    h.position.userMoveTo(998.9);
    EXPECT_FALSE(h.state->stickToBottom());

    // During a user scroll the direction need not be known.
    TranscriptScrollHarness other;
    other.atBottomOf(1000);
    // towardsTop stays false in this harness, so it is the open session that makes one pixel
    // upwards count.
    other.state->onUserScrollSessionStart();
    other.position.userMoveTo(999);
    EXPECT_FALSE(other.state->stickToBottom());
}

TEST(TranscriptScrollTest, DuringADragAStreamIsNotFollowedButANewPromptGoesToTheBottom)
{
    TranscriptScrollHarness h;
    h.live = true;
    h.messages = {{QStringLiteral("u1"), true}, {QStringLiteral("a1"), false}};
    h.state->onTranscriptChanged(2, true, false);
    h.atBottomOf(1000);
    // A reveal still settling would hold the view at the bottom and hide whether the stream was
    // followed, so it has to be over before the drag. Ten frames cap the wait.
    for (int frame = 0; frame < 10 && h.state->revealSettleActive(); ++frame)
        AfterFrame::pump();
    ASSERT_FALSE(h.state->revealSettleActive());
    h.state->onUserScrollSessionStart();
    h.grow(300);
    h.clock.advance(200);
    h.state->onUserScrollSessionEnd();
    h.grow(300);
    // Counted from the end of the drag, the block still holds at 1199 ms. The extent has grown
    // twice by 300, to 1600, with the view left at 1000.
    h.clock.advance(1199);
    EXPECT_EQ(*h.position.pixels, 1000);
    EXPECT_TRUE(h.position.animations.isEmpty());
    EXPECT_TRUE(h.state->isUserScrollBlockingFollow());

    // The user sends while the scroll still blocks: that goes to the bottom.
    h.messages.append({QStringLiteral("u2"), true});
    // The new message is in the list before this call, because the host callbacks read the list
    // when the state asks for the last message.
    h.state->onTranscriptChanged(3, true, false);
    AfterFrame::pump();
    ASSERT_EQ(h.position.animations.size(), 1);
    EXPECT_EQ(h.position.animations.last().to, 1600);
    // 600 are left to go. 420 ms is more than the 360 that even 5000 gets when following a stream,
    // so this duration is on the other scale.
    EXPECT_EQ(h.position.animations.last().durationMs, 420);
}

TEST(TranscriptScrollTest, ExpandingABlockBreaksTheStick)
{
    TranscriptScrollHarness h;
    h.live = true;
    h.atBottomOf(1000);
    h.grow(300);
    h.clock.advance(80);
    ASSERT_TRUE(h.state->smoothScrollInFlight());
    // Written straight to the field, without onMoved: a view caught on its way from 1000 to 1300.
    // The state can learn of it only by asking for the offset.
    h.position.pixels = 1100;
    h.state->breakStickToBottomFromUserScroll();
    EXPECT_FALSE(h.state->stickToBottom());
    EXPECT_FALSE(h.state->smoothScrollInFlight());
    EXPECT_FALSE(h.state->programmaticScroll());
    // The animation is stopped where it was.
    EXPECT_EQ(h.position.jumps.last(), 1100);
    // The stopped animation's end, when it comes, changes nothing.
    h.position.animations.last().onEnd();
    EXPECT_FALSE(h.state->stickToBottom());
    h.grow(50);
    // Far beyond the 80 ms a follow waits, so a count that is still 1 means the growth was left
    // alone.
    h.clock.advance(500);
    EXPECT_FALSE(h.state->stickToBottom());
    EXPECT_EQ(h.position.animations.size(), 1);
}

TEST(TranscriptScrollTest, ARevealStaysAtTheBottomUntilTheExtentSettles)
{
    struct Case {
        const char *what;
        QList<double> extents; // max extent seen by each pass
        int passes;
    };
    // In the first case 500, 800 and three times 900 make the five passes. In the second the
    // extent never repeats, so only the limit on passes can end the settling.
    const QList<Case> cases = {
        {"settles after three equal passes", {500, 800, 900, 900, 900, 900, 900, 900, 900}, 5},
        {"stops after eight passes", {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 9},
    };
    for (const Case &c : cases) {
        TranscriptScrollHarness h;
        h.messages = {{QStringLiteral("u1"), true}, {QStringLiteral("a1"), false}};
        h.position.max = c.extents.first();
        h.state->tryCompleteInitialChatReveal();
        EXPECT_TRUE(h.state->revealSettleActive()) << c.what;
        int frame = 0;
        // The bound of 20 frames turns a reveal that never settles into a failed expectation
        // instead of an endless loop.
        while (h.state->revealSettleActive() && frame < 20) {
            h.position.max = c.extents.value(frame, c.extents.last());
            AfterFrame::pump();
            // The second condition includes the frame that ends the settling, when the state is no
            // longer active: that pass too must leave the view at the end.
            if (h.state->revealSettleActive() || frame < c.extents.size()) {
                EXPECT_EQ(*h.position.pixels, *h.position.max) << c.what << " frame " << frame;
            }
            ++frame;
        }
        EXPECT_FALSE(h.state->revealSettleActive()) << c.what;
        EXPECT_EQ(h.state->settlePassCount(), c.passes) << c.what;
        EXPECT_TRUE(h.state->stickToBottom()) << c.what;
    }
}

TEST(TranscriptScrollTest, WithoutALaidOutPositionNoButtonAndNoFade)
{
    TranscriptScrollHarness h;
    h.atBottomOf(1000);
    h.position.userMoveTo(200);
    EXPECT_FALSE(h.state->nearBottom());
    EXPECT_TRUE(h.state->showTopFade());
    EXPECT_TRUE(h.state->showBottomFade());
    h.position.pixels.reset();
    // Resetting the field calls nobody, so the state is told by hand.
    h.state->onUserScroll();
    EXPECT_TRUE(h.state->nearBottom());
    EXPECT_FALSE(h.state->showTopFade());
    EXPECT_FALSE(h.state->showBottomFade());
    h.state->setPosition(nullptr);
    // Requested and run with no position set, so neither the call nor its after-frame part may
    // rely on one.
    h.state->scrollToBottomAfterLayout();
    AfterFrame::pump();
    EXPECT_TRUE(h.state->nearBottom());
}

TEST(TranscriptScrollTest, TheKitsSmoothPositionServesTheScrollLogic)
{
    test::FakeClock clock;
    OrvaneSmoothScrollController controller;
    QObject owner;
    AiTranscriptControllerScrollPosition port(&controller);
    EXPECT_FALSE(port.isLaidOut());
    OrvaneScrollPosition *position =
        controller.createScrollPosition(std::make_shared<OrvaneScrollPhysics>(), Qt::Vertical, &owner);
    controller.attach(position);
    position->applyViewportDimension(400);
    position->applyContentDimensions(0, 1000);
    ASSERT_TRUE(port.isLaidOut());
    EXPECT_EQ(port.maxExtent(), 1000.0);

    // An animation reports its end once, when it arrives.
    int ends = 0;
    port.animateTo(1000, 224, [&ends] { ++ends; });
    // Half of the 224 ms, so no end may be reported yet. The 400 that follow go well past it, and
    // the count must still be 1.
    clock.advance(112);
    EXPECT_EQ(ends, 0);
    clock.advance(400);
    EXPECT_EQ(port.offset(), 1000.0);
    EXPECT_EQ(ends, 1);
    // One interrupted by a jump ends too.
    port.animateTo(0, 480, [&ends] { ++ends; });
    // Only 32 of 480 ms, far from arriving, so the second end can come from nothing but the jump.
    clock.advance(32);
    port.jumpTo(500);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(port.offset(), 500.0);

    // A wheel glide ended by the panel stays where it got to.
    auto *smooth = qobject_cast<OrvaneSmoothScrollPosition *>(position);
    ASSERT_NE(smooth, nullptr);
    position->pointerScroll(-300);
    ASSERT_TRUE(smooth->isWheelRunActive());
    EXPECT_TRUE(port.userScrollingTowardsTop());
    clock.advance(16);
    // One 16 ms step into the glide. Were the glide to run on after the session's end, the offset
    // would move during the next 500 ms towards the wheel target, which lies further up.
    const double reached = *port.offset();
    port.endWheelSession();
    EXPECT_FALSE(smooth->isWheelRunActive());
    clock.advance(500);
    EXPECT_EQ(port.offset(), reached);
    EXPECT_GT(reached, smooth->wheelTargetPixels());
}
