/*
 * Drives the design canvas web view against a fake platform and a fake clock, so loads, retries
 * and focus hand-over run with no browser and no real waiting. A test builds the widget, takes the
 * page from the platform and reads what the widget did to it: addresses loaded, caches cleared,
 * scripts run. Loads are started from the event loop, so processEvents() has to run before those
 * lists are read. A load ends when a test calls finishLoad() or failLoad(), and a retry comes when
 * the test advances the clock.
 */
#include "app/core/after_frame.h"
#include "app/design/design_canvas_keyboard_bridge_helper.h"
#include "app/ide/design/design_canvas_web_view_widget.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_web_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

int keyScripts(const test::FakeWebViewController &page)
{
    int n = 0;
    for (const QString &script : page.scripts)
        n += script.contains(QLatin1String("KeyboardEvent")) ? 1 : 0;
    return n;
}

// Counts by a word in the script text, so a sweep script that stopped naming serviceWorker would
// read as no sweep at all.
int sweepScripts(const test::FakeWebViewController &page)
{
    int n = 0;
    for (const QString &script : page.scripts)
        n += script.contains(QLatin1String("serviceWorker")) ? 1 : 0;
    return n;
}

} // namespace

TEST(DesignCanvasWebViewTest, LoadsTheCacheBustingAddress)
{
    test::FakeClock clock;
    test::ScopedFakeWebView web;
    DesignCanvasWebViewWidget view(QStringLiteral(" https://p.example/app/ "), 3, true);
    test::FakeWebViewController *page = web.platform().page();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->preview);
    test::processEvents();
    ASSERT_EQ(page->loadedUrls.size(), 1);
    // The spaces around the address are trimmed, and revision 3 supplies both v and r.
    EXPECT_EQ(page->loadedUrls[0].toString(), QStringLiteral("https://p.example/app/?v=3&r=3"));
    EXPECT_EQ(page->cacheClears, 1);

    view.setInputs(QStringLiteral("https://p.example/app/?v=9"), 2, true);
    test::processEvents();
    // An address that brings its own v keeps it: v=9 stays, while r takes the revision, 2.
    EXPECT_EQ(page->loadedUrls.last().toString(), QStringLiteral("https://p.example/app/?v=9&r=2"));
    EXPECT_EQ(page->cacheClears, 2);
    view.setInputs(QStringLiteral("https://p.example/app/?v=9"), 2, false);
    test::processEvents();
    // Changing just the last argument is not a new load: address and revision are as before, so
    // the count stays at 2.
    EXPECT_EQ(page->loadedUrls.size(), 2);
}

TEST(DesignCanvasWebViewTest, MissingAddressAndPlatform)
{
    test::FakeClock clock;
    {
        test::ScopedFakeWebView web;
        DesignCanvasWebViewWidget noScheme(QStringLiteral("p.example/app"), 1, true);
        EXPECT_EQ(noScheme.messageText(), QStringLiteral("Preview URL is missing."));
        DesignCanvasWebViewWidget fileUrl(QStringLiteral("file:///etc/passwd"), 1, true);
        EXPECT_EQ(fileUrl.messageText(), QStringLiteral("Preview URL is missing."));
        // Both addresses were refused before a page was created, so the platform's counter is
        // still 0.
        EXPECT_EQ(web.platform().created, 0);
    }
    // The fake platform ended with the block above, so this widget finds no web view and reports
    // that, although its address is valid.
    DesignCanvasWebViewWidget none(QStringLiteral("https://p.example/"), 1, true);
    EXPECT_TRUE(none.isUnsupported());
    EXPECT_EQ(none.messageText(), QStringLiteral("Design needs the desktop WebView to run the app here."));
}

TEST(DesignCanvasWebViewTest, RetriesEightTimesThenShowsTheNinthError)
{
    test::FakeClock clock;
    test::ScopedFakeWebView web;
    DesignCanvasWebViewWidget view(QStringLiteral("https://p.example/"), 1, true);
    test::FakeWebViewController *page = web.platform().page();
    test::processEvents();
    // Failure n is answered by load n + 1: after failure 1 there is still one load at 999 ms and
    // there are two at 1000 ms. Eight rounds therefore end with nine loads, and the message stays
    // empty throughout.
    for (int failure = 1; failure <= 8; ++failure) {
        page->failLoad(503);
        EXPECT_EQ(view.messageText(), QString()) << failure;
        clock.advance(999);
        EXPECT_EQ(page->loadedUrls.size(), failure) << "a retry waits a second";
        clock.advance(1);
        test::processEvents();
        EXPECT_EQ(page->loadedUrls.size(), failure + 1);
    }
    // The ninth failure finds the eight retries used up, so its status becomes the message and
    // five more seconds bring no load.
    page->failLoad(404);
    EXPECT_EQ(view.messageText(), QStringLiteral("HTTP_404"));
    clock.advance(5000);
    EXPECT_EQ(page->loadedUrls.size(), 9);

    // A new build starts over with a fresh budget.
    view.setInputs(QStringLiteral("https://p.example/"), 2, true);
    test::processEvents();
    EXPECT_EQ(view.messageText(), QString());
    EXPECT_EQ(view.retryCount(), 0);
    EXPECT_EQ(page->loadedUrls.size(), 10);
    // A failure that is retried again shows that the budget was really restored, not just reported
    // as 0.
    page->failLoad(503);
    clock.advance(1000);
    test::processEvents();
    EXPECT_EQ(page->loadedUrls.size(), 11);
    page->finishLoad();
    EXPECT_EQ(view.messageText(), QString());
}

TEST(DesignCanvasWebViewTest, SweepsServiceWorkersOncePerLoad)
{
    test::FakeClock clock;
    test::ScopedFakeWebView web;
    DesignCanvasWebViewWidget view(QStringLiteral("https://p.example/app/"), 1, false);
    test::FakeWebViewController *page = web.platform().page();
    test::processEvents();
    page->finishLoad();
    test::processEvents();
    EXPECT_EQ(sweepScripts(*page), 1);
    // The reload the sweep causes finds the key remembered.
    page->finishLoad();
    test::processEvents();
    EXPECT_EQ(sweepScripts(*page), 1);
    // Revision 2 at the same address counts as a new key, so the next finished load sweeps again.
    view.setInputs(QStringLiteral("https://p.example/app/"), 2, false);
    test::processEvents();
    page->finishLoad();
    test::processEvents();
    EXPECT_EQ(sweepScripts(*page), 2);
}

TEST(DesignCanvasWebViewTest, ReplaysHostKeysOnlyWhileFocusIsElsewhere)
{
    test::FakeClock clock;
    test::ScopedFakeWebView web;
    // Declared after the fake platform so that it is destroyed first, taking its child widgets,
    // the web view among them, while the platform still exists.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *button = new QWidget;
    button->setFocusPolicy(Qt::StrongFocus);
    auto *view = new DesignCanvasWebViewWidget(QStringLiteral("https://p.example/"), 1, true);
    layout->addWidget(field);
    layout->addWidget(button);
    layout->addWidget(view);
    window.show();
    // The focus checks need an active window; without one hasFocus() stays false.
    QApplication::setActiveWindow(&window);
    test::FakeWebViewController *page = web.platform().page();
    test::processEvents();

    button->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The button accepts focus but takes no text, so the arrow is claimed for the page and
    // replayed as a script.
    EXPECT_TRUE(view->onHostKey(down));
    test::processEvents();
    EXPECT_EQ(keyScripts(*page), 1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(view->onHostKey(enter));
    QKeyEvent controlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(view->onHostKey(controlA));

    // With a text field focused the letter belongs to the host. The script count staying at 1
    // shows that it did not reach the page.
    field->setFocus();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(view->onHostKey(letter));
    test::processEvents();
    EXPECT_EQ(keyScripts(*page), 1);

    view->setInputs(QStringLiteral("https://p.example/"), 1, false);
    button->setFocus();
    // The last input is now false, and the same arrow that was claimed above is declined although
    // the button has focus.
    EXPECT_FALSE(view->onHostKey(down));

    // The window regaining focus hands focus to the page after 700 ms.
    view->setInputs(QStringLiteral("https://p.example/"), 1, true);
    AfterFrame::pump();
    test::processEvents();
    EXPECT_FALSE(button->hasFocus()) << "showing the page takes focus from an idle host";
    // Focus goes back to the button so that the end of the test can tell whether the re-arm moved
    // it.
    button->setFocus();
    const qsizetype before = page->scripts.size();
    DesignCanvasKeyboardBridgeHelper::noteHostWindowFocused();
    // 699 ms and then 1 ms pin the delay from both sides: no script yet, then exactly one more.
    clock.advance(699);
    AfterFrame::pump();
    EXPECT_EQ(page->scripts.size(), before);
    clock.advance(1);
    AfterFrame::pump();
    test::processEvents();
    ASSERT_EQ(page->scripts.size(), before + 1);
    EXPECT_EQ(page->scripts.last(), DesignCanvasKeyboardBridgeHelper::focusScript());
    EXPECT_TRUE(button->hasFocus()) << "a re-arm leaves host focus alone";
}

TEST(DesignCanvasWebViewTest, ReleasesThePageWhenItGoes)
{
    test::FakeClock clock;
    test::ScopedFakeWebView web;
    auto view = std::make_unique<DesignCanvasWebViewWidget>(QStringLiteral("https://p.example/"), 1, true);
    test::FakeWebViewController *page = web.platform().page();
    ASSERT_NE(page, nullptr);
    view.reset();
    // Gives any deferred cleanup a turn before the platform is asked. The page pointer taken above
    // must not be used from here on, since the page is gone.
    test::processEvents();
    EXPECT_EQ(web.platform().page(), nullptr);
}
