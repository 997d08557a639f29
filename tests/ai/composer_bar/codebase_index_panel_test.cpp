/*
 * Drives the codebase index panel and its chip against a workspace index whose gateway replies are
 * scripted, and compares colours, labels, buttons and stored settings with the index's state. The
 * fixture supplies the index, storage, test clock and the listing hook, and counts gateway
 * listings, so a test can tell that a new sync really ran. A sync is started by a direct call or a
 * click on the panel, and the event loop has to be pumped before its result can be read.
 */
#include "app/ai/composer_bar/codebase_index_chip.h"
#include "app/ai/composer_bar/codebase_index_panel.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/controller_project.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/workspace/controller_cursor_workspace.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/workspace_index_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

// The panel over the workspace index, listed by the embedded gateway.
class CodebaseIndexPanelTest : public WorkspaceIndexFixture {
public:
    CodebaseIndexPanelTest()
    {
        // Three paths in the reply are what the tests later read back as "3 files"; a test that
        // needs a failure replaces this hook before its next sync.
        listing = [](int) { return reply(200, R"({"paths":["a","b","c"]})"); };
    }

    // Observes the task first and then drains it, so the phase is final when this returns, whether
    // the listing succeeded or failed.
    void syncAndWait()
    {
        auto out = observe(index.sync());
        drain(out);
    }
    // Lets the listing run, moving the clock over its short waits.
    bool settle(const std::function<bool()> &pred, int rounds = 200)
    {
        // Each round pumps events briefly, then jumps the test clock to the next timer. Timers
        // more than 2000 ms away are left alone, so a long wait does not fire merely because a
        // test is settling.
        for (int i = 0; i < rounds; ++i) {
            if (pumpUntil(pred, 20))
                return true;
            const qint64 due = clock.nextDueIn();
            if (due >= 0 && due <= 2000)
                clock.advance(due);
        }
        // The last round may have advanced the clock after its own check, so the condition gets
        // one more look.
        return pred();
    }

    // The panels take its address. They are locals of the test body, so they are gone before this
    // member is destroyed.
    ControllerProject project;
};

} // namespace

TEST_F(CodebaseIndexPanelTest, FollowsTheIndexFromNeverSyncedThroughSyncingToReadyAndError)
{
    index.attachProject(QStringLiteral("cloud://abc/"), false);
    CodebaseIndexPanel panel(index, &project, {});
    CodebaseIndexChip chip(index);

    // Never synced: grey 0 %, no sync time, 0 files.
    const QColor grey = QColor::fromRgba(OrvaneColors::mutedText);
    EXPECT_EQ(panel.statusColor(), grey);
    EXPECT_EQ(panel.percentLabel()->text(), QStringLiteral("0%"));
    EXPECT_EQ(chip.percentText(), QStringLiteral("0%"));
    EXPECT_TRUE(chip.tooltipText().contains(QStringLiteral("Not indexed")));
    EXPECT_TRUE(panel.syncedLabel()->isHidden());
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("0 files"));
    EXPECT_TRUE(panel.syncButton()->isEnabled());

    // Syncing: amber, the workspace's progress text, both buttons disabled.
    holdMs = 5000;
    auto out = observe(index.sync());
    // The reply is held back, so the sync stays in its indexing phase while the checks below look
    // at it. The sync must not be drained before them.
    ASSERT_TRUE(pumpUntil([&] { return listings == 1; }));
    EXPECT_EQ(index.phase(), CodebaseIndexPhase::indexing);
    EXPECT_EQ(panel.statusColor(), QColor::fromRgba(OrvaneColors::amber));
    EXPECT_EQ(panel.statusLabel()->text(), index.statusLabel());
    EXPECT_EQ(panel.statusTextColor(), QColor::fromRgba(OrvaneColors::amber));
    const int syncing = index.percentComplete();
    EXPECT_GE(syncing, 8);
    EXPECT_LE(syncing, 99);
    EXPECT_EQ(panel.percentLabel()->text(), QString::number(syncing) + QLatin1Char('%'));
    EXPECT_FALSE(panel.syncButton()->isEnabled());
    EXPECT_FALSE(panel.deleteButton()->isEnabled());
    // Lets the held listing finish; the ready checks that follow depend on it.
    drain(out);

    // Ready: green, the file count and "Synced just now".
    EXPECT_EQ(index.phase(), CodebaseIndexPhase::ready);
    EXPECT_EQ(panel.statusColor(), QColor::fromRgba(0xFF3FB950));
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("3 files"));
    EXPECT_FALSE(panel.syncedLabel()->isHidden());
    EXPECT_EQ(panel.syncedLabel()->text(), QStringLiteral("Synced just now"));
    EXPECT_TRUE(panel.syncButton()->isEnabled());

    // Error: red 0 %, the error text in the brand accent, buttons enabled.
    holdMs = 0;
    listing = [](int) { return reply(404, R"({"error":"gone"})"); };
    syncAndWait();
    ASSERT_EQ(index.phase(), CodebaseIndexPhase::error);
    EXPECT_EQ(panel.statusColor(), QColor::fromRgba(OrvaneColors::red));
    EXPECT_EQ(panel.percentLabel()->text(), QStringLiteral("0%"));
    EXPECT_EQ(panel.statusLabel()->text(), index.errorMessage().value_or(QStringLiteral("Indexing failed")));
    EXPECT_EQ(panel.statusTextColor(), QColor::fromRgba(OrvaneColors::accent));
    EXPECT_TRUE(panel.syncButton()->isEnabled());
    EXPECT_TRUE(panel.deleteButton()->isEnabled());
    // The sync time counts from the failed attempt.
    EXPECT_FALSE(panel.syncedLabel()->isHidden());

    // Delete Index: back to never synced, no time.
    QTest::mouseClick(panel.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(index.phase(), CodebaseIndexPhase::idle);
    EXPECT_TRUE(panel.syncedLabel()->isHidden());
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("0 files"));
}

TEST_F(CodebaseIndexPanelTest, LastSyncReadsInWholeUnits)
{
    struct Case {
        qint64 agoMs;
        const char *text;
    };
    const Case cases[] = {
        {-5000, "Synced just now"},
        {0, "Synced just now"},
        {59000, "Synced just now"},
        {59999, "Synced just now"},
        {60000, "Synced 1m ago"},
        {(59 * 60 + 59) * 1000, "Synced 59m ago"},
        {60 * 60 * 1000, "Synced 1h ago"},
        {61 * 60 * 1000, "Synced 1h ago"},
        {30LL * 60 * 60 * 1000, "Synced 30h ago"},
    };
    // Units are cut, not rounded: 59 min 59 s is 3599000 ms, and 3599000 / 60000 gives 59 whole
    // minutes. 61 minutes read as 1h, and 30 hours stay in hours. A negative age, a time ahead of
    // the clock, reads as just now.
    for (const Case &c : cases) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(clock.nowMs() - c.agoMs, Qt::UTC);
        EXPECT_EQ(CodebaseIndexPanel::_formatSynced(at), QString::fromUtf8(c.text)) << c.agoMs;
    }
}

TEST_F(CodebaseIndexPanelTest, ProjectLineNamesTheOpenProjectOrTheRootsLastSegment)
{
    // Built before a project is set or a root attached, so the line has to follow both changes
    // while the panel is alive.
    CodebaseIndexPanel panel(index, &project, {});
    ProjectModel model;
    model.uid = QStringLiteral("p1");
    model.name = QStringLiteral("  Shop  ");
    project.setProject(model);
    // No attached root: no project line, even with a project open.
    EXPECT_TRUE(panel.projectLine()->isHidden());

    index.attachProject(QStringLiteral("cloud://abc/"), false);
    EXPECT_FALSE(panel.projectLine()->isHidden());
    EXPECT_EQ(panel.projectLine()->text(), QStringLiteral("Shop"));

    model.name = QStringLiteral("   ");
    project.setProject(model);
    EXPECT_EQ(panel.projectLine()->text(), QStringLiteral("abc"));
}

TEST_F(CodebaseIndexPanelTest, SettingsSwitchesStoreTheValueAndAutoIndexOnSyncs)
{
    index.attachProject(QStringLiteral("cloud://abc/"), false);
    // Switched off before the panel is built, so its switch starts off and the single click
    // further down turns it on.
    index.setAutoIndexEnabled(false);
    CodebaseIndexPanel panel(index, &project, {});
    panel.resize(340, 420);
    panel.show();
    EXPECT_FALSE(panel.autoIndexSwitch()->property("on").toBool());
    EXPECT_TRUE(panel.respectIgnoreSwitch()->property("on").toBool());

    // Turning auto-index off again starts nothing; on starts a sync.
    const int before = listings;
    QTest::mouseClick(panel.respectIgnoreSwitch(), Qt::LeftButton);
    EXPECT_FALSE(index.respectIgnoreFiles());
    EXPECT_FALSE(panel.respectIgnoreSwitch()->property("on").toBool());
    EXPECT_EQ(storage.getByKey<bool>(ControllerCursorWorkspace::respectIgnoreKey), false);
    // Waiting for something not to happen uses up every round, so the limit drops from 200 to 5.
    EXPECT_FALSE(settle([&] { return listings != before; }, 5));

    QTest::mouseClick(panel.autoIndexSwitch(), Qt::LeftButton);
    EXPECT_TRUE(index.autoIndexEnabled());
    EXPECT_TRUE(panel.autoIndexSwitch()->property("on").toBool());
    EXPECT_EQ(storage.getByKey<bool>(ControllerCursorWorkspace::autoIndexKey), true);
    ASSERT_TRUE(settle([&] { return listings == before + 1 && index.phase() == CodebaseIndexPhase::ready; }));
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("3 files"));

    // "Sync" lists again and ends with the count and the time.
    QTest::mouseClick(panel.syncButton(), Qt::LeftButton);
    // The phase is already ready from the sync before, so the listing count is what shows that a
    // second one ran.
    ASSERT_TRUE(settle([&] { return listings == before + 2 && index.phase() == CodebaseIndexPhase::ready; }));
    EXPECT_EQ(panel.syncedLabel()->text(), QStringLiteral("Synced just now"));
}
