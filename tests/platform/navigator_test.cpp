/*
 * Tests the Navigator's route stack from the outside: how names turn into pages, which page shows,
 * when routes complete, and what observers are told. The fixture registers builders for four names
 * and a generator for a fifth, and a recording observer turns each callback into a line of text,
 * so order can be compared as a list. Dialog tests go both ways, from a closing dialog to its
 * route and from a removed route to its dialog. Pages that leave are deleted later, so tests that
 * depend on this deliver the pending deletions themselves.
 */
#include "app/core/orvane_assert.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_observer.h"
#include "app/platform/navigator_pop_guard.h"
#include "tests/fixtures/log_capture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;

// Writes every observer callback as one line: "push B over A".
class RecordingNavigatorObserver : public NavigatorObserver {
public:
    QStringList events;

    // A null route, meaning nothing below, is written as "-".
    static QString nameOf(const Route *route) { return route ? route->settings().name : QStringLiteral("-"); }

    void didPush(Route *route, Route *previous) override
    {
        events << QStringLiteral("push %1 over %2").arg(nameOf(route), nameOf(previous));
    }
    void didPop(Route *route, Route *previous) override
    {
        events << QStringLiteral("pop %1 to %2").arg(nameOf(route), nameOf(previous));
    }
    void didRemove(Route *route, Route *previous) override
    {
        events << QStringLiteral("remove %1 above %2").arg(nameOf(route), nameOf(previous));
    }
    void didReplace(Route *newRoute, Route *oldRoute) override
    {
        // The callback gets the new route first, but the line names the old one first.
        events << QStringLiteral("replace %1 with %2").arg(nameOf(oldRoute), nameOf(newRoute));
    }
};

namespace {

// A page that says which route built it and with what.
QWidget *namedNavigatorTestPage(const QString &name, const QVariant &arguments)
{
    // The object name lets a test find the page among the navigator's children, and the property
    // shows which arguments reached the builder.
    auto *page = new QLabel(name);
    page->setObjectName(name);
    page->setProperty("builtWith", arguments);
    return page;
}

void processNavigatorDeferredDeletes()
{
    // No event loop runs in these tests, so objects given to deleteLater() would stay alive.
    // Naming the event type delivers the pending deletions and nothing else.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"A", "B", "C", "D"}) {
            const QString route = QString::fromLatin1(name);
            // The name is captured by value because the builder runs long after the loop's string
            // is gone.
            nav.setRoute(route, [route](const QVariant &args) { return namedNavigatorTestPage(route, args); });
        }
        // Asked for names that have no builder of their own. Returning null here means the name is
        // unknown, and the push then gives null.
        nav.setRouteGenerator([](const RouteSettings &settings) -> std::unique_ptr<Route> {
            if (settings.name != QLatin1String("Generated"))
                return nullptr;
            auto route = std::make_unique<PageRoute>(
                settings, [](const QVariant &args) { return namedNavigatorTestPage(QStringLiteral("Generated"), args); });
            // Zero differs from the default duration, so a test can tell that the generator's own
            // route was used and not one made afresh.
            route->setTransitionDurations(0, 0);
            return route;
        });
        nav.addObserver(&observer);
        nav.resize(400, 300);
        nav.show();
    }

    void TearDown() override
    {
        nav.removeObserver(&observer);
        processNavigatorDeferredDeletes();
    }

    // Searches all descendants, so it also finds a page that is hidden below the top one.
    QWidget *page(const QString &name) const { return nav.findChild<QWidget *>(name); }

    Navigator nav;
    RecordingNavigatorObserver observer;
};

TEST_F(NavigatorTest, NamedRoutesThenGeneratorThenNothing)
{
    Route *a = nav.pushNamed(QStringLiteral("A"), 42);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->settings().arguments, QVariant(42));
    EXPECT_EQ(page(QStringLiteral("A"))->property("builtWith"), QVariant(42));
    EXPECT_EQ(a->kind(), RouteKind::page);
    EXPECT_EQ(a->transitionDurationMs(), PageRoute::kDefaultTransitionMs);

    Route *generated = nav.pushNamed(QStringLiteral("Generated"), QStringLiteral("x"));
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->settings().name, QStringLiteral("Generated"));
    EXPECT_EQ(generated->transitionDurationMs(), 0);
    EXPECT_EQ(generated->reverseTransitionDurationMs(), 0);
    EXPECT_EQ(nav.currentPage()->property("builtWith"), QVariant(QStringLiteral("x")));

    test::LogCapture logs;
    EXPECT_EQ(nav.pushNamed(QStringLiteral("Nowhere")), nullptr);
    // An unknown name must be noticed before any route is removed: keepNone would otherwise have
    // emptied the stack, yet both pages are still there.
    EXPECT_EQ(nav.pushNamedAndRemoveUntil(QStringLiteral("Nowhere"), &Navigator::keepNone), nullptr);
    EXPECT_EQ(nav.routeNames(), (QStringList{"A", "Generated"}));
    EXPECT_EQ(logs.count(QStringLiteral("Navigator: no route named Nowhere")), 2);
}

TEST_F(NavigatorTest, ObserversSeeEveryChangeInOrder)
{
    nav.pushNamed(QStringLiteral("A"));
    nav.pushNamed(QStringLiteral("B"));
    nav.pushReplacementNamed(QStringLiteral("C"));
    nav.pushNamed(QStringLiteral("D"));
    nav.pop();
    // The condition picks the route to keep. Routes are removed from the top down until it holds,
    // so C goes and A stays.
    nav.pushNamedAndRemoveUntil(QStringLiteral("B"), [](const Route &r) { return r.settings().name == "A"; });
    nav.pushNamedAndRemoveUntil(QStringLiteral("D"), &Navigator::keepNone);

    // The stack goes A, AB, AC, ACD, AC, AB, D. The push is reported before the removals, and
    // names the route that will end up below the new one: B is pushed "over A" although C is still
    // there at that moment. With keepNone there is no such route, hence "-".
    const QStringList expected{
        "push A over -",    "push B over A",  "replace B with C", "push D over C",     "pop D to C",
        "push B over A",    "remove C above A", "push D over -",  "remove B above -",  "remove A above -",
    };
    EXPECT_EQ(observer.events, expected);
    EXPECT_EQ(nav.routeNames(), QStringList{"D"});
}

TEST_F(NavigatorTest, OnlyTheTopPageShowsAndLeftPagesAreUnmountedThenDeleted)
{
    nav.pushNamed(QStringLiteral("A"));
    nav.pushNamed(QStringLiteral("B"));
    // A QPointer turns null when its widget is deleted, which is how the test tells a page that
    // has left from one that is gone.
    QPointer<QWidget> a = page(QStringLiteral("A"));
    QPointer<QWidget> b = page(QStringLiteral("B"));
    // A widget inside the page shows that the lookups climb through parents.
    auto *inner = new QWidget(b);

    EXPECT_EQ(nav.currentPage(), b.data());
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(Navigator::of(inner), &nav);
    EXPECT_EQ(Navigator::routeOf(inner), nav.topRoute());
    EXPECT_TRUE(Navigator::isMounted(inner));
    EXPECT_TRUE(Navigator::isMounted(&nav));
    EXPECT_FALSE(Navigator::isMounted(nullptr));

    // Made before the pop, while B's route is still the top one.
    QSignalSpy completed(nav.topRoute(), &Route::completed);
    nav.pop(QStringLiteral("done"));
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0).at(0), QVariant(QStringLiteral("done")));
    // Gone from the navigator at once, deleted only when the event loop
    // runs: a page may be popped from inside its own click handler.
    ASSERT_TRUE(b);
    EXPECT_FALSE(Navigator::isMounted(inner));
    EXPECT_EQ(Navigator::of(inner), nullptr);
    EXPECT_EQ(nav.currentPage(), a.data());
    EXPECT_TRUE(a->isVisible());
    processNavigatorDeferredDeletes();
    EXPECT_FALSE(b);
    EXPECT_TRUE(a);
}

TEST_F(NavigatorTest, PageWrapperHoldsThePageAndContextsStillFindTheirRoute)
{
    // The layout moves the page into the frame, and the frame is then what the route and the
    // navigator treat as the page. Looking up the route from the inner page has to climb through
    // the frame.
    nav.setPageWrapper([](QWidget *p, const Route &route) {
        auto *frame = new QWidget;
        frame->setObjectName(QStringLiteral("frame of ") + route.settings().name);
        (new QVBoxLayout(frame))->addWidget(p);
        return frame;
    });
    Route *a = nav.pushNamed(QStringLiteral("A"));
    EXPECT_EQ(a->widget()->objectName(), QStringLiteral("frame of A"));
    EXPECT_EQ(Navigator::routeOf(page(QStringLiteral("A"))), a);
    EXPECT_EQ(nav.currentPage(), a->widget());
}

TEST_F(NavigatorTest, PopDispositionAndMaybePop)
{
    Route *a = nav.pushNamed(QStringLiteral("A"));
    // The last route is not popped: it bubbles, and maybePop() gives false so that the caller can
    // act instead.
    EXPECT_EQ(a->popDisposition(), RoutePopDisposition::bubble);
    EXPECT_FALSE(nav.canPop());
    EXPECT_FALSE(nav.maybePop());
    EXPECT_EQ(nav.routeNames(), QStringList{"A"});

    Route *b = nav.pushNamed(QStringLiteral("B"));
    bool allowLeaving = false;
    auto *field = new QWidget(page(QStringLiteral("B")));
    // The guard sits on a field inside the page, not on the page itself, so guards have to be
    // found at any depth. Its condition reads allowLeaving anew each time, which lets the test
    // change the answer later.
    auto *guard = new NavigatorPopGuard(field, [&] { return allowLeaving; });
    QSignalSpy blocked(guard, &NavigatorPopGuard::popBlocked);
    EXPECT_EQ(b->popDisposition(), RoutePopDisposition::doNotPop);
    // A refused pop also gives true, because the request was dealt with: the guard signalled and
    // the stack stayed as it was.
    EXPECT_TRUE(nav.maybePop());
    EXPECT_EQ(blocked.count(), 1);
    EXPECT_EQ(nav.routeNames(), (QStringList{"A", "B"}));

    // A guard on the first route wins over bubbling, as on any other.
    new NavigatorPopGuard(page(QStringLiteral("A")), [] { return false; });
    EXPECT_EQ(a->popDisposition(), RoutePopDisposition::doNotPop);

    allowLeaving = true;
    EXPECT_EQ(b->popDisposition(), RoutePopDisposition::pop);
    EXPECT_TRUE(nav.maybePop());
    // Still 1, since a pop that is allowed does not signal the guard.
    EXPECT_EQ(blocked.count(), 1);
    EXPECT_EQ(nav.routeNames(), QStringList{"A"});
}

TEST_F(NavigatorTest, FullScreenDialogIsAnOverlayPage)
{
    nav.pushNamed(QStringLiteral("A"));
    // The last argument makes the page a full-screen dialog. It counts as an overlay and as a page
    // at once, and so becomes the current page, unlike a popup.
    Route *sheet = nav.push(std::make_unique<PageRoute>(
        RouteSettings{QStringLiteral("Sheet"), {}}, [](const QVariant &a) { return namedNavigatorTestPage("Sheet", a); },
        true));
    EXPECT_EQ(sheet->kind(), RouteKind::fullscreenDialog);
    EXPECT_TRUE(sheet->isOverlayModal());
    EXPECT_TRUE(sheet->isPageRoute());
    EXPECT_EQ(nav.currentPage(), page(QStringLiteral("Sheet")));
}

TEST_F(NavigatorTest, DialogRouteFollowsTheDialog)
{
    nav.pushNamed(QStringLiteral("A"));
    auto *dialog = new QDialog;
    auto *button = new QWidget(dialog);
    Route *route = nav.showDialogRoute(dialog, {QStringLiteral("confirm"), {}});
    ASSERT_NE(route, nullptr);
    QSignalSpy completed(route, &Route::completed);

    EXPECT_EQ(route->kind(), RouteKind::popup);
    EXPECT_TRUE(route->isOverlayModal());
    EXPECT_FALSE(route->isPageRoute());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(Navigator::of(button), &nav);
    EXPECT_EQ(Navigator::routeOf(button), route);
    // The page below stays the page shown.
    EXPECT_EQ(nav.currentPage(), page(QStringLiteral("A")));

    // The opener's own slot runs after the route has left.
    QStringList seenByOpener;
    // Connected after showDialogRoute(), and slots run in the order they were connected.
    QObject::connect(dialog, &QDialog::finished, dialog, [&] { seenByOpener = nav.routeNames(); });
    dialog->accept();
    EXPECT_EQ(seenByOpener, QStringList{"A"});
    ASSERT_EQ(completed.count(), 1);
    // The dialog's result code becomes the value the route completes with.
    EXPECT_EQ(completed.at(0).at(0), QVariant(int(QDialog::Accepted)));
    EXPECT_FALSE(Navigator::isMounted(button));
    EXPECT_EQ(observer.events, (QStringList{"push A over -", "push confirm over A", "pop confirm to A"}));
    delete dialog;
}

TEST_F(NavigatorTest, NavigatorClosesTheDialogsItTakesAway)
{
    nav.pushNamed(QStringLiteral("A"));
    QDialog popped;
    QDialog removed;
    QSignalSpy poppedFinished(&popped, &QDialog::finished);
    QSignalSpy removedFinished(&removed, &QDialog::finished);

    nav.showDialogRoute(&popped, {QStringLiteral("first"), {}});
    // The opposite direction: the value given to pop() becomes the dialog's result.
    nav.pop(7);
    ASSERT_EQ(poppedFinished.count(), 1);
    EXPECT_EQ(poppedFinished.at(0).at(0), QVariant(7));
    EXPECT_FALSE(popped.isVisible());

    nav.showDialogRoute(&removed, {QStringLiteral("second"), {}});
    nav.pushNamedAndRemoveUntil(QStringLiteral("B"), &Navigator::keepNone);
    ASSERT_EQ(removedFinished.count(), 1);
    // A route that is removed rather than popped has no result to pass on, so its dialog finishes
    // as rejected.
    EXPECT_EQ(removedFinished.at(0).at(0), QVariant(int(QDialog::Rejected)));
    EXPECT_EQ(nav.routeNames(), QStringList{"B"});
    // Skips the pushes of A and "first".
    EXPECT_EQ(observer.events.mid(2), (QStringList{"pop first to A", "push second over A", "push B over -",
                                                   "remove second above -", "remove A above -"}));
}

TEST_F(NavigatorTest, DialogClosedBelowTheTopOrDestroyedIsRemoved)
{
    nav.pushNamed(QStringLiteral("A"));
    QDialog lower;
    auto *doomed = new QDialog;
    nav.showDialogRoute(&lower, {QStringLiteral("lower"), {}});
    nav.showDialogRoute(doomed, {QStringLiteral("doomed"), {}});
    // Closing a dialog that is not on top takes just its own route out. It is reported as a
    // removal, whereas the top one below is reported as a pop.
    lower.reject();
    EXPECT_EQ(nav.routeNames(), (QStringList{"A", "doomed"}));
    // Deleted without being closed first; the route must not outlive its dialog on the stack.
    delete doomed;
    EXPECT_EQ(nav.routeNames(), QStringList{"A"});
    EXPECT_EQ(observer.events.mid(3), (QStringList{"remove lower above A", "pop doomed to A"}));
}

TEST_F(NavigatorTest, AttachedDialogIsARouteOnlyWhileOpen)
{
    nav.pushNamed(QStringLiteral("A"));
    QDialog dialog;
    Route *route = nav.attachPopupRoute(&dialog, {QStringLiteral("later"), {}});
    ASSERT_NE(route, nullptr);
    // Attaching adds the route but leaves showing the dialog to the caller.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(nav.routeNames(), (QStringList{"A", "later"}));
    dialog.show();
    dialog.done(3);
    EXPECT_EQ(nav.routeNames(), QStringList{"A"});
}

TEST_F(NavigatorTest, NavigatingFromAnObserverIsRefused)
{
    struct Reentrant : NavigatorObserver {
        Navigator *nav = nullptr;
        // A marker that is never dereferenced. Being neither null nor a real route, it lets the
        // check for nullptr prove that the nested push was tried and refused.
        Route *attempt = reinterpret_cast<Route *>(1);
        void didPush(Route *route, Route *) override
        {
            // Limited to A so that the push of B would not set off another one.
            if (route->settings().name == QLatin1String("A"))
                attempt = nav->pushNamed(QStringLiteral("B"));
        }
    } reentrant;
    reentrant.nav = &nav;
    nav.addObserver(&reentrant);
    // With throwing on, the failed assertion would leave the push as an exception. Off, the null
    // result and the log line can be checked. The setting outlives the test, so it is switched
    // back right after the push.
    setAssertThrows(false);
    test::LogCapture logs;
    nav.pushNamed(QStringLiteral("A"));
    setAssertThrows(true);
    // The observer is a local, so it has to be taken off before the test ends.
    nav.removeObserver(&reentrant);

    EXPECT_EQ(reentrant.attempt, nullptr);
    EXPECT_EQ(nav.routeNames(), QStringList{"A"});
    EXPECT_EQ(logs.count(QStringLiteral("Assertion failed")), 1);
}

TEST_F(NavigatorTest, RouteInstalledTwiceIsRefusedAndKeptByItsOwner)
{
    Route *first = nav.pushNamed(QStringLiteral("A"));
    ASSERT_NE(first, nullptr);
    setAssertThrows(false);
    test::LogCapture logs;
    // This second unique_ptr claims a route the navigator already owns. The refusal must give up
    // the pointer without deleting it, or the stack would be left with a route that is gone.
    Route *again = nav.push(std::unique_ptr<Route>(first));
    setAssertThrows(true);

    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(logs.count(QStringLiteral("Assertion failed")), 1);
    EXPECT_EQ(nav.routeNames(), QStringList{"A"});
    // Still the navigator's own: it is replaced and completes as usual.
    QSignalSpy completed(first, &Route::completed);
    nav.pushNamed(QStringLiteral("B"));
    nav.pop();
    nav.pushReplacementNamed(QStringLiteral("C"));
    EXPECT_EQ(nav.routeNames(), QStringList{"C"});
    // The spy watches A's route alone, so popping B adds nothing. The single completion comes from
    // C replacing A.
    EXPECT_EQ(completed.count(), 1);
}

TEST(NavigatorLifetimeTest, DestroyingTheNavigatorWithDialogsOpen)
{
    // Declared before the navigator so that it outlives it, together with the dialog it owns.
    QWidget otherWindow;
    auto nav = std::make_unique<Navigator>();
    RecordingNavigatorObserver observer;
    nav->addObserver(&observer);
    nav->setRoute(QStringLiteral("A"), [](const QVariant &) { return new QWidget; });
    nav->pushNamed(QStringLiteral("A"));
    // A dialog without a parent is taken over by the navigator, while one that has a parent keeps
    // it. The QPointers show afterwards which of them were deleted.
    QPointer<QDialog> adopted = new QDialog;
    QPointer<QDialog> foreign = new QDialog(&otherWindow);
    QPointer<Route> foreignRoute = nav->showDialogRoute(foreign, {QStringLiteral("foreign"), {}});
    nav->showDialogRoute(adopted, {QStringLiteral("adopted"), {}});
    // Counted just before the navigator goes, so any callback made while it is being destroyed
    // would show as a difference.
    const int eventsBefore = observer.events.size();

    nav.reset();
    // The adopted dialog went with the navigator, the other one stays its
    // owner's, and nobody was told about routes of a navigator that is gone.
    EXPECT_FALSE(adopted);
    EXPECT_FALSE(foreignRoute);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(observer.events.size(), eventsBefore);
    // Closing the dialog now must not reach for the route or the navigator, as both are gone.
    foreign->accept();
}
