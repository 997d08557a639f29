/*
 * Checks how status lines written in a chat reply become a list of steps, and which activities
 * count as proof that a step is done. The tests build reply text with statusBlock, pair it with
 * hand-made activities and pass both through resolve, the only caller of the step resolver here.
 * Results are read back by label with isDone or by position. The helpers keep no state between
 * calls, so each expectation depends only on its own text, activities, streaming flag and project
 * type. Path extraction from labels is also checked directly.
 */
#include "app/ai/markup/ai_chat_display_helper.h"

#include "tests/ai/qstring_printer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// With closed set to false the block ends right after its last line, as a reply does while the
// block is still being written.
QString statusBlock(const QString &lines, bool closed = true)
{
    return QStringLiteral("\n```orvane-status\n") + lines + (closed ? QStringLiteral("\n```\n") : QString());
}

// A streaming change stands for an edit still under way, which the resolver must not take as
// proof.
AiActivityItemPtr fileChange(const QString &path, bool streaming = false)
{
    AiFileDiffActivity diff;
    diff.pathHint = path;
    diff.additions = 1;
    diff.isStreaming = streaming;
    return AiActivityItem::ofFileDiff(diff);
}

AiActivityItemPtr exploreOf(const QString &target)
{
    return AiActivityItem::ofExplore({QStringLiteral("Read ") + target, target});
}

AiActivityItemPtr succeededCommand()
{
    AiCommandActivity command;
    command.succeeded = true;
    return AiActivityItem::ofCommand(command);
}

// Puts text first and gives defaults to the rest; the resolver takes the same values in another
// order, so keep the mapping here in step with its signature.
QList<AiStatusStep> resolve(const QString &text, const AiActivityItemList &activities, bool streaming = false,
                            const QString &type = QString())
{
    return AiChatDisplayHelper::_resolveStatusSteps(activities, streaming, type, text);
}

// An unknown label records a failure before returning false; otherwise a misspelt label would
// satisfy EXPECT_FALSE unnoticed.
bool isDone(const QList<AiStatusStep> &steps, const QString &label)
{
    for (const auto &step : steps) {
        if (step.label == label)
            return step.isDone;
    }
    ADD_FAILURE() << "no step " << label.toStdString();
    return false;
}

} // namespace

TEST(AiStatusStepsTest, RepeatsMergeAtTheFirstPosition)
{
    // The brief is pending in the first block and done in the second. The result holds it once, at
    // index 0 ahead of Ship, with the later state.
    const QString text = statusBlock(QStringLiteral("pending: Read the brief\npending: Ship")) + QStringLiteral("prose")
        + statusBlock(QStringLiteral("done: Read the brief"));
    const auto steps = resolve(text, {});
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0], (AiStatusStep{"Read the brief", false, true, false}));
    EXPECT_EQ(steps[1].label, QStringLiteral("Ship"));
}

TEST(AiStatusStepsTest, StepsProvedByActivities)
{
    // A finished change to the named path proves the step, a streaming one does not, and a closed
    // write block in the text proves it without any activity.
    const QString update = statusBlock(QStringLiteral("pending: Update lib/main.dart"));
    EXPECT_TRUE(isDone(resolve(update, {fileChange("lib/main.dart")}), "Update lib/main.dart"));
    EXPECT_FALSE(isDone(resolve(update, {fileChange("lib/main.dart", true)}), "Update lib/main.dart"));
    EXPECT_TRUE(isDone(resolve(update + QStringLiteral("```orvane-write path=\"lib/main.dart\"\nvoid main() {}\n```"), {}),
                       "Update lib/main.dart"));

    // The second step names lib/a.dart, and reads of lib/layout and lib/b.dart leave it open; the
    // first names no file and is proved.
    const QString explore = statusBlock(QStringLiteral("pending: Explore the layout\npending: Read lib/a.dart"));
    const auto explored = resolve(explore, {exploreOf("lib/layout"), exploreOf("lib/b.dart")});
    EXPECT_TRUE(isDone(explored, "Explore the layout"));
    EXPECT_FALSE(isDone(explored, "Read lib/a.dart"));

    // Reading a file does not prove a test step, but a command that succeeded does. That command
    // leaves the planning step open.
    const QString checks = statusBlock(QStringLiteral("pending: Test the build\npending: Plan the work"));
    EXPECT_FALSE(isDone(resolve(checks, {exploreOf("lib/a.dart")}), "Test the build"));
    const auto tested = resolve(checks, {succeededCommand()});
    EXPECT_TRUE(isDone(tested, "Test the build"));
    EXPECT_FALSE(isDone(tested, "Plan the work"));

    // Edit overrules the explore word; create does not.
    const QString kinds = statusBlock(QStringLiteral("pending: Read and edit lib/a.dart\npending: Read and create lib/c.dart"));
    const auto byKind = resolve(kinds, {fileChange("lib/a.dart"), exploreOf("lib/c.dart")});
    EXPECT_TRUE(isDone(byKind, "Read and edit lib/a.dart"));
    EXPECT_TRUE(isDone(byKind, "Read and create lib/c.dart"));
    // With the activities swapped each file has the wrong kind of proof, so neither step is done
    // although both paths match.
    const auto swapped = resolve(kinds, {exploreOf("lib/a.dart"), fileChange("lib/c.dart")});
    EXPECT_FALSE(isDone(swapped, "Read and edit lib/a.dart"));
    EXPECT_FALSE(isDone(swapped, "Read and create lib/c.dart"));
}

TEST(AiStatusStepsTest, StreamingActiveStepAndLabel)
{
    // Two steps claim to be active. While streaming with an activity present only the first, Two,
    // stays active; without activities, or once streaming has ended, Three is active as well and
    // the label names it.
    const QString text = statusBlock(QStringLiteral("done: One\nactive: Two\nactive: Three"));
    const auto streaming = resolve(text, {exploreOf("x.txt")}, true);
    ASSERT_EQ(streaming.size(), 3);
    EXPECT_TRUE(streaming[1].isActive);
    EXPECT_FALSE(streaming[2].isActive);
    EXPECT_EQ(AiChatDisplayHelper::_streamingStatusLabel(streaming, true), QStringLiteral("Two"));
    const auto stored = resolve(text, {}, true);
    EXPECT_TRUE(stored[2].isActive);
    EXPECT_EQ(AiChatDisplayHelper::_streamingStatusLabel(stored, true), QStringLiteral("Three"));
    EXPECT_EQ(AiChatDisplayHelper::_streamingStatusLabel(stored, false), QString());
    EXPECT_TRUE(resolve(text, {exploreOf("x.txt")}, false)[2].isActive);

    // An unclosed block counts only while streaming, and only when no closed block exists: with A
    // closed and B open, the result is A alone.
    const QString openOnly = QStringLiteral("Intro") + statusBlock(QStringLiteral("active: Build"), false);
    EXPECT_EQ(resolve(openOnly, {}, true).size(), 1);
    EXPECT_TRUE(resolve(openOnly, {}, false).isEmpty());
    const QString closedThenOpen = statusBlock(QStringLiteral("active: A")) + statusBlock(QStringLiteral("active: B"), false);
    const auto steps = resolve(closedThenOpen, {}, true);
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0].label, QStringLiteral("A"));
}

TEST(AiStatusStepsTest, FileChangeRepeatsAndVerifyLabels)
{
    const QString text = statusBlock(QStringLiteral(
        "pending: Update \u2014 lib/home_page.dart, lib/app.dart\npending: Update the home page\n"
        "pending: Run verify (web check or dart analyze) \u2014 match project stack\npending: Verify ( ) , done ."));
    // The step made up only of paths drops out, though the one activity covers just the first path
    // and is still streaming. The web type keeps the web check, and empty brackets and the spaces
    // before punctuation go.
    const auto steps = resolve(text, {fileChange("lib/home_page.dart", true)}, false, QStringLiteral("web_basic"));
    QStringList labels;
    for (const auto &step : steps)
        labels.append(step.label);
    EXPECT_EQ(labels, (QStringList{"Update the home page", "Run verify (web check)", "Verify, done."}));
    // With no reply text the step comes from the status activity, and its label is fitted to the
    // project type in the same way.
    const auto status = AiActivityItem::ofStatus({QStringLiteral("Verify (web check or dart analyze)"), true, false});
    EXPECT_EQ(resolve(QString(), {status}, false, QStringLiteral("flutter_app")).first().label,
              QStringLiteral("Verify (dart analyze)"));
}

TEST(AiStatusStepsTest, PathsInLabels)
{
    // Brackets and the dash end a path without joining it, and the extension matches in any case
    // while the path keeps its spelling.
    EXPECT_EQ(AiChatDisplayHelper::_pathsInLabel(QStringLiteral("Update lib/a.dart and (web/index.HTML) \u2014src/x.tsx")),
              (QStringList{"lib/a.dart", "web/index.HTML", "src/x.tsx"}));
    // The match stops at the known extension, so the .bak ending is cut off.
    EXPECT_EQ(AiChatDisplayHelper::_pathsInLabel(QStringLiteral("Edit config.json.bak now")), QStringList{"config.json"});
    EXPECT_TRUE(AiChatDisplayHelper::_pathsInLabel(QStringLiteral("Edit x:a.dart and .dart")).isEmpty());
    // A long run of path characters without an extension is read in one pass.
    const QString dashes = QStringLiteral("-a").repeated(50000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(AiChatDisplayHelper::_pathsInLabel(dashes).isEmpty());
    // The same 100,000 characters used as a label still give one step, and the finished change to
    // lib/a.dart does not prove it.
    const auto steps = resolve(statusBlock(QStringLiteral("pending: Update ") + dashes), {fileChange("lib/a.dart")});
    ASSERT_EQ(steps.size(), 1);
    EXPECT_FALSE(steps[0].isDone);
}
