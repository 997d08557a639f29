/*
 * Checks the chrome around workbench panels: a framed shell, the widgets that publish a screen
 * rectangle to the native host for the pointer cursor, and the capture helper they share with the
 * split. PointerCaptureRecorder plays the host: it keeps the calls with their arguments and gives
 * the answer a test chose. Rectangle updates are deferred, so a test changes geometry, runs
 * AfterFrame::pump() and then counts the recorded calls. The helper is a single shared instance,
 * which is why calls are looked up by strip id.
 */
#include "app/core/after_frame.h"
#include "app/core/log.h"
#include "app/ide/workbench/ide_native_cursor_region.h"
#include "app/ide/workbench/ide_panel_shell.h"
#include "app/ide/workbench/ide_split_pointer_capture_helper.h"
#include "app/ide/workbench/ide_two_pane_split.h"
#include "tests/fixtures/log_capture.h"
#include "tests/ide/workbench/pointer_capture_recorder.h"

#include <QImage>
#include <QLabel>

#include <memory>

#include <gtest/gtest.h>

using namespace orvane;

TEST(IdePanelShell, FramesItsChildInsideBorderAndPadding)
{
    auto *child = new QLabel(QStringLiteral("child"));
    // The right margin of 6 narrows the frame to 200 − 6 = 194. The border then takes 2 px on each
    // side, leaving the child 190 × 96.
    IdePanelShell shell(child, QMargins(0, 0, 6, 0));
    shell.resize(200, 100);
    shell.show();
    EXPECT_EQ(shell.frameRect(), QRect(0, 0, 194, 100));
    // The 2 px border is drawn inside the frame; the child sits within it.
    EXPECT_EQ(child->geometry(), QRect(2, 2, 190, 96));

    // The child covers the inside of the frame, so it has to be hidden before the grab can show
    // the shell's own fill.
    child->hide();
    const QImage picture = shell.grab().toImage();
    EXPECT_EQ(QColor(picture.pixel(100, 50)).rgb() & 0xFFFFFF, 0x1A1A26u);
    // The outer padding is not part of the frame.
    EXPECT_NE(QColor(picture.pixel(197, 50)).rgb() & 0xFFFFFF, 0x1A1A26u);
}

TEST(IdeNativeCursorRegion, SendsItsRectangleAfterTheFrameAndOnlyWhenItMoved)
{
    // Declared before the window, the recorder is destroyed after it and is still there when the
    // window's children go.
    PointerCaptureRecorder host;
    QWidget window;
    window.resize(300, 200);
    auto *region = new IdeNativeCursorRegion(new QLabel(QStringLiteral("Run")), IdePointerHitCursor::click, &window);
    region->setGeometry(10, 20, 80, 30);
    window.show();
    const int id = region->hitStripId();
    // Showing the window only schedules the update; nothing reaches the host until the pump.
    EXPECT_TRUE(host.callsOf(QStringLiteral("setHitStrip"), id).isEmpty());
    AfterFrame::pump();
    auto sent = host.callsOf(QStringLiteral("setHitStrip"), id);
    ASSERT_EQ(sent.size(), 1);
    // The host works in screen coordinates, so the region's corner is mapped from the window
    // before comparing.
    const QPoint origin = window.mapToGlobal(QPoint(10, 20));
    EXPECT_EQ(sent[0].arguments.value(QStringLiteral("x")).toDouble(), origin.x());
    EXPECT_EQ(sent[0].arguments.value(QStringLiteral("y")).toDouble(), origin.y());
    EXPECT_EQ(sent[0].arguments.value(QStringLiteral("width")).toDouble(), 80.0);
    EXPECT_EQ(sent[0].arguments.value(QStringLiteral("height")).toDouble(), 30.0);
    EXPECT_EQ(sent[0].arguments.value(QStringLiteral("cursor")).toString(), QStringLiteral("click"));

    // A relayout to the same place sends nothing; a move of one pixel does.
    region->scheduleSync();
    AfterFrame::pump();
    EXPECT_EQ(host.callsOf(QStringLiteral("setHitStrip"), id).size(), 1);
    region->move(11, 20);
    AfterFrame::pump();
    EXPECT_EQ(host.callsOf(QStringLiteral("setHitStrip"), id).size(), 2);

    // Deleting the region withdraws its strip at once, without waiting for a pump.
    delete region;
    EXPECT_EQ(host.callsOf(QStringLiteral("clearHitStrip"), id).size(), 1);
}

TEST(IdeNativeCursorRegion, ABoxWithoutSizeSendsNothingUntilLaidOut)
{
    PointerCaptureRecorder host;
    QWidget window;
    auto *region = new IdeNativeCursorRegion(new QWidget, IdePointerHitCursor::click, &window);
    region->setGeometry(0, 0, 0, 0);
    window.show();
    AfterFrame::pump();
    EXPECT_TRUE(host.callsOf(QStringLiteral("setHitStrip"), region->hitStripId()).isEmpty());
    region->resize(40, 20);
    AfterFrame::pump();
    EXPECT_EQ(host.callsOf(QStringLiteral("setHitStrip"), region->hitStripId()).size(), 1);
}

TEST(IdeSplitPointerCaptureHelper, HalfAPixelInAnyMeasureIsAMove)
{
    const QRectF sent(10, 20, 80, 30);
    struct Case {
        QRectF now;
        bool moved;
    };
    // The first row shifts all four measures by 0.4 and still counts as unmoved, so the
    // differences are not added up. The other rows change one measure by exactly 0.5, which shows
    // that the limit itself is already a move.
    const Case cases[] = {
        {QRectF(10.4, 20.4, 80.4, 29.6), false},
        {QRectF(10.5, 20, 80, 30), true},
        {QRectF(10, 19.5, 80, 30), true},
        {QRectF(10, 20, 80.5, 30), true},
        {QRectF(10, 20, 80, 30.5), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IdeSplitPointerCaptureHelper::stripMoved(sent, c.now), c.moved) << c.now.x() << c.now.y();
}

TEST(IdeSplitPointerCaptureHelper, RegionsAndSplitsShareOneCounter)
{
    PointerCaptureRecorder host;
    // Ids are handed out at construction, so the three must be made in this order with nothing
    // else taking an id in between.
    IdeNativeCursorRegion first(new QWidget);
    IdeNativeCursorRegion second(new QWidget);
    IdeTwoPaneSplit split(new QWidget, new QWidget);
    EXPECT_EQ(second.hitStripId(), first.hitStripId() + 1);
    EXPECT_EQ(split.hitStripId(), second.hitStripId() + 1);
    EXPECT_TRUE(IdeSplitPointerCaptureHelper::instance().hasHitStripHandler(split.hitStripId()));
}

TEST(IdeSplitPointerCaptureHelper, UnansweredCallsAreSilentAndFailuresLogOneLine)
{
    orvane::test::LogCapture logs;
    auto &capture = IdeSplitPointerCaptureHelper::instance();
    {
        // No host handler at all, as on this platform.
        capture.setHitStrip(900, QRectF(0, 0, 6, 100));
        // The log check further down covers these calls too: it expects the failed clearHitStrip
        // as the one line, so a call without a host must log nothing.
        capture.start([](double) {}, [] {});
        EXPECT_FALSE(capture.nativeCaptureActive());
        capture.stop();
    }
    PointerCaptureRecorder host;
    host.answer = MethodResult::failure(QStringLiteral("boom"), QStringLiteral("host said no"));
    capture.clearHitStrip(900);
    EXPECT_EQ(logs.lines(), QStringList{QStringLiteral("IdeSplitPointerCaptureHelper.clearHitStrip: host said no")});

    // A host that reports the button already up ends the capture at once.
    host.answer = MethodResult::success(QVariantMap{{QStringLiteral("buttonDown"), false}});
    bool released = false;
    // The release callback runs inside start(), before it returns, so the flag can be read without
    // pumping. The host is also told to stop, as its last call.
    capture.start([](double) {}, [&] { released = true; });
    EXPECT_TRUE(released);
    EXPECT_FALSE(capture.nativeCaptureActive());
    EXPECT_EQ(host.calls.last().method, QStringLiteral("stop"));
}
