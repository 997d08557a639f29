/*
 * Checks the panes of the Save view and the label functions around them by feeding inputs and
 * reading back what shows. A pane is given callbacks and an Inputs value; a key or click reaches
 * the test through a callback, and the test passes the new selection or undo state back with
 * another setInputs call. Scrolling is driven by the fake clock and AfterFrame::pump, while the
 * diff pane is judged by its text or by the object name of its content widget.
 */
#include "app/core/after_frame.h"
#include "app/project/version/cloud_sync_changed_files_pane.h"
#include "app/project/version/cloud_sync_file_diff_pane.h"
#include "app/project/version/cloud_sync_pane_labels.h"
#include "app/project/version/cloud_sync_version_history_list_pane.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/project/version/fake_cloud_sync_view_port.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(SavePaneLabels, TitlesActorsAndSizes)
{
    EXPECT_EQ(cloudSyncChangedFilesPanelTitle(0), QStringLiteral("Changed files"));
    EXPECT_EQ(cloudSyncChangedFilesPanelTitle(1), QStringLiteral("1 changed file"));
    EXPECT_EQ(cloudSyncChangedFilesPanelTitle(3), QStringLiteral("3 changed files"));

    // A path of blanks counts as no path. Otherwise the text after the last slash is the title and
    // the rest the subtitle; README.md has no folder and so has no subtitle, rather than an empty
    // one.
    const struct {
        std::optional<QString> path;
        const char *title;
        std::optional<QString> subtitle;
    } labels[] = {{std::nullopt, "Diff preview", std::nullopt},
                  {QStringLiteral("   "), "Diff preview", std::nullopt},
                  {QStringLiteral("README.md"), "README.md", std::nullopt},
                  {QStringLiteral("lib/src/main.dart"), "main.dart", QStringLiteral("lib/src")}};
    for (const auto &c : labels) {
        const CloudSyncDiffPanelLabels got = cloudSyncDiffPanelLabels(c.path);
        EXPECT_EQ(got.title, QLatin1String(c.title));
        EXPECT_EQ(got.subtitle, c.subtitle);
    }

    // An empty author is unknown even when a current user is given. A long id is cut to an
    // ellipsis and its last six characters, so the 28 here end as …wxyz12, while the eight of
    // dana1234 stay whole.
    EXPECT_EQ(cloudSyncActorLabel(QStringLiteral("u1"), QStringLiteral("u1")), QStringLiteral("You"));
    EXPECT_EQ(cloudSyncActorLabel(QString(), QStringLiteral("u1")), QStringLiteral("Unknown member"));
    EXPECT_EQ(cloudSyncActorLabel(QStringLiteral("abcdefghijklmnopqrstuvwxyz12"), std::nullopt), QStringLiteral("…wxyz12"));
    EXPECT_EQ(cloudSyncActorLabel(QStringLiteral("dana1234"), std::nullopt), QStringLiteral("dana1234"));

    CloudPushHistorySummary one{QStringLiteral("a"), {}, {}, 1, {}};
    EXPECT_EQ(cloudSyncVersionChangeText(one), QStringLiteral("1 file change"));
    CloudPushHistorySummary none{QStringLiteral("b"), {}, {}, 0, QStringLiteral("Fix header")};
    EXPECT_EQ(cloudSyncVersionChangeText(none), QStringLiteral("Fix header · 0 file changes"));

    EXPECT_EQ(cloudSyncBinarySizeLabel(1023), QStringLiteral("1023 B"));
    EXPECT_EQ(cloudSyncBinarySizeLabel(1536), QStringLiteral("1.5 KB"));
    EXPECT_EQ(cloudSyncBinarySizeLabel(3 * 1048576), QStringLiteral("3.0 MB"));
}

// Puts c3 first because the tests take row 0 as the latest version. The last entry has no author
// and no changes, to reach the fallback texts.
QList<CloudPushHistorySummary> threeVersions()
{
    return {{QStringLiteral("c3"), QDateTime::currentDateTimeUtc(), QStringLiteral("u1"), 2, {}},
            {QStringLiteral("c2"), QDateTime::currentDateTimeUtc(), QStringLiteral("u2"), 1, {}},
            {QStringLiteral("c1"), QDateTime::currentDateTimeUtc(), QString(), 0, {}}};
}

TEST(SaveVersionList, ArrowsMoveAndClampAndANoneSelectionCountsAsTheFirst)
{
    QStringList selected;
    int enterFiles = 0;
    CloudSyncVersionHistoryListPane pane({[&](const CloudPushHistorySummary &e) { selected.append(e.sha); }, {},
                                          [&] { ++enterFiles; }});
    CloudSyncVersionHistoryListPane::Inputs inputs;
    inputs.versions = threeVersions();
    inputs.latestSha = QStringLiteral("c3");
    pane.setInputs(inputs);
    // Nothing is selected yet, so the first row counts as the current one and Down moves on to c2,
    // not to c3.
    QTest::keyClick(&pane, Qt::Key_Down);
    EXPECT_EQ(selected, QStringList{QStringLiteral("c2")});
    // The test moves the selection itself through the inputs. Up on the first row and Down on the
    // last have nowhere to go and must not call back, so the list still holds the single c2.
    inputs.selectedSha = QStringLiteral("c3");
    pane.setInputs(inputs);
    QTest::keyClick(&pane, Qt::Key_Up);
    inputs.selectedSha = QStringLiteral("c1");
    pane.setInputs(inputs);
    QTest::keyClick(&pane, Qt::Key_Down);
    EXPECT_EQ(selected.size(), 1);
    QTest::keyClick(&pane, Qt::Key_Right);
    EXPECT_EQ(enterFiles, 1);

    // Row 2 has an empty author and falls back to the unknown name. The badge follows latestSha,
    // not the selection, which is c1 by now.
    EXPECT_EQ(pane.row(0)->detailText(), QStringLiteral("2 file changes · u1"));
    EXPECT_EQ(pane.row(2)->detailText(), QStringLiteral("0 file changes · Unknown member"));
    EXPECT_NE(pane.row(0)->findChild<QWidget *>(QStringLiteral("currentBadge")), nullptr);
    EXPECT_EQ(pane.row(1)->findChild<QWidget *>(QStringLiteral("currentBadge")), nullptr);
}

TEST(SaveVersionList, AnUndoingRowShowsUndoingAndCannotBeTappedAgain)
{
    int undos = 0;
    CloudSyncVersionHistoryListPane pane({{}, [&](const CloudPushHistorySummary &) { ++undos; }, {}});
    CloudSyncVersionHistoryListPane::Inputs inputs;
    inputs.versions = threeVersions();
    inputs.latestSha = QStringLiteral("c3");
    inputs.undoEnabled = true;
    pane.setInputs(inputs);
    pane.resize(300, 400);
    pane.show();
    // Undo is offered on the row that matches latestSha and not on the one below it, though
    // undoEnabled is set for the whole list.
    ASSERT_NE(pane.row(0)->undoButton(), nullptr);
    EXPECT_EQ(pane.row(1)->undoButton(), nullptr);
    QTest::mouseClick(pane.row(0)->undoButton(), Qt::LeftButton);
    EXPECT_EQ(undos, 1);
    // The undo in progress is named by its sha. The button stays with a new text, and the second
    // click must not raise the count, or one undo could start twice. It is fetched anew so the
    // test does not depend on the old button surviving setInputs.
    inputs.undoingSha = QStringLiteral("c3");
    pane.setInputs(inputs);
    EXPECT_EQ(pane.row(0)->undoButton()->text(), QStringLiteral("Undoing…"));
    QTest::mouseClick(pane.row(0)->undoButton(), Qt::LeftButton);
    EXPECT_EQ(undos, 1);
}

TEST(SaveVersionList, ASelectedRowOutOfViewEasesToThirtyPercentFromTheTopAndOneInViewStays)
{
    test::FakeClock clock;
    CloudSyncVersionHistoryListPane pane({});
    CloudSyncVersionHistoryListPane::Inputs inputs;
    for (int i = 0; i < 40; ++i)
        inputs.versions.append({QStringLiteral("c%1").arg(i), QDateTime::currentDateTimeUtc(), QStringLiteral("u1"), 1, {}});
    inputs.latestSha = QStringLiteral("c0");
    pane.setInputs(inputs);
    pane.resize(300, 240);
    pane.show();
    test::processEvents();
    AfterFrame::pump();
    QScrollBar *bar = pane.verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);

    // The second row is visible already. The clock moves 200 ms, longer than the 120 ms the scroll
    // below takes, so a late move would show too.
    inputs.selectedSha = QStringLiteral("c1");
    pane.setInputs(inputs);
    AfterFrame::pump();
    clock.advance(200);
    EXPECT_EQ(bar->value(), 0) << "a row already in view leaves the list alone";

    inputs.selectedSha = QStringLiteral("c30");
    pane.setInputs(inputs);
    AfterFrame::pump();
    const QWidget *row = pane.row(30);
    // The viewport height the row does not use is split so that 30 percent of it lies above the
    // row. With a 240 pixel viewport and a 40 pixel row that is (240 - 40) * 0.3 = 60, and the
    // list scrolls to the row's y minus 60.
    const int target = row->y() - int((pane.viewport()->height() - row->height()) * 0.3);
    ASSERT_GT(target, 0);
    clock.advance(60);
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), target) << "the list moves over time, not at once";
    clock.advance(60);
    EXPECT_EQ(bar->value(), target);
}

TEST(SaveFileList, ArrowDownWithoutSelectionPicksTheFirstAndLeftIsLeftAloneWithoutACallback)
{
    QStringList selected;
    CloudSyncChangedFilesPane pane;
    pane.setCallbacks({[&](const CloudPushFileChangeView &c) { selected.append(c.path); }, {}, {}});
    CloudSyncChangedFilesPane::Inputs inputs;
    inputs.changes = {{QStringLiteral("a.dart"), CloudPushFileChangeKind::added},
                      {QStringLiteral("lib/b.dart"), CloudPushFileChangeKind::deleted}};
    pane.setInputs(inputs);
    // With no selection Up does nothing and Down picks the first file. The version list differs:
    // there a missing selection already counts as the first row.
    QTest::keyClick(&pane, Qt::Key_Up);
    EXPECT_TRUE(selected.isEmpty());
    QTest::keyClick(&pane, Qt::Key_Down);
    EXPECT_EQ(selected, QStringList{QStringLiteral("a.dart")});

    // The event is built by hand because the test must read its accepted flag afterwards. With no
    // third callback the pane leaves Left unaccepted, and Qt then offers such a key to the parent
    // widget.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(&pane, &left);
    EXPECT_FALSE(left.isAccepted());
    EXPECT_EQ(pane.row(1)->discardButton(), nullptr);

    int back = 0;
    // Setting the second callback brings the discard button, which was absent above, and setting
    // the third makes the pane take Left. The inputs are sent again so that the rows are checked
    // after both changes.
    pane.setCallbacks({{}, [](const CloudPushFileChangeView &) {}, [&] { ++back; }});
    pane.setInputs(inputs);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(&pane, &again);
    EXPECT_TRUE(again.isAccepted());
    EXPECT_EQ(back, 1);
    ASSERT_NE(pane.row(1)->discardButton(), nullptr);
    EXPECT_EQ(pane.row(1)->discardButton()->toolTip(), QStringLiteral("Discard changes to this file"));
}

TEST(SaveDiffPane, CasesInOrder)
{
    test::FakeCloudSyncViewPort port;
    CloudSyncFileDiffPane pane(&port);
    EXPECT_EQ(pane.shownText(), QStringLiteral("Select a file to view changes"));

    CloudPushFileDiffResult deleted;
    deleted.kind = CloudPushFileChangeKind::deleted;
    pane.setInputs({false, deleted, QStringLiteral("assets/logo.png"), QStringLiteral("cloud://p1")});
    EXPECT_EQ(pane.shownText(), QStringLiteral("Media file deleted in this version"));
    // A media file is shown from its path without waiting for a result, though loading is true.
    // The preview key holds the path, so another file gets another key.
    pane.setInputs({true, std::nullopt, QStringLiteral("assets/logo.png"), QStringLiteral("cloud://p1")});
    EXPECT_EQ(pane.content()->objectName(), QStringLiteral("fakeMediaPreview"));
    EXPECT_EQ(pane.content()->property("previewKey").toString(), QStringLiteral("cloud-sync-media|assets/logo.png"));

    // No result while not loading means the load failed. A message wins over the kind, so a
    // modified file that has one does not read as unchanged. The kind picks the sentence when
    // there is neither a message nor a diff line.
    const struct {
        bool loading;
        std::optional<CloudPushFileChangeKind> kind;
        std::optional<QString> message;
        const char *shown;
    } texts[] = {{false, std::nullopt, std::nullopt, "Could not load diff"},
                 {false, CloudPushFileChangeKind::modified, QStringLiteral("Too large to show"), "Too large to show"},
                 {false, CloudPushFileChangeKind::deleted, std::nullopt, "File deleted in this version"},
                 {false, CloudPushFileChangeKind::modified, std::nullopt, "No changes in this file"},
                 {false, CloudPushFileChangeKind::added, std::nullopt, "New empty file"}};
    for (const auto &c : texts) {
        std::optional<CloudPushFileDiffResult> result;
        if (c.kind) {
            result = CloudPushFileDiffResult{};
            result->kind = *c.kind;
            result->message = c.message;
        }
        pane.setInputs({c.loading, result, QStringLiteral("lib/a.dart"), QStringLiteral("cloud://p1")});
        EXPECT_EQ(pane.shownText(), QLatin1String(c.shown));
    }
    pane.setInputs({true, std::nullopt, QStringLiteral("lib/a.dart"), QStringLiteral("cloud://p1")});
    EXPECT_EQ(pane.content()->objectName(), QStringLiteral("diffLoading"));

    CloudPushFileDiffResult lines;
    lines.path = QStringLiteral("lib/a.dart");
    lines.diff.lines = {AiDiffLine{AiDiffLineType::add, QStringLiteral("x"), std::nullopt, 1}};
    pane.setInputs({false, lines, QStringLiteral("lib/a.dart"), QStringLiteral("cloud://p1")});
    EXPECT_EQ(pane.content()->objectName(), QStringLiteral("fakeDiffView"));
}

TEST(SaveDiffPane, BinaryPlaceholderLinesAndLocalSize)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("assets"));
    QFile file(root.filePath(QStringLiteral("assets/font.ttf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1536 / 1024 gives the 1.5 KB expected below. Closing the file writes out what is still
    // buffered, so the size on disk is complete when it is read.
    file.write(QByteArray(1536, 'x'));
    file.close();
    const QString path = QStringLiteral("assets/font.ttf");
    // The size is read from the file under the given root. A deleted file has no size to show even
    // though the file still lies on disk here, and without a root there is nowhere to look.
    EXPECT_EQ(CloudSyncBinaryFileDiffPlaceholder::sizeLabel(path, CloudPushFileChangeKind::modified, root.path()),
              QStringLiteral("1.5 KB"));
    EXPECT_EQ(CloudSyncBinaryFileDiffPlaceholder::sizeLabel(path, CloudPushFileChangeKind::deleted, root.path()),
              std::nullopt);
    EXPECT_EQ(CloudSyncBinaryFileDiffPlaceholder::sizeLabel(path, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(CloudSyncBinaryFileDiffPlaceholder::kindLine(std::nullopt), QStringLiteral("Binary file"));
    EXPECT_EQ(CloudSyncBinaryFileDiffPlaceholder::kindLine(CloudPushFileChangeKind::deleted),
              QStringLiteral("Binary file deleted in this version"));

    test::FakeCloudSyncViewPort port;
    CloudSyncFileDiffPane pane(&port);
    // Shown from the path alone, while the diff still loads.
    pane.setInputs({true, std::nullopt, path, root.path()});
    EXPECT_EQ(pane.content()->objectName(), QStringLiteral("binaryPlaceholder"));
}

} // namespace
} // namespace orvane
