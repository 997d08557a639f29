/*
 * Feeds lifecycle changes to AppLifecycleHelper and checks, from an ordered list of names, which
 * listeners ran. Events come in through the application's own state signal or straight through
 * lifecycleEvents().add(). checkAppLifeCycle() has to be called first, since events before it
 * reach no listener. The later tests change the listener lists during and between runs.
 */
#include "app/platform/app_lifecycle_helper.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

struct LifecycleRecorder {
    AppLifecycleHelper helper;
    QStringList calls;

    // The callback keeps a pointer to this recorder, so the recorder must stay where it is for as
    // long as the callback can run.
    LifecycleCallback record(const QString &name)
    {
        return LifecycleCallback([this, name] { calls << name; });
    }
};

} // namespace

TEST(AppLifecycleHelperTest, ApplicationStatesRunTheMatchingList)
{
    struct Case {
        Qt::ApplicationState state;
        QStringList expected;
    };
    // Inactive runs neither list, while hidden and suspended both count as a pause.
    const Case cases[] = {
        {Qt::ApplicationActive, {"resume"}},
        {Qt::ApplicationInactive, {}},
        {Qt::ApplicationHidden, {"pause"}},
        {Qt::ApplicationSuspended, {"pause"}},
    };
    for (const auto &c : cases) {
        LifecycleRecorder r;
        r.helper.addOnResumeListener(r.record("resume"));
        r.helper.addOnPauseListener(r.record("pause"));
        r.helper.checkAppLifeCycle();
        // Emitting the signal by hand reaches its listeners without changing the state that
        // qGuiApp itself reports.
        Q_EMIT qGuiApp->applicationStateChanged(c.state);
        EXPECT_EQ(r.calls, c.expected) << int(c.state);
    }

    LifecycleRecorder r;
    r.helper.addOnPauseListener(r.record("pause"));
    r.helper.checkAppLifeCycle();
    // No row of the table above leads to detached, so it is fed in directly; it runs the pause
    // list too.
    r.helper.lifecycleEvents().add(AppLifecycleState::detached);
    EXPECT_EQ(r.calls, QStringList{"pause"});
}

TEST(AppLifecycleHelperTest, NothingIsDispatchedBeforeCheckAndOnlyOnceAfterRepeatedChecks)
{
    LifecycleRecorder r;
    r.helper.addOnResumeListener(r.record("resume"));
    r.helper.lifecycleEvents().add(AppLifecycleState::resumed);
    EXPECT_TRUE(r.calls.isEmpty());

    r.helper.checkAppLifeCycle();
    r.helper.checkAppLifeCycle();
    EXPECT_TRUE(r.helper.listening());
    r.helper.lifecycleEvents().add(AppLifecycleState::resumed);
    // A single entry proves two things: the event sent before the check was not kept and replayed,
    // and the second check did not subscribe again.
    EXPECT_EQ(r.calls, QStringList{"resume"});
}

TEST(AppLifecycleHelperTest, CallbackRemovingItselfDuringAPauseRunLetsTheOthersRun)
{
    LifecycleRecorder r;
    r.helper.checkAppLifeCycle();
    const LifecycleCallback first = r.record("first");
    // Declared before it is assigned because the lambda has to name the callback it removes.
    LifecycleCallback self;
    self = LifecycleCallback([&] {
        r.calls << "self";
        r.helper.removeOnPauseListener(self);
    });
    r.helper.addOnPauseListener(first);
    r.helper.addOnPauseListener(self);
    r.helper.addOnPauseListener(r.record("last"));

    r.helper.lifecycleEvents().add(AppLifecycleState::paused);
    EXPECT_EQ(r.calls, (QStringList{"first", "self", "last"}));

    r.calls.clear();
    // Hidden runs the same list as paused, now without "self".
    r.helper.lifecycleEvents().add(AppLifecycleState::hidden);
    EXPECT_EQ(r.calls, (QStringList{"first", "last"}));
}

TEST(AppLifecycleHelperTest, CallbackAddedDuringARunJoinsTheNextRun)
{
    LifecycleRecorder r;
    r.helper.checkAppLifeCycle();
    // Without this flag each run of the adder would register one more "late" listener.
    bool added = false;
    r.helper.addOnResumeListener(LifecycleCallback([&] {
        r.calls << "adder";
        if (!added) {
            added = true;
            r.helper.addOnResumeListener(r.record("late"));
        }
    }));

    r.helper.lifecycleEvents().add(AppLifecycleState::resumed);
    EXPECT_EQ(r.calls, QStringList{"adder"});
    r.helper.lifecycleEvents().add(AppLifecycleState::resumed);
    EXPECT_EQ(r.calls, (QStringList{"adder", "adder", "late"}));
}

TEST(AppLifecycleHelperTest, SameCallbackTwiceRunsTwiceAndRemovalTakesTheFirstOccurrence)
{
    LifecycleRecorder r;
    r.helper.checkAppLifeCycle();
    // Kept in a variable because removal needs the same callback again; a second record("twice")
    // would make a different one.
    const LifecycleCallback twice = r.record("twice");
    r.helper.addOnPauseListener(twice);
    r.helper.addOnPauseListener(r.record("other"));
    r.helper.addOnPauseListener(twice);

    r.helper.lifecycleEvents().add(AppLifecycleState::paused);
    EXPECT_EQ(r.calls, (QStringList{"twice", "other", "twice"}));

    r.calls.clear();
    // Taking the first of "twice, other, twice" leaves "other, twice". Taking the last would leave
    // "twice, other".
    r.helper.removeOnPauseListener(twice);
    r.helper.removeOnPauseListener(LifecycleCallback([] {})); // not in the list: no effect
    r.helper.lifecycleEvents().add(AppLifecycleState::paused);
    EXPECT_EQ(r.calls, (QStringList{"other", "twice"}));
}
