/*
 * Exercises the window start-up sequence, the title bar and its bands, the real Qt window manager
 * and the brand logo reader. Most chrome tests create a FakeWindowManager and read the calls and
 * state flags it records, while the QtWindowManager tests act on real widgets. Title bar changes
 * are put off until after the frame, so a test calls frame() before it looks at a settled bar. The
 * start-up tests run DesktopWindowHelper::init() to its end and then compare what the manager was
 * told. The logo tests compare pictures pixel by pixel, against the PNG or against byte arrays
 * built in the test.
 */
#include "app/core/after_frame.h"
#include "app/core/frame_phase.h"
#include "app/platform/brand_logo.h"
#include "app/platform/desktop_window_helper.h"
#include "app/platform/orvane_desktop_chrome.h"
#include "app/platform/qt_window_manager.h"
#include "tests/fixtures/fake_window_manager.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QResource>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Counts the paints of whatever default bar the chrome shows.
class PaintCounter : public QObject {
public:
    // The total over every bar the filter sits on, since one counter can watch several bars in
    // turn.
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget, so watching a bar does not change what it
        // paints.
        return false;
    }
};

// One frame: queued after-frame work, then pending paints.
void frame()
{
    // The pump comes first, so that layout and paint events posted by the after-frame work are
    // delivered within this same call.
    AfterFrame::pump();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Builds a page with a toolbar band at the top and a stretch that takes the rest of the height.
// The page has no parent, so the caller must put it into a layout or delete it.
QWidget *screenWithBand()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(new OrvaneDesktopToolbarChrome(new QLabel(QStringLiteral("tools")), QColor(0xFF101014)));
    column->addStretch(1);
    return page;
}

} // namespace

// The position and the visible size are judged apart. A missing position becomes 0,0, while a
// missing visible size, or one with a zero side, is replaced by the full display size: 0x1000
// gives 1920x1080. A given position is kept even then, so 10,20 with no visible size gives a
// rectangle that reaches past the display by 10 and 20 pixels.
TEST(DesktopWindowHelperTest, WorkAreaBoundsFollowTheVisibleAreaWhenItIsUsable)
{
    struct Case {
        const char *name;
        std::optional<QPoint> position;
        std::optional<QSize> visible;
        QRect expected;
    } cases[] = {
        {"work area", QPoint(0, 28), QSize(1920, 1052), QRect(0, 28, 1920, 1052)},
        {"no visible size", QPoint(10, 20), std::nullopt, QRect(10, 20, 1920, 1080)},
        {"zero width", QPoint(0, 0), QSize(0, 1000), QRect(0, 0, 1920, 1080)},
        {"zero height", QPoint(0, 0), QSize(1000, 0), QRect(0, 0, 1920, 1080)},
        {"no position", std::nullopt, QSize(1800, 1000), QRect(0, 0, 1800, 1000)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DesktopWindowHelper::workAreaBoundsForDisplay(QSize(1920, 1080), c.position, c.visible),
                  c.expected)
            << c.name;
    }
}

// The call list is compared as a whole, so a step that is missing, repeated or out of order fails
// the case. The bounds are set before maximising, and a minimised window is restored before its
// bounds are set.
TEST(DesktopWindowHelperTest, InitConfiguresThenShowsMaximisedOverTheWorkArea)
{
    struct Case {
        const char *name;
        // The window is already minimised when init() starts, which adds one "restore" ahead of
        // the first setBounds.
        bool minimizedAtStart;
        // The fake minimises itself when shown, so the restore, bounds and maximise steps must run
        // again between "show" and "focus".
        bool minimizedOnShow;
        // The fake loses its maximised state when shown; only "maximize" is repeated then, as the
        // bounds still hold.
        bool unmaximizedOnShow;
        QStringList expected;
    } cases[] = {
        {"plain", false, false, false,
         {"ensureInitialized", "hide", "applyStartOptions", "setPreventClose:1", "setBounds:0,40,1920x1040",
          "maximize", "show", "focus"}},
        {"minimised before", true, false, false,
         {"ensureInitialized", "hide", "applyStartOptions", "setPreventClose:1", "restore",
          "setBounds:0,40,1920x1040", "maximize", "show", "focus"}},
        {"minimised by the system on show", false, true, false,
         {"ensureInitialized", "hide", "applyStartOptions", "setPreventClose:1", "setBounds:0,40,1920x1040",
          "maximize", "show", "restore", "setBounds:0,40,1920x1040", "maximize", "focus"}},
        {"shown un-maximised", false, false, true,
         {"ensureInitialized", "hide", "applyStartOptions", "setPreventClose:1", "setBounds:0,40,1920x1040",
          "maximize", "show", "maximize", "focus"}},
    };
    for (const auto &c : cases) {
        FakeWindowManager wm;
        // The visible area starts 40 pixels down and is 1040 high, which is where the expected
        // 0,40,1920x1040 comes from.
        wm.display = DisplayInfo{QSize(1920, 1080), QPoint(0, 40), QSize(1920, 1040)};
        wm.minimized = c.minimizedAtStart;
        wm.minimizedOnShow = c.minimizedOnShow;
        wm.unmaximizedOnShow = c.unmaximizedOnShow;
        // The helper is one shared instance, so init() must run its full sequence for each new
        // manager and not skip steps because an earlier case already ran them.
        runTask(DesktopWindowHelper::instance().init(wm));
        EXPECT_EQ(wm.calls, c.expected) << c.name;
        EXPECT_TRUE(wm.maximizedState) << c.name;
        EXPECT_EQ(wm.startOptions.title, QStringLiteral("Orvane Vivodur"));
        EXPECT_EQ(wm.startOptions.minimumSize, QSize(1024, 680));
        // The top byte is the alpha: FF means the background must be opaque.
        EXPECT_EQ(wm.startOptions.background.rgba(), 0xFF1A1A26u);
    }
}

// A display lookup that fails must not stop the start-up. The failure is logged, the window gets
// the fixed 1440x900 size with no setBounds call, and it still ends up maximised.
TEST(DesktopWindowHelperTest, FailedFillLogsAndFallsBackToTheFixedSize)
{
    FakeWindowManager wm;
    wm.failDisplay = true;
    LogCapture logs;
    runTask(DesktopWindowHelper::instance().init(wm));
    // Ends the test on an empty log, because first() below needs at least one line.
    ASSERT_FALSE(logs.lines().isEmpty());
    EXPECT_TRUE(logs.lines().first().startsWith(
        QStringLiteral("DesktopWindowHelper: failed to fill work area: display service unavailable")))
        << logs.lines().first().toStdString();
    EXPECT_EQ(wm.size, QSize(1440, 900));
    EXPECT_FALSE(wm.calls.join(u' ').contains(QStringLiteral("setBounds")));
    EXPECT_TRUE(wm.maximizedState);
}

// A display of 0x0 with no visible size leads to bounds without area. Here the lookup itself
// succeeded, so the fixed-size fallback must not run either: both setBounds and setSize have to be
// absent.
TEST(DesktopWindowHelperTest, NonPositiveBoundsChangeNothing)
{
    FakeWindowManager wm;
    wm.display = DisplayInfo{QSize(0, 0), std::nullopt, std::nullopt};
    runTask(DesktopWindowHelper::instance().init(wm));
    EXPECT_FALSE(wm.calls.join(u' ').contains(QStringLiteral("setBounds")));
    EXPECT_FALSE(wm.calls.join(u' ').contains(QStringLiteral("setSize")));
}

TEST(DesktopWindowHelperTest, PageFrameInsetsTwentyFourAtTheSides)
{
    QLabel *child = new QLabel(QStringLiteral("page"));
    // The frame becomes the parent of the label, so deleting the frame through this pointer frees
    // the label as well.
    std::unique_ptr<QWidget> frameWidget(DesktopWindowHelper::pageFrame(child));
    EXPECT_EQ(frameWidget->layout()->contentsMargins(), QMargins(24, 0, 24, 0));
    EXPECT_EQ(child->parentWidget(), frameWidget.get());
}

// The controller tracks who holds the toolbar, and the spy counts changes of the overall answer.
// The count goes to 1 when the first holder arrives, to 2 when the last one leaves and to 3 when a
// new one arrives.
TEST(WindowBarControllerTest, RetainReleaseAndDisposeNotifyOnlyOnChange)
{
    OrvaneWindowBarController controller;
    QSignalSpy spy(&controller, &ChangeNotifier::changed);
    QObject a, b;
    controller.retain(&a);
    EXPECT_EQ(spy.count(), 1);
    // The same owner counts once, so retaining again is silent, and the single release further
    // down is enough to let go.
    controller.retain(&a);
    EXPECT_EQ(spy.count(), 1);
    // This owner holds nothing, so its release must not queue a notification; the frame that
    // follows would deliver one.
    controller.release(&b);
    frame();
    EXPECT_EQ(spy.count(), 1);
    // A release notifies after the frame, not at once.
    controller.release(&a);
    EXPECT_EQ(spy.count(), 1);
    frame();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(controller.hasToolbar());

    // Inside a frame the notification is moved after it.
    {
        // While this scope lives, the code counts as running inside a frame, so the retain that
        // notified at once above has to wait here.
        FramePhase::Scope insideFrame;
        controller.retain(&b);
        EXPECT_EQ(spy.count(), 2);
    }
    frame();
    EXPECT_EQ(spy.count(), 3);

    // After dispose() both calls are ignored. The hold taken before it therefore stays, and
    // hasToolbar() remains true even though that owner asks to be released.
    controller.dispose();
    controller.retain(&a);
    controller.release(&b);
    frame();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(controller.hasToolbar());
}

// There is no bar right after show(). It is created only once a frame has passed without any band,
// so a screen that brings its own band does not flash the default bar first.
TEST(WindowChromeTest, FirstFrameNeverShowsTheDefaultBarAndBandsHideIt)
{
    FakeWindowManager wm;
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    OrvaneDesktopChrome chrome(content);
    chrome.resize(1200, 800);
    chrome.show();
    EXPECT_EQ(chrome.titleBar(), nullptr);
    frame();
    ASSERT_NE(chrome.titleBar(), nullptr);
    // The bar covers the full width of the chrome, 1200 pixels, and is 32 high.
    EXPECT_EQ(chrome.titleBar()->geometry(), QRect(0, 0, 1200, 32));
    renderIfAsked(&chrome, QStringLiteral("default_title_bar"));

    // Two bands (a route transition): the bar stays hidden until both leave,
    // and returns one frame after the last one left.
    auto *first = screenWithBand();
    auto *second = screenWithBand();
    stack->addWidget(first);
    first->show();
    // Showing a band does not remove the bar at once; the change takes effect with the next frame.
    EXPECT_NE(chrome.titleBar(), nullptr);
    frame();
    EXPECT_EQ(chrome.titleBar(), nullptr);
    renderIfAsked(&chrome, QStringLiteral("toolbar_band"));
    stack->addWidget(second);
    second->show();
    frame();
    // The second band still holds the toolbar, so deleting the first must leave the bar hidden
    // even after a frame.
    delete first;
    frame();
    EXPECT_EQ(chrome.titleBar(), nullptr);
    delete second;
    EXPECT_EQ(chrome.titleBar(), nullptr);
    frame();
    EXPECT_NE(chrome.titleBar(), nullptr);
}

TEST(WindowChromeTest, ScreenWithABandNeverPaintsTheDefaultBar)
{
    FakeWindowManager wm;
    PaintCounter counter;
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    // The band is already in the content when the chrome is built, unlike a band that arrives
    // later through a transition.
    stack->addWidget(screenWithBand());
    OrvaneDesktopChrome chrome(content);
    chrome.resize(1200, 800);
    // Any default bar that comes and goes is watched for paints.
    QObject::connect(chrome.controller(), &ChangeNotifier::changed, &counter, [&] {
        if (chrome.titleBar())
            chrome.titleBar()->installEventFilter(&counter);
    });
    chrome.show();
    // Several frames are run, since a bar might appear and vanish again after the first one.
    for (int i = 0; i < 4; ++i) {
        // Installing a filter twice on one object only moves it to the front in Qt, so a bar seen
        // both here and in the slot above does not count its paints twice.
        if (chrome.titleBar())
            chrome.titleBar()->installEventFilter(&counter);
        frame();
    }
    EXPECT_EQ(chrome.titleBar(), nullptr);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_TRUE(chrome.controller()->hasToolbar());
}

// Both answers come from where a widget sits in the tree. The label inside the band is active,
// while its neighbour on the same page is not, yet that neighbour still finds the controller of
// the chrome around it. The chrome itself lies outside its own scope and finds none. Nothing is
// shown, so no frame is needed for this.
TEST(WindowChromeTest, BandContentKnowsItIsInsideTheBar)
{
    FakeWindowManager wm;
    auto *inside = new QLabel(QStringLiteral("inside"));
    auto *outside = new QLabel(QStringLiteral("outside"));
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(new OrvaneDesktopToolbarChrome(inside, Qt::transparent));
    column->addWidget(outside);
    OrvaneDesktopChrome chrome(page);
    EXPECT_TRUE(OrvaneWindowBarStyle::isActive(inside));
    EXPECT_FALSE(OrvaneWindowBarStyle::isActive(outside));
    EXPECT_EQ(OrvaneWindowBarScope::maybeOf(outside), chrome.controller());
    EXPECT_EQ(OrvaneWindowBarScope::maybeOf(&chrome), nullptr);
}

// A double click travels from the drag region to the window manager, and the middle button then
// follows the manager's state: it offers restore while the window is maximised and maximize
// otherwise.
TEST(WindowChromeTest, DoubleClickTogglesMaximiseAndTheMiddleButtonFollows)
{
    FakeWindowManager wm;
    OrvaneDesktopChrome chrome(new QWidget);
    chrome.resize(1200, 800);
    chrome.show();
    frame();
    ASSERT_NE(chrome.titleBar(), nullptr);
    // These lookups have to come after frame(), because the bar that holds both widgets does not
    // exist before it.
    auto *region = chrome.titleBar()->findChild<OrvaneDesktopTitleBarDragRegion *>();
    auto *controls = chrome.titleBar()->findChild<OrvaneWindowsWindowControls *>();
    ASSERT_TRUE(region && controls);
    EXPECT_EQ(controls->middleButton()->kind(), OrvaneCaptionButton::Kind::maximize);

    // The brand ignores the pointer: a double click on it reaches the region.
    auto *brand = chrome.titleBar()->findChild<OrvaneWindowTitleBrand *>();
    ASSERT_TRUE(brand);
    EXPECT_TRUE(brand->testAttribute(Qt::WA_TransparentForMouseEvents));
    // QTest delivers the click straight to the region without looking for the widget under the
    // pointer, which is why the brand's mouse attribute is checked separately above.
    QTest::mouseDClick(region, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_TRUE(wm.maximizedState);
    EXPECT_EQ(controls->middleButton()->kind(), OrvaneCaptionButton::Kind::restore);
    QTest::mouseDClick(region, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_FALSE(wm.maximizedState);
    EXPECT_EQ(controls->middleButton()->kind(), OrvaneCaptionButton::Kind::maximize);

    // Press and move starts the system's drag.
    QTest::mousePress(region, Qt::LeftButton, {}, QPoint(300, 10));
    // The event states the held button itself: a move event has NoButton as its own button and
    // carries LeftButton among the pressed ones. From the press at 300,10 it travels 10 pixels
    // right and 2 down.
    QMouseEvent move(QEvent::MouseMove, QPointF(310, 12), region->mapToGlobal(QPointF(310, 12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(region, &move);
    QTest::mouseRelease(region, Qt::LeftButton, {}, QPoint(310, 12));
    // One press and move must ask for the drag exactly once, and the earlier double clicks must
    // not have asked for it at all.
    EXPECT_EQ(wm.calls.count(QStringLiteral("startDragging")), 1);
}

TEST(WindowChromeTest, CaptionButtonsActOnTheWindowAndCloseGoesToTheGate)
{
    FakeWindowManager wm;
    OrvaneWindowsWindowControls controls;
    // The buttons are found by object name, so renaming captionMinimize or captionClose breaks
    // this lookup.
    auto *minimize = controls.findChild<OrvaneCaptionButton *>(QStringLiteral("captionMinimize"));
    auto *close = controls.findChild<OrvaneCaptionButton *>(QStringLiteral("captionClose"));
    ASSERT_TRUE(minimize && close);
    EXPECT_GE(minimize->minimumWidth(), 46);
    EXPECT_EQ(minimize->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(minimize, Qt::LeftButton);
    EXPECT_TRUE(wm.minimized);
    // A click while the window is minimised brings it back, so the button works as a toggle.
    QTest::mouseClick(minimize, Qt::LeftButton);
    EXPECT_FALSE(wm.minimized);
    QTest::mouseClick(controls.middleButton(), Qt::LeftButton);
    EXPECT_TRUE(wm.maximizedState);
    QTest::mouseClick(controls.middleButton(), Qt::LeftButton);
    EXPECT_FALSE(wm.maximizedState);

    // Until the gate exists, close requests pass.
    wm.setPreventClose(true);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(wm.closed);
    // Cleared by hand, because the flag is still set from the first close and would hide whether
    // the next click closes the window.
    wm.closed = false;
    int gateCalls = 0;
    wm.setCloseGate([&] { ++gateCalls; });
    // With prevention on and a gate present, the click must run the gate once and leave the window
    // open.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(wm.closed);
    EXPECT_EQ(gateCalls, 1);
}

// Uses a real QWidget. No event processing stands between a call and the check of its signal
// count, so maximized and unmaximized must have been emitted by the time each call returns.
TEST(QtWindowManagerTest, MaximiseEventsAndCloseGateOnARealWindow)
{
    QWidget window;
    QtWindowManager wm(&window);
    QSignalSpy maximizedSpy(&wm, &WindowManager::maximized);
    QSignalSpy unmaximizedSpy(&wm, &WindowManager::unmaximized);
    wm.applyStartOptions(WindowStartOptions{QStringLiteral("Orvane Vivodur"), QSize(1024, 680), QColor(0xFF1A1A26)});
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.minimumSize(), QSize(1024, 680));
    wm.showWindow();
    wm.maximize();
    EXPECT_TRUE(wm.isMaximized());
    EXPECT_EQ(maximizedSpy.count(), 1);
    wm.unmaximize();
    EXPECT_EQ(unmaximizedSpy.count(), 1);

    int gateCalls = 0;
    wm.setCloseGate([&] { ++gateCalls; });
    wm.setPreventClose(true);
    // With prevention on, the request goes to the gate and the window stays visible. Once
    // prevention is off, the same call hides the window although the gate is still set.
    wm.closeWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(gateCalls, 1);
    wm.setPreventClose(false);
    wm.closeWindow();
    EXPECT_FALSE(window.isVisible());
}

// A point near a border names that edge, and a point near a corner names two at once: 998,698 in a
// 1000x700 window is 2 pixels from both the right and the bottom. A point well inside gives no
// edges.
TEST(QtWindowManagerTest, EdgesAtFindTheResizeBand)
{
    const QSize size(1000, 700);
    EXPECT_EQ(QtWindowManager::edgesAt(size, QPoint(500, 300)), Qt::Edges());
    EXPECT_EQ(QtWindowManager::edgesAt(size, QPoint(2, 300)), Qt::Edges(Qt::LeftEdge));
    EXPECT_EQ(QtWindowManager::edgesAt(size, QPoint(998, 698)), Qt::Edges(Qt::RightEdge | Qt::BottomEdge));
    EXPECT_EQ(QtWindowManager::edgesAt(size, QPoint(0, 0)), Qt::Edges(Qt::LeftEdge | Qt::TopEdge));
}

TEST(QtWindowManagerTest, TheBarAndTheMiddleButtonOfARealWindowToggleItsSizeAndGlyph)
{
    // The start-up fills the work area before maximising: restoring must
    // still give a smaller window, not just another glyph.
    const struct {
        const char *name;
        // Each entry receives both targets and uses one of them, so the loop below can run the
        // same checks for either input.
        std::function<void(OrvaneDesktopTitleBarDragRegion *, OrvaneWindowsWindowControls *)> toggle;
    } inputs[] = {
        {"double click on the bar",
         [](OrvaneDesktopTitleBarDragRegion *region, OrvaneWindowsWindowControls *) {
             QTest::mouseDClick(region, Qt::LeftButton, {}, QPoint(200, 10));
         }},
        {"middle button",
         [](OrvaneDesktopTitleBarDragRegion *, OrvaneWindowsWindowControls *controls) {
             QTest::mouseClick(controls->middleButton(), Qt::LeftButton);
         }},
    };
    for (const auto &input : inputs) {
        QWidget window;
        // The window is the parent, so the chrome is freed together with it at the end of each
        // pass.
        auto *chrome = new OrvaneDesktopChrome(new QWidget, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(chrome);
        QtWindowManager wm(&window);
        // The bar and its buttons are not handed a manager, so the one they should act on is made
        // current before the start-up runs.
        WindowManager::setCurrent(&wm);
        runTask(DesktopWindowHelper::instance().init(wm));
        frame();
        // The expected geometry is read from the screen the window is on, so the checks do not
        // depend on one screen size.
        const QRect area = window.screen()->availableGeometry();
        EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(wm.isMaximized());
        EXPECT_EQ(window.geometry(), area) << input.name;
        EXPECT_GE(window.minimumWidth(), 1024);
        EXPECT_GE(window.minimumHeight(), 680);
        ASSERT_NE(chrome->titleBar(), nullptr);
        EXPECT_EQ(chrome->titleBar()->height(), 32);
        auto *region = chrome->titleBar()->findChild<OrvaneDesktopTitleBarDragRegion *>();
        auto *controls = chrome->titleBar()->findChild<OrvaneWindowsWindowControls *>();
        ASSERT_TRUE(region && controls);
        EXPECT_EQ(controls->middleButton()->kind(), OrvaneCaptionButton::Kind::restore);
        // The offscreen screen (800 by 600) is smaller than the program's
        // minimum, which would leave no smaller size to restore to.
        window.setMinimumSize(320, 240);

        input.toggle(region, controls);
        frame();
        EXPECT_FALSE(wm.isMaximized()) << input.name;
        EXPECT_EQ(controls->middleButton()->kind(), OrvaneCaptionButton::Kind::maximize) << input.name;
        // On an 800 by 600 area with the minimum of 320 by 240 set above, four fifths gives 640 by
        // 480, centred at 80,60.
        EXPECT_EQ(window.geometry(), QtWindowManager::restoredBounds(area, window.minimumSize())) << input.name;
        EXPECT_LT(window.width(), area.width()) << input.name;
        EXPECT_LT(window.height(), area.height()) << input.name;
        EXPECT_EQ(window.geometry().center(), area.center()) << input.name;
        renderIfAsked(&window, QStringLiteral("real_window_restored"));

        // The second toggle must return to the full work area, which shows that restoring did not
        // lose the way back.
        input.toggle(region, controls);
        frame();
        EXPECT_TRUE(wm.isMaximized()) << input.name;
        EXPECT_EQ(controls->middleButton()->kind(), OrvaneCaptionButton::Kind::restore) << input.name;
        EXPECT_EQ(window.geometry(), area) << input.name;
        renderIfAsked(&window, QStringLiteral("real_window"));
        // The manager is local to this pass, so the shared pointer must be cleared before it is
        // destroyed.
        WindowManager::setCurrent(nullptr);
    }
}

// Each side is four fifths of the area, rounded, and raised to the minimum if it falls below it.
// For the area 0,28,1600x972 the height is 777.6, so 778, and the top is 28 + (972 - 778) / 2 =
// 125. For 1280x800 the height would be 640, so it becomes 680 with the top at (800 - 680) / 2 =
// 60.
TEST(QtWindowManagerTest, RestoredBoundsAreCentredFourFifthsOfTheWorkAreaWithinTheMinimum)
{
    const QSize minimum(1024, 680);
    const struct {
        QRect area;
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 1920, 1040), QRect(192, 104, 1536, 832)},
        {QRect(0, 28, 1600, 972), QRect(160, 125, 1280, 778)},
        // Too small for four fifths above the minimum: the minimum, centred.
        {QRect(0, 0, 1280, 800), QRect(128, 60, 1024, 680)},
        // Smaller than the minimum: the work area itself.
        {QRect(0, 0, 1000, 600), QRect(0, 0, 1000, 600)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtWindowManager::restoredBounds(c.area, minimum), c.expected) << c.area.width();
}

TEST(QtWindowManagerTest, ActivationOfItsOwnWindowIsFocusAndBlur)
{
    QWidget window;
    QWidget other;
    QtWindowManager wm(&window);
    QSignalSpy focused(&wm, &WindowManager::windowFocused);
    QSignalSpy blurred(&wm, &WindowManager::windowBlurred);
    // The events are sent by hand, so the result does not depend on the platform really giving
    // either window the focus.
    QEvent activate(QEvent::WindowActivate);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &activate);
    QApplication::sendEvent(&other, &activate);
    EXPECT_EQ(focused.count(), 1) << "another window's activation is not ours";
    EXPECT_EQ(blurred.count(), 0);
    QApplication::sendEvent(&window, &deactivate);
    EXPECT_EQ(blurred.count(), 1);
}

TEST(BrandLogoTest, IsTheWholeLogoFileInThePixmapFormat)
{
    // Read on its thread as the PNG it is; the picture is the one a reader
    // that finds the format by itself gives.
    const QImage expected =
        QImage(QStringLiteral(":/assets/logo/splash_logo.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(expected.isNull());
    // QImage equality also asks for equal formats, so both pictures are converted to the same one
    // before they are compared.
    const QImage logo = brandLogo().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(logo.size(), QSize(512, 512));
    EXPECT_EQ(logo, expected);
}

TEST(BrandLogoTest, ShipsTheLogoFileAsUncompressedPixmapPixels)
{
    const QResource pixels(QStringLiteral(":/assets/logo/splash_logo.pixels"));
    ASSERT_TRUE(pixels.isValid());
    // QResource::data() gives the bytes as stored, so for a compressed entry the reader below
    // would get packed data instead of pixels.
    EXPECT_EQ(pixels.compressionAlgorithm(), QResource::NoCompression) << "the first frame would inflate it";
    const QImage shipped = brandLogoImageFromPixels(QByteArrayView(pixels.data(), pixels.size()));
    const QImage decoded =
        QImage(QStringLiteral(":/assets/logo/splash_logo.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(shipped.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(shipped, decoded);
}

TEST(BrandLogoTest, PixelsFileGivesAPictureOnlyWhenItHoldsExactlyOneWholePicture)
{
    // Builds a pixels file: width and height as little-endian 32-bit numbers, then the given
    // number of 4-byte pixels. The number of pixels is independent of the sides, so a case can
    // make them disagree; a whole 3x2 picture takes 8 + 6 * 4 = 32 bytes.
    const auto file = [](quint32 width, quint32 height, qsizetype words) {
        QByteArray bytes(8, '\0');
        qToLittleEndian<quint32>(width, bytes.data());
        qToLittleEndian<quint32>(height, bytes.data() + 4);
        for (qsizetype i = 0; i < words; ++i) {
            // Full alpha keeps any colour valid in the premultiplied format, and the index gives
            // each pixel its own value, so one read from the wrong place is noticed.
            const quint32 word = 0xFF000000u | quint32(i * 0x010203);
            // Pixels are appended in the machine's own byte order, unlike the header, because the
            // 32-bit image format reads them as native words.
            bytes.append(reinterpret_cast<const char *>(&word), sizeof word);
        }
        return bytes;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        QSize size; // empty: no picture
    };
    // The side lengths at the end aim at the size calculation. 32768 * 32768 * 4 is 2^32, which
    // becomes 0 in 32 bits, and 0x80000000 * 0x80000000 * 4 is 2^64, which becomes 0 in 64 bits.
    // In both cases a wrapped size would match the empty pixel part and let the header through. A
    // width of 0xFFFFFFFF does not fit the int that QImage uses for its sides.
    const Case cases[] = {
        {"whole", file(3, 2, 6), QSize(3, 2)},
        {"one word short", file(3, 2, 5), QSize()},
        {"one word over", file(3, 2, 7), QSize()},
        {"a byte over", file(3, 2, 6) + QByteArray(1, 'x'), QSize()},
        {"header only", file(3, 2, 0), QSize()},
        {"cut inside the header", file(3, 2, 0).left(7), QSize()},
        {"nothing", QByteArray(), QSize()},
        {"no width", file(0, 2, 0), QSize()},
        {"no height", file(3, 0, 0), QSize()},
        {"the largest sides, no pixels", file(32768, 32768, 0), QSize()},
        {"sides whose byte count wraps", file(0x80000000u, 0x80000000u, 0), QSize()},
        {"larger than a picture can be", file(0xFFFFFFFFu, 1, 4), QSize()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // At an aligned address the picture reads the bytes in place; one
        // byte off, it must hold a copy of them.
        for (const qsizetype offset : {0, 1}) {
            SCOPED_TRACE(offset);
            // These bytes must outlive the picture, which at offset 0 points into them instead of
            // owning a copy.
            const QByteArray held = QByteArray(offset, '\0') + c.bytes;
            const QByteArrayView view = QByteArrayView(held).sliced(offset);
            const QImage image = brandLogoImageFromPixels(view);
            if (c.size.isEmpty()) {
                EXPECT_TRUE(image.isNull());
                continue;
            }
            ASSERT_EQ(image.size(), c.size);
            EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
            // The two sides must agree: at offset 0 the pixels start exactly 8 bytes into the
            // view, and at offset 1 they must lie elsewhere. constBits() matters here, since
            // bits() could detach the picture and move its pixels.
            EXPECT_EQ(reinterpret_cast<const char *>(image.constBits()) == view.data() + 8, offset == 0);
            for (int y = 0; y < image.height(); ++y) {
                const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    quint32 expected = 0;
                    // Copied bytewise, because at offset 1 the address is not aligned for a
                    // quint32. In a picture 3 wide, the pixel at x 2, y 1 is word 5 and starts at
                    // byte 8 + 5 * 4 = 28.
                    std::memcpy(&expected, view.data() + 8 + (y * image.width() + x) * 4, 4);
                    EXPECT_EQ(row[x], expected) << x << "," << y;
                }
            }
        }
    }
}
