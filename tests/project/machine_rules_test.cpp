/*
 * Checks the rules behind the machine screens with plain values, without a fixture, gateway or
 * clock. One group covers machine state: reading a gateway reply, deciding what a plan choice
 * leads to, picking the state each plan's tile shows and merging kinds of work. The other covers
 * wording: the question about a machine that is still on, and the countdown, progress and cover
 * shown while a project opens. Elapsed time is passed in as milliseconds, so the results do not
 * depend on when the tests run.
 */
#include "app/platform/runner_wait_copy.h"
#include "app/project/project_machine_runtime.h"
#include "app/project/project_machine_still_on_copy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

TEST(ProjectMachineRuntime, ParsesGatewayReplies)
{
    struct Case {
        const char *reply;
        QString plan;
        MachinePresence presence;
        bool busy;
        QString busyKind;
        bool running;
    };
    // The plan counts only while the machine is online or processing, so "large" in the offline
    // reply is dropped, and " free " is trimmed. An unknown status reads as offline and loses its
    // plan too. busy must be a JSON boolean: the string "true" gives false. Online without a plan
    // is not running.
    const Case cases[] = {
        {R"({"status":"offline","plan":"large"})", QString(), MachinePresence::offline, false, QString(), false},
        {R"({"status":"online"})", QString(), MachinePresence::online, false, QString(), false},
        {R"({"status":"online","plan":" free ","busy":true,"busyKind":"ai"})", QStringLiteral("free"),
         MachinePresence::online, true, QStringLiteral("ai"), true},
        {R"({"status":"processing","plan":"private","busy":"true"})", QStringLiteral("private"),
         MachinePresence::processing, false, QString(), true},
        {R"({"status":"weird","plan":"free"})", QString(), MachinePresence::offline, false, QString(), false},
    };
    for (const Case &c : cases) {
        const ProjectMachineRuntime runtime = ProjectMachineRuntime::parse(Json::parse(c.reply));
        EXPECT_EQ(runtime.plan, c.plan) << c.reply;
        EXPECT_EQ(runtime.presence, c.presence) << c.reply;
        EXPECT_EQ(runtime.busy, c.busy) << c.reply;
        EXPECT_EQ(runtime.busyKind, c.busyKind) << c.reply;
        // Any reply makes the runtime known, even one with an odd status; having no reply at all
        // gives the default value checked after the loop.
        EXPECT_TRUE(runtime.known) << c.reply;
        EXPECT_EQ(runtime.isRunning(), c.running) << c.reply;
    }
    EXPECT_EQ(ProjectMachineRuntime::parse(std::nullopt), ProjectMachineRuntime());
}

TEST(ProjectMachinePresenceHelper, ChooseTable)
{
    using K = ProjectMachineChoiceKind;
    struct Case {
        bool busy;
        const char *chosen;
        MachinePresence presence;
        const char *running;
        const char *saved;
        K expected;
    };
    // While the machine is on, the chosen plan is compared with the running one. If they differ, a
    // busy machine leads to ask and an idle one to replace; if they match, the saved plan decides
    // between reuse and align, so the busy free/free/free row needs no question. With the machine
    // offline only the saved plan matters: large against free is savePlan, free against free is
    // reuse.
    const Case cases[] = {
        {false, "large", MachinePresence::offline, "", "free", K::savePlan},
        {true, "large", MachinePresence::online, "free", "free", K::ask},
        {true, "free", MachinePresence::online, "free", "free", K::reuse},
        {false, "large", MachinePresence::online, "large", "free", K::align},
        {false, "large", MachinePresence::online, "free", "free", K::replace},
        {false, "free", MachinePresence::offline, "", "free", K::reuse},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ProjectMachinePresenceHelper::choose(c.busy, QLatin1String(c.chosen), c.presence,
                                                       QLatin1String(c.running), QLatin1String(c.saved)),
                  c.expected)
            << c.chosen << " running " << c.running;
    }
}

TEST(ProjectMachinePresenceHelper, TilesDuringASwitch)
{
    // Arguments to forPlan are the two ends of the switch, the tile's plan, the machine's presence
    // and the running plan. While the machine is online, both ends show processing, although only
    // free is running.
    const std::optional<QString> from = QStringLiteral("free");
    const std::optional<QString> to = QStringLiteral("large");
    const QString free = QStringLiteral("free");
    EXPECT_EQ(ProjectMachinePresenceHelper::forPlan(from, to, QStringLiteral("large"), MachinePresence::online, free),
              MachinePresence::processing);
    EXPECT_EQ(ProjectMachinePresenceHelper::forPlan(from, to, free, MachinePresence::online, free),
              MachinePresence::processing);
    // Once the machine has gone offline, the tile being left shows offline instead of processing.
    EXPECT_EQ(ProjectMachinePresenceHelper::forPlan(from, to, free, MachinePresence::offline, free),
              MachinePresence::offline);
    // A plan that is neither end of the switch stays offline.
    EXPECT_EQ(ProjectMachinePresenceHelper::forPlan(from, to, QStringLiteral("private"), MachinePresence::online, free),
              MachinePresence::offline);
    // Without a switch only the running plan's tile shows the machine.
    EXPECT_EQ(ProjectMachinePresenceHelper::forPlan({}, {}, free, MachinePresence::processing, free),
              MachinePresence::processing);
    EXPECT_EQ(ProjectMachinePresenceHelper::forPlan({}, {}, QStringLiteral("large"), MachinePresence::online, free),
              MachinePresence::offline);
}

TEST(ProjectMachinePresenceHelper, MergesBusyKinds)
{
    // The two flags stand for assistant and build work seen locally and add to the reported kind:
    // "build" plus the assistant makes "both". They never take anything away, so a reported "both"
    // survives two false flags.
    EXPECT_EQ(ProjectMachinePresenceHelper::mergeBusyKind(QStringLiteral("build"), true, false), QStringLiteral("both"));
    EXPECT_EQ(ProjectMachinePresenceHelper::mergeBusyKind(QString(), true, false), QStringLiteral("ai"));
    EXPECT_EQ(ProjectMachinePresenceHelper::mergeBusyKind(QString(), false, true), QStringLiteral("build"));
    EXPECT_EQ(ProjectMachinePresenceHelper::mergeBusyKind(QStringLiteral("both"), false, false), QStringLiteral("both"));
    EXPECT_EQ(ProjectMachinePresenceHelper::mergeBusyKind(QString(), false, false), QString());
}

TEST(ProjectMachineStillOnCopy, DescribesEachSituation)
{
    // An offline machine gives no question, even when busy is set: there is nothing left to turn
    // off.
    EXPECT_FALSE(ProjectMachineStillOnCopy::describe(true, QStringLiteral("ai"), QStringLiteral("Plus"), {},
                                                     MachinePresence::offline, QString()));

    // Processing selects the starting text although nothing is busy. The plan label and project
    // name go into the first sentence, and the target plan into the last.
    const auto starting = ProjectMachineStillOnCopy::describe(false, QString(), QStringLiteral("Plus"),
                                                              QStringLiteral("Premium"), MachinePresence::processing,
                                                              QStringLiteral("Shop"));
    ASSERT_TRUE(starting);
    EXPECT_EQ(starting->kind, ProjectMachineStillOnKind::starting);
    EXPECT_EQ(starting->tone, ProjectMachineStillOnTone::waiting);
    EXPECT_TRUE(starting->body.startsWith(QStringLiteral("The Plus computer for “Shop” is still starting")));
    EXPECT_EQ(starting->stopLabel, QStringLiteral("Turn it off and switch"));
    EXPECT_TRUE(starting->body.endsWith(QStringLiteral("Turn it off and switch — It shuts down. You wait again for the "
                                                       "Premium computer to start.")));

    struct Case {
        bool busy;
        const char *kind;
        ProjectMachineStillOnKind expected;
        const char *title;
    };
    // The flag is read before the kind: without busy the result is idle, and busy with an empty
    // kind is unknown. The kind is trimmed, so " build " still matches.
    const Case cases[] = {
        {false, "", ProjectMachineStillOnKind::idle, "This computer is still on"},
        {true, "", ProjectMachineStillOnKind::unknown, "This computer may still be working"},
        {true, "ai", ProjectMachineStillOnKind::assistant, "The assistant is still working"},
        {true, " build ", ProjectMachineStillOnKind::build, "Your app is still being built"},
        {true, "both", ProjectMachineStillOnKind::both, "Two things are still running"},
    };
    for (const Case &c : cases) {
        const auto copy = ProjectMachineStillOnCopy::describe(c.busy, QLatin1String(c.kind), QString(), {},
                                                              MachinePresence::online, QString());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->kind, c.expected);
        EXPECT_EQ(copy->title, QLatin1String(c.title));
        // The plan label and project name are empty here, and the sentence falls back to "The
        // computer" with no gap where the label would stand.
        EXPECT_TRUE(copy->body.startsWith(QStringLiteral("The computer is still"))) << copy->body.toStdString();
    }
    // Compares the whole text, including the blank lines between the state of the machine and the
    // two options. With no project name it says "this project".
    const auto idleSwitch = ProjectMachineStillOnCopy::describe(false, QString(), QStringLiteral("Included"),
                                                                QStringLiteral("Plus"), MachinePresence::online,
                                                                QString());
    EXPECT_EQ(idleSwitch->body,
              QStringLiteral("The Included computer is still on from the last time you opened this project. The "
                             "assistant is not working. Your app is not being built.\n\nKeep this computer — Stay on "
                             "this computer. The Plus computer stays off.\n\nTurn it off and switch — This computer "
                             "shuts down. Nothing else was running. Then the Plus computer turns on."));
}

TEST(RunnerWaitCopy, CountdownFractionAndDetail)
{
    // The countdown runs for 240000 ms, four minutes. After 5000 ms, 235 seconds remain, shown as
    // 3:55; after 500 ms, 239.5 seconds round down to 3:59. At the limit itself the text changes
    // rather than showing 0:00.
    EXPECT_EQ(RunnerWaitCopy::countdownLine(240000), QStringLiteral("Still starting — this is taking longer than usual"));
    EXPECT_EQ(RunnerWaitCopy::countdownLine(5000), QStringLiteral("About 3:55 left"));
    EXPECT_EQ(RunnerWaitCopy::countdownLine(500), QStringLiteral("About 3:59 left"));
    // These points lie on two straight stretches. The first climbs from 0.18 to 0.72 in 240000 ms,
    // so halfway is 0.18 + 0.27 = 0.45. The second climbs to 0.94 over the next 480000 ms, with
    // 0.83 in its middle. After that the value stays at 0.94, so waiting alone does not fill the
    // bar.
    const std::pair<qint64, double> fractions[] = {
        {0, 0.18}, {120000, 0.45}, {240000, 0.72}, {480000, 0.83}, {720000, 0.94}, {2000000, 0.94}};
    for (const auto &[elapsed, expected] : fractions)
        EXPECT_NEAR(RunnerWaitCopy::openFraction(elapsed), expected, 1e-9) << elapsed;
    EXPECT_EQ(RunnerWaitCopy::openDetail(5000, QStringLiteral("pod_booting")),
              QStringLiteral("Opening this project…\nAbout 3:55 left"));
    // 250000 ms is past the four minutes, so both the heading and the countdown line change.
    EXPECT_EQ(RunnerWaitCopy::openDetail(250000, QStringLiteral("waiting_for_node")),
              QStringLiteral("This project is still opening.\nStill starting — this is taking longer than usual"));
    // A busy workspace gets a fixed line without a countdown, and an unrecognised reason gives no
    // text.
    EXPECT_EQ(RunnerWaitCopy::openDetail(0, QStringLiteral("workspace_busy")),
              QStringLiteral("This project is busy. Waiting for a turn."));
    EXPECT_EQ(RunnerWaitCopy::openDetail(0, QStringLiteral("other")), QString());
    // With the third argument true the fourth alone decides: the cover shows at 0 ms or stays
    // hidden at 5000. With it false the cover waits until 600 ms have passed, so 599 is still too
    // early. A false first argument hides it regardless of the rest.
    EXPECT_TRUE(RunnerWaitCopy::shouldShowOpenCover(true, 0, true, true));
    EXPECT_FALSE(RunnerWaitCopy::shouldShowOpenCover(true, 5000, true, false));
    EXPECT_FALSE(RunnerWaitCopy::shouldShowOpenCover(true, 599, false, false));
    EXPECT_TRUE(RunnerWaitCopy::shouldShowOpenCover(true, 600, false, false));
    EXPECT_FALSE(RunnerWaitCopy::shouldShowOpenCover(false, 5000, false, true));
}

} // namespace
} // namespace orvane
