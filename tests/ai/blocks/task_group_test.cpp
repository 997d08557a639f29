/*
 * Checks how AiCursorTaskGroupWidget turns a list of task activities into rows and a waiting
 * notice. A helper builds the tasks, and the tests create a widget from them plus a streaming and
 * a live flag, then read back the row labels, glyph colour, shimmer and notice. A row's look comes
 * from its own task, while the notice needs both flags as well as a running task. The first two
 * tests walk tables of cases, whose name field labels a failing entry.
 */
#include "app/ai/blocks/ai_cursor_task_group_widget.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_paragraph.h"
#include "app/ui/orvane_shimmer.h"
#include "tests/fixtures/fake_clock.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The padded description differs from the label, so a title of exactly "Check the build" shows
// both that the description was chosen and that it was trimmed.
AiExploreActivity taskGroupTask(std::optional<QString> status, std::optional<QString> detail = {},
                                std::optional<QString> model = {})
{
    AiExploreActivity task;
    task.kind = AiExploreKind::task;
    task.label = QStringLiteral("Task [x] — Check the build");
    task.taskDescription = QStringLiteral("  Check the build  ");
    task.taskStatus = std::move(status);
    task.taskDetail = std::move(detail);
    task.taskAgent = std::move(model);
    return task;
}

const QColor kTaskGroupGreen = QColor::fromRgba(0xFF3FB950);
// Failed and still working tasks share this colour, so the detail text and the shimmer are what
// tell them apart.
const QColor kTaskGroupOrange = QColor::fromRgba(OrvaneColors::accent);
const QColor kTaskGroupMuted = QColor::fromRgba(OrvaneColors::faintText);

} // namespace

TEST(TaskGroupTest, EachStatusGivesItsDetailColourAndMotion)
{
    test::FakeClock clock;
    struct Case {
        const char *name;
        AiExploreActivity task;
        QString detail;
        QColor accent;
        bool shimmering;
        QString model;
    };
    // A missing status and "queued" both count as working. A task's own detail is trimmed and
    // replaces the stock word: "completed" with "All green" shows that text yet stays green. A
    // blank agent, such as two spaces, falls back to "Agent".
    const Case cases[] = {
        {"done", taskGroupTask(QStringLiteral("Done")), QStringLiteral("Completed"), kTaskGroupGreen, false,
         QStringLiteral("Agent")},
        {"success", taskGroupTask(QStringLiteral("success"), {}, QStringLiteral(" Fast model ")), QStringLiteral("Completed"),
         kTaskGroupGreen, false, QStringLiteral("Fast model")},
        {"error", taskGroupTask(QStringLiteral("error")), QStringLiteral("Failed"), kTaskGroupOrange, false,
         QStringLiteral("Agent")},
        {"canceled", taskGroupTask(QStringLiteral("canceled")), QStringLiteral("Cancelled"), kTaskGroupMuted, false,
         QStringLiteral("Agent")},
        {"no status", taskGroupTask(std::nullopt, {}, QStringLiteral("  ")), QStringLiteral("Working…"), kTaskGroupOrange,
         true, QStringLiteral("Agent")},
        {"in progress with a detail", taskGroupTask(QStringLiteral("in_progress"), QStringLiteral(" Reading lib ")),
         QStringLiteral("Reading lib"), kTaskGroupOrange, true, QStringLiteral("Agent")},
        {"queued", taskGroupTask(QStringLiteral("queued")), QStringLiteral("Working…"), kTaskGroupOrange, true,
         QStringLiteral("Agent")},
        {"done with its own detail", taskGroupTask(QStringLiteral("completed"), QStringLiteral("All green")),
         QStringLiteral("All green"), kTaskGroupGreen, false, QStringLiteral("Agent")},
    };
    for (const Case &c : cases) {
        // Both flags are off, yet working rows must still shimmer, so the motion cannot depend on
        // streaming or live.
        AiCursorTaskGroupWidget group({c.task}, false, false);
        // Stops the test before first() is called on an empty list, which Qt does not allow.
        ASSERT_EQ(group.rows().size(), 1) << c.name;
        const AiCursorTaskGroupWidget::RowView &row = group.rows().first();
        EXPECT_EQ(row.title->text(), QStringLiteral("Check the build")) << c.name;
        EXPECT_EQ(row.detail->text(), c.detail) << c.name;
        EXPECT_EQ(row.model->text(), c.model) << c.name;
        EXPECT_EQ(AiCursorTaskGroupWidget::glyphColor(row), c.accent) << c.name;
        EXPECT_EQ(row.detailShimmer != nullptr, c.shimmering) << c.name;
        // A row at rest has a null detailShimmer, so this also requires its detail label to have
        // some parent: two null pointers would compare equal and fail the case.
        EXPECT_EQ(row.detail->parentWidget() == row.detailShimmer, c.shimmering) << c.name;
    }
}

// The notice needs streaming, live and a running task together. A missing status, "running" and
// "IN_PROGRESS" count as running; "queued" does not, although its row reads "Working…". One
// running task beside a finished one is enough.
TEST(TaskGroupTest, WaitingNoticeOnlyWhileARunningTaskStreamsLive)
{
    test::FakeClock clock;
    struct Case {
        const char *name;
        QList<AiExploreActivity> tasks;
        bool streaming;
        bool live;
        bool notice;
    };
    const QList<AiExploreActivity> unnamed{taskGroupTask(std::nullopt)};
    const Case cases[] = {
        {"no status, streaming and live", unnamed, true, true, true},
        {"not live", unnamed, true, false, false},
        {"not streaming", unnamed, false, true, false},
        {"in progress", {taskGroupTask(QStringLiteral("done")), taskGroupTask(QStringLiteral("IN_PROGRESS"))}, true, true, true},
        {"running", {taskGroupTask(QStringLiteral("running"))}, true, true, true},
        {"queued is working but not running", {taskGroupTask(QStringLiteral("queued"))}, true, true, false},
        {"all finished", {taskGroupTask(QStringLiteral("done")), taskGroupTask(QStringLiteral("failed"))}, true, true, false},
    };
    for (const Case &c : cases) {
        AiCursorTaskGroupWidget group(c.tasks, c.streaming, c.live);
        EXPECT_EQ(group.rows().size(), c.tasks.size()) << c.name;
        // Must be an assertion that stops the test, because the text is read through this pointer
        // next.
        ASSERT_EQ(group.waitingNotice() != nullptr, c.notice) << c.name;
        if (c.notice) {
            EXPECT_EQ(group.waitingNotice()->text(), QStringLiteral("Waiting for subagent")) << c.name;
        }
    }
}

// The title is taken from the description, then the query, then the label. A description of two
// spaces counts as missing, just like an unset one.
TEST(TaskGroupTest, TitleFallsBackAndAnEmptyGroupShowsNothing)
{
    test::FakeClock clock;
    AiExploreActivity byQuery = taskGroupTask(QStringLiteral("done"));
    byQuery.taskDescription = QStringLiteral("  ");
    byQuery.query = QStringLiteral("Audit <b>imports</b>");
    AiExploreActivity byLabel = taskGroupTask(QStringLiteral("done"));
    byLabel.taskDescription.reset();
    AiCursorTaskGroupWidget group({byQuery, byLabel}, false, false);
    ASSERT_EQ(group.rows().size(), 2);
    EXPECT_EQ(group.rows().at(0).title->text(), QStringLiteral("Audit <b>imports</b>"));
    EXPECT_EQ(group.rows().at(1).title->text(), QStringLiteral("Task [x] — Check the build"));
    // With Qt's automatic text format, a model name that contains tags would be drawn as markup.
    EXPECT_EQ(group.rows().at(0).model->textFormat(), Qt::PlainText);

    // Both flags are on, so this shows that they raise no notice without a task.
    AiCursorTaskGroupWidget empty({}, true, true);
    EXPECT_TRUE(empty.rows().isEmpty());
    EXPECT_EQ(empty.waitingNotice(), nullptr);
    EXPECT_TRUE(empty.findChildren<QWidget *>().isEmpty());
}
