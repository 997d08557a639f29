/*
 * Checks how NavigationModalObserver counts open workspace-exit confirmations. The rules tests
 * call the observer's callbacks directly with routes they own, while the fixture tests let a real
 * Navigator report dialogs being opened, closed and replaced. In both, the count must follow the
 * matching routes, never drop below zero, and signal a change when it moves.
 */
#include "app/platform/navigation_modal_observer.h"
#include "app/platform/navigator.h"

#include <QCoreApplication>
#include <QDialog>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The routes carry no dialog and no page builder, since kind and name are what the observer goes
// by. The caller owns the result and has to keep it alive while the observer is called with it.
std::unique_ptr<Route> modalTestRoute(RouteKind kind, const QString &name)
{
    if (kind == RouteKind::popup)
        return std::make_unique<PopupRoute>(nullptr, RouteSettings{name, {}});
    return std::make_unique<PageRoute>(RouteSettings{name, {}}, nullptr, kind == RouteKind::fullscreenDialog);
}

const QString kWorkspaceExitName = QStringLiteral("orvane.modal.workspace_exit");

} // namespace

class NavigationModalObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nav.setRoute(QStringLiteral("/ProjectEditorView"), [](const QVariant &) { return new QWidget; });
        nav.pushNamed(QStringLiteral("/ProjectEditorView"));
        // Added after the base page is pushed, so a test starts with an observer that has been
        // told of no route.
        nav.addObserver(&observer);
        nav.show();
    }
    void TearDown() override
    {
        // The observer is declared after the navigator and so is destroyed before it. Removing it
        // here keeps the navigator from holding a pointer to an observer that is gone.
        nav.removeObserver(&observer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Navigator nav;
    NavigationModalObserver observer;
};

TEST(NavigationModalObserverRulesTest, OnlyOverlayModalsNamedWorkspaceExitCount)
{
    struct Case {
        RouteKind kind;
        QString name;
        bool counts;
    };
    // Both overlay kinds count, a plain page does not even with the right name. The name is
    // compared exactly: a trailing space or a capital O is enough to miss.
    const std::vector<Case> cases{
        {RouteKind::popup, kWorkspaceExitName, true},
        {RouteKind::fullscreenDialog, kWorkspaceExitName, true},
        {RouteKind::page, kWorkspaceExitName, false},
        {RouteKind::popup, QStringLiteral("orvane.modal.workspace_exit "), false},
        {RouteKind::popup, QStringLiteral("Orvane.modal.workspace_exit"), false},
        {RouteKind::popup, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " kind " + std::to_string(int(c.kind)));
        NavigationModalObserver observer;
        QSignalSpy changes(&observer, &ChangeNotifier::changed);
        auto route = modalTestRoute(c.kind, c.name);
        observer.didPush(route.get(), nullptr);
        EXPECT_EQ(observer.hasWorkspaceExitModal(), c.counts);
        EXPECT_EQ(changes.count(), c.counts ? 1 : 0);
        // For the rows that did not count, this also shows that removing such a route leaves the
        // count at 0.
        observer.didRemove(route.get(), nullptr);
        EXPECT_EQ(observer.workspaceExitModalCount(), 0);
    }
}

TEST(NavigationModalObserverRulesTest, ReplaceIsRemoveThenPush)
{
    NavigationModalObserver observer;
    auto exitA = modalTestRoute(RouteKind::popup, kWorkspaceExitName);
    auto exitB = modalTestRoute(RouteKind::popup, kWorkspaceExitName);
    auto plain = modalTestRoute(RouteKind::popup, QStringLiteral("other"));

    // The new route is the first argument and the old one the second. With no old route this is a
    // plain push, 0 to 1.
    observer.didReplace(exitA.get(), nullptr);
    EXPECT_EQ(observer.workspaceExitModalCount(), 1);
    // One confirmation leaves and another arrives, so the count ends at 1 again.
    observer.didReplace(exitB.get(), exitA.get());
    EXPECT_EQ(observer.workspaceExitModalCount(), 1);
    observer.didReplace(plain.get(), exitB.get());
    EXPECT_EQ(observer.workspaceExitModalCount(), 0);
    // The old route leaves first: a count that is already 0 stays there, then
    // the new confirmation counts.
    observer.didReplace(exitA.get(), exitB.get());
    EXPECT_EQ(observer.workspaceExitModalCount(), 1);
}

TEST_F(NavigationModalObserverTest, TwoConfirmationsOpenedOneClosedStillHasOne)
{
    QSignalSpy changes(&observer, &ChangeNotifier::changed);
    QDialog first;
    QDialog second;
    QDialog unrelated;
    nav.showDialogRoute(&first, {kWorkspaceExitName, {}});
    nav.showDialogRoute(&unrelated, {QStringLiteral("orvane.modal.other"), {}});
    nav.showDialogRoute(&second, {kWorkspaceExitName, {}});
    EXPECT_EQ(observer.workspaceExitModalCount(), 2);

    // The dialogs are closed from the top down: second, unrelated, first.
    second.reject();
    EXPECT_TRUE(observer.hasWorkspaceExitModal());
    EXPECT_EQ(observer.workspaceExitModalCount(), 1);
    unrelated.accept();
    EXPECT_EQ(observer.workspaceExitModalCount(), 1);
    first.accept();
    EXPECT_FALSE(observer.hasWorkspaceExitModal());
    // Two openings and two closings of confirmations make four changes; the unrelated dialog adds
    // none.
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(NavigationModalObserverTest, ClosingMoreThanWereOpenedKeepsZero)
{
    // The observer is taken off while the first confirmation opens, so the navigator ends up
    // holding two and the observer has counted one.
    nav.removeObserver(&observer);
    QDialog before;
    nav.showDialogRoute(&before, {kWorkspaceExitName, {}});
    nav.addObserver(&observer);
    QDialog after;
    nav.showDialogRoute(&after, {kWorkspaceExitName, {}});
    QSignalSpy changes(&observer, &ChangeNotifier::changed);

    // Removing every route takes both confirmations away; only one was counted.
    nav.pushNamedAndRemoveUntil(QStringLiteral("/ProjectEditorView"), &Navigator::keepNone);
    EXPECT_FALSE(before.isVisible());
    EXPECT_FALSE(after.isVisible());
    EXPECT_EQ(observer.workspaceExitModalCount(), 0);
    // The first removal takes the count from 1 to 0 and signals. The second finds it at 0 and
    // stays silent.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(NavigationModalObserverTest, ReplacingAConfirmationOnTheNavigator)
{
    QDialog exitDialog;
    QDialog otherDialog;
    nav.showDialogRoute(&exitDialog, {kWorkspaceExitName, {}});
    // Replacing the top route also closes the dialog that belonged to it.
    nav.pushReplacement(std::make_unique<PopupRoute>(&otherDialog, RouteSettings{QStringLiteral("other"), {}}));
    EXPECT_FALSE(exitDialog.isVisible());
    EXPECT_EQ(observer.workspaceExitModalCount(), 0);
    // The count follows the new route's kind and name, so a full-screen page with the
    // confirmation's name raises it just as a dialog does.
    nav.pushReplacement(modalTestRoute(RouteKind::fullscreenDialog, kWorkspaceExitName));
    EXPECT_EQ(observer.workspaceExitModalCount(), 1);
    EXPECT_EQ(nav.routeNames(), (QStringList{"/ProjectEditorView", kWorkspaceExitName}));
}
