/*
 * Checks how an editor session's open tabs are stored and brought back, from small values up to
 * the whole session. The viewport and snapshot tests feed odd input to pure conversions, the undo
 * tests follow one history per path, and the fixture tests join a real session to its tab
 * persistence. There a tab change reaches the key-value store after a delay, or at once on reset
 * or dispose, and a stored map returns to the session when the project's files can be looked up.
 * Storage, viewports and histories are shared by the process, so the fixture takes a new project
 * id per test and empties both place helpers before and after.
 */
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_editor_undo_stack_helper.h"
#include "app/ide/session/ide_editor_viewport.h"
#include "app/ide/session/ide_editor_viewport_helper.h"
#include "app/ide/session/ide_open_editor_files_persistence.h"
#include "app/ide/session/ide_open_editor_files_restore_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/controller_project.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "scrivet/core/edit_operation.h"
#include "scrivet/core/undo_redo_controller.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {

// Initializes the shared storage on the first call and leaves it alone afterwards. If another test
// has already made it ready, the location chosen there stays in use.
void openEditorFilesStoreReady()
{
    // Static, because QTemporaryDir deletes its folder on destruction: a local one would take the
    // storage folder away as soon as the first caller returned.
    static QTemporaryDir dir;
    GetStorageHelper &storage = GetStorageHelper::instance();
    if (!storage.isReady())
        runTask(storage.initAt(dir.path()));
}

// Takes QVariant rather than numbers so that a test can plant a wrong type, such as the string
// "12", under a key that should hold an offset.
QVariantMap openEditorFilesViewportMap(QVariant vertical, QVariant horizontal = 0.0, QVariant base = 0,
                                       QVariant extent = 0)
{
    return {{"verticalOffset", vertical},
            {"horizontalOffset", horizontal},
            {"selectionBase", base},
            {"selectionExtent", extent}};
}

// Creates the parent folders first, since QFile does not. A failed ASSERT returns from this helper
// alone; the calling test carries on with a recorded failure.
void openEditorFilesWrite(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Counts its calls and writes nothing.
QCoro::Task<bool> openEditorFilesCountingWrite(std::shared_ptr<int> calls, QString)
{
    // The counter is shared with the test, and the coroutine holds its own reference to it, so the
    // count can be read after the task and its frame are gone.
    ++*calls;
    co_return true;
}

} // namespace

// Each row pairs a stored value with what fromMap must make of it. Negative numbers are repaired
// to 0, while a wrong type, NaN or an absent key rejects the whole viewport instead of filling in
// a default.
TEST(IdeEditorViewportTest, ReadsNumbersClampsNegativesAndDropsAnythingElse)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        QVariant stored;
        std::optional<IdeEditorViewport> expected;
    };
    // The last row guards the narrowing to int: 1e12 does not fit, and a plain cast could turn
    // negative, so the expected base is the largest 32-bit value, 2147483647, while the extent 5
    // beside it passes unchanged.
    const Case cases[] = {
        {"plain", openEditorFilesViewportMap(120.5, 4.0, 10, 12), IdeEditorViewport{120.5, 4.0, 10, 12}},
        {"integers as offsets", openEditorFilesViewportMap(3, 0, 1, 1), IdeEditorViewport{3, 0, 1, 1}},
        {"negative values read 0", openEditorFilesViewportMap(-40.0, -1.0, -3, -9), IdeEditorViewport{0, 0, 0, 0}},
        {"string offset", openEditorFilesViewportMap("12"), std::nullopt},
        {"NaN offset", openEditorFilesViewportMap(nan), std::nullopt},
        {"missing key", QVariantMap{{"verticalOffset", 1.0}}, std::nullopt},
        {"not a map", QVariantList{1, 2, 3, 4}, std::nullopt},
        {"huge selection stays positive", openEditorFilesViewportMap(0.0, 0.0, 1e12, 5), IdeEditorViewport{0, 0, 2147483647, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IdeEditorViewport::fromMap(c.stored), c.expected);
    }
}

TEST(IdeEditorViewportTest, LiveOffsetsMatchWithinTwoPixels)
{
    const IdeEditorViewport stored{100.0, 2.0, 0, 0};
    EXPECT_TRUE(stored.matchesLiveOffsets(101.5, std::nullopt));
    EXPECT_FALSE(stored.matchesLiveOffsets(102.5, 2.0));
    EXPECT_FALSE(IdeEditorViewport({0, 2.1, 0, 0}).matchesLiveOffsets(0.0, std::nullopt));
    // Every comparison with NaN is false, so a check written as "difference greater than 2" would
    // let it through as a match.
    EXPECT_FALSE(stored.matchesLiveOffsets(std::numeric_limits<double>::quiet_NaN(), 2.0));
    EXPECT_FALSE(stored.matchesLiveOffsets(std::nullopt, 2.0)); // 100 stored, nothing live
}

// Of five given paths two remain. The first two name one file once the backslash is turned, and
// the chat id and the empty path are dropped. The viewport of gone.dart goes too, because it
// belongs to no tab.
TEST(IdeOpenEditorFilesRestoreHelperTest, PersistableSnapshotKeepsOneForwardSlashedTabPerFile)
{
    const IdeOpenEditorFilesSnapshot snapshot = IdeOpenEditorFilesRestoreHelper::persistableSnapshot(
        {"lib\\main.dart", "lib/main.dart", "__orvane_chat_mermaid__/1", "", "src/app.ts"},
        QStringLiteral("__orvane_chat_mermaid__/1"),
        {{"lib\\main.dart", {10, 0, 1, 2}}, {"gone.dart", {1, 1, 1, 1}}});
    EXPECT_EQ(snapshot.openFilePaths, (QStringList{"lib/main.dart", "src/app.ts"}));
    // A selection that is no tab is stored as the last tab.
    EXPECT_EQ(snapshot.selectedFilePath, QStringLiteral("src/app.ts"));
    ASSERT_EQ(snapshot.viewports.size(), 1);
    EXPECT_EQ(snapshot.viewports.first().first, QStringLiteral("lib/main.dart"));
    // QVariantMap keeps its keys sorted, so this compares the exact set of stored keys in
    // alphabetical order.
    EXPECT_EQ(snapshot.toMap().keys(), (QStringList{"openFilePaths", "selectedFilePath", "viewports"}));
    // With no selection the key is still written, so a stored map has the same shape whether or
    // not a file is selected.
    EXPECT_TRUE(IdeOpenEditorFilesRestoreHelper::persistableSnapshot({}, std::nullopt, {})
                    .toMap()
                    .contains("selectedFilePath"));
}

// One bad element costs just itself: the number, the empty string and the null variant leave the
// list while both paths around them stay. The types have to be checked before converting, since
// QVariant would readily turn 7 into the string "7" and open a tab for it.
TEST(IdeOpenEditorFilesRestoreHelperTest, DecodeSkipsWrongTypesElementByElement)
{
    const QVariantMap stored{
        {"openFilePaths", QVariantList{"lib\\a.dart", 7, "", "lib/b.dart", QVariant()}},
        {"selectedFilePath", 3},
        {"viewports", QVariantMap{{"lib/a.dart", openEditorFilesViewportMap(-5.0, 2.0, 1, 1)},
                                  {"lib/b.dart", openEditorFilesViewportMap("top")},
                                  {"lib/other.dart", openEditorFilesViewportMap(1.0)}}},
    };
    const IdeOpenEditorFilesSnapshot snapshot = IdeOpenEditorFilesRestoreHelper::decode(stored);
    EXPECT_EQ(snapshot.openFilePaths, (QStringList{"lib/a.dart", "lib/b.dart"}));
    // A selection of the wrong type decodes to none. Picking a replacement is left to sanitize,
    // which knows the files that exist.
    EXPECT_FALSE(snapshot.selectedFilePath);
    // Three viewports are stored and one remains: the entry with "top" as offset is invalid, and
    // lib/other.dart is not among the tabs.
    ASSERT_EQ(snapshot.viewports.size(), 1);
    EXPECT_EQ(snapshot.viewportFor("lib/a.dart"), (IdeEditorViewport{0, 2, 1, 1}));

    // A wrong container gives an empty snapshot. In the second case a bare string is not taken for
    // a list of one path.
    EXPECT_EQ(IdeOpenEditorFilesRestoreHelper::decode(QVariantList{"lib/a.dart"}), IdeOpenEditorFilesSnapshot{});
    EXPECT_EQ(IdeOpenEditorFilesRestoreHelper::decode(QVariantMap{{"openFilePaths", "lib/a.dart"}}),
              IdeOpenEditorFilesSnapshot{});
}

// Drops tabs whose file is gone, with their viewports, and keeps the order of the rest. The
// selected lib/a.dart is gone, so the first survivor replaces it; persistableSnapshot, by
// contrast, falls back to the last tab.
TEST(IdeOpenEditorFilesRestoreHelperTest, SanitizeKeepsExistingFilesAndFallsBackToTheFirst)
{
    // Holds "/abs/x.txt" and not the spelling used in the tab. The external tab therefore passes
    // only if its prefix is removed and "y/.." is resolved before the lookup.
    const QSet<QString> existing{"lib/b.dart", "lib/c.dart", "/abs/x.txt"};
    auto exists = [&](const QString &path) { return existing.contains(path); };
    const IdeOpenEditorFilesSnapshot input{{"lib/a.dart", "lib/b.dart", "@external:/abs/y/../x.txt", "lib/c.dart"},
                                           QStringLiteral("lib/a.dart"),
                                           {{"lib/a.dart", {1, 0, 0, 0}}, {"lib/c.dart", {2, 0, 0, 0}}}};
    const IdeOpenEditorFilesSnapshot clean = IdeOpenEditorFilesRestoreHelper::sanitize(exists, exists, input);
    // The external tab keeps the spelling it came with; the resolved form serves for the lookup
    // alone.
    EXPECT_EQ(clean.openFilePaths, (QStringList{"lib/b.dart", "@external:/abs/y/../x.txt", "lib/c.dart"}));
    EXPECT_EQ(clean.selectedFilePath, QStringLiteral("lib/b.dart"));
    ASSERT_EQ(clean.viewports.size(), 1);
    EXPECT_EQ(clean.viewports.first().first, QStringLiteral("lib/c.dart"));
}

// The helper remembers the last snapshot written per project and skips an equal one. The test
// makes a skipped write visible by deleting the stored value behind the helper's back.
TEST(IdeOpenEditorFilesRestoreHelperTest, AnEqualSnapshotIsStoredOnceUntilTheProjectIsForgotten)
{
    openEditorFilesStoreReady();
    KeyValueBox &box = GetStorageHelper::instance().getStorage();
    // Blanks around the id are trimmed, so " p-once ", "p-once " and "p-once" share one key and
    // one remembered snapshot.
    const QString key = IdeOpenEditorFilesRestoreHelper::storageKey(" p-once ");
    EXPECT_EQ(key, QStringLiteral("ControllerIdeSession._storageOpenEditorFilesPrefixp-once"));
    const IdeOpenEditorFilesSnapshot snapshot{{"lib/a.dart"}, QStringLiteral("lib/a.dart"), {}};

    IdeOpenEditorFilesRestoreHelper::write("p-once", snapshot);
    ASSERT_TRUE(GetStorageHelper::instance().getByKey(key).isValid());
    box.remove(key);
    IdeOpenEditorFilesRestoreHelper::write("p-once ", snapshot);
    // Still absent after the second write, which shows that the helper compared with its own
    // memory and not with the storage.
    EXPECT_FALSE(GetStorageHelper::instance().getByKey(key).isValid());

    // Clears the remembered snapshot. Without this the next write would again count as a repeat
    // and store nothing.
    IdeOpenEditorFilesRestoreHelper::forget("p-once");
    IdeOpenEditorFilesRestoreHelper::write("p-once", snapshot);
    EXPECT_EQ(IdeOpenEditorFilesRestoreHelper::decode(GetStorageHelper::instance().getByKey(key)), snapshot);
}

// A path, in either slash style, leads to one controller for as long as that controller is not
// disposed. Discarding empties it in place, so whoever already holds it sees the history vanish
// instead of keeping a detached one.
TEST(IdeEditorUndoStackHelperTest, OneControllerPerPathClearedNotReplaced)
{
    IdeEditorUndoStackHelper &helper = IdeEditorUndoStackHelper::instance();
    const auto controller = helper.controllerForPath("lib\\undo_case.dart");
    EXPECT_EQ(helper.controllerForPath("lib/undo_case.dart"), controller);
    controller->recordEdit(std::make_shared<InsertOperation>(0, QStringLiteral("a"), EditOperation::Context{}));
    ASSERT_TRUE(controller->canUndo());
    helper.discardPath("lib/undo_case.dart");
    EXPECT_EQ(helper.controllerForPath("lib/undo_case.dart"), controller);
    EXPECT_FALSE(controller->canUndo());

    // A rename moves the history; the controller displaced there is emptied.
    const auto other = helper.controllerForPath("lib/undo_target.dart");
    other->recordEdit(std::make_shared<InsertOperation>(0, QStringLiteral("b"), EditOperation::Context{}));
    controller->recordEdit(std::make_shared<InsertOperation>(0, QStringLiteral("c"), EditOperation::Context{}));
    // The callback is applied to known paths and must return those that do not change as they are;
    // here one path moves onto another that already has a history.
    helper.remapPaths([](const QString &path) {
        return path == QLatin1String("lib/undo_case.dart") ? QStringLiteral("lib/undo_target.dart") : path;
    });
    EXPECT_EQ(helper.controllerForPath("lib/undo_target.dart"), controller);
    EXPECT_TRUE(controller->canUndo());
    EXPECT_FALSE(other->canUndo());

    // A disposed controller is not handed out again: the same path now yields a different one.
    controller->dispose();
    EXPECT_NE(helper.controllerForPath("lib/undo_target.dart"), controller);
}

// The real session with its tab persistence, over a project folder.
class IdeOpenEditorFilesPersistenceTest : public ::testing::Test {
protected:
    // Both files must be on disk before a root is opened, because a restore keeps just the tabs
    // whose file exists. The persistence is attached here, ahead of any root, so that it hears the
    // root arrive.
    void SetUp() override
    {
        openEditorFilesStoreReady();
        forgetEditorPlaces();
        root = QDir(dir.path()).absolutePath();
        openEditorFilesWrite(root + "/lib/a.dart");
        openEditorFilesWrite(root + "/lib/b.dart");
        session.setTabPersistence(&persistence);
        projectId = QStringLiteral("p-") + QString::number(++counter);
    }
    // Members are destroyed in reverse order, so the persistence dies before the session.
    // Detaching it first keeps the session from reaching a destroyed object while it shuts down.
    void TearDown() override
    {
        session.setTabPersistence(nullptr);
        forgetEditorPlaces();
    }
    // The places and histories are kept for the process under project
    // paths that every test here uses: none reaches the next test.
    static void forgetEditorPlaces()
    {
        IdeEditorViewportHelper::instance().discardAll();
        IdeEditorUndoStackHelper::instance().discardAll();
    }

    // Puts a raw map under the project's key without passing through the snapshot helper, which
    // lets a test store backslashes, lost files and invalid viewports.
    void store(const QVariantMap &value)
    {
        GetStorageHelper::instance().setByKey(IdeOpenEditorFilesRestoreHelper::storageKey(projectId), value);
    }
    // Gives an invalid QVariant as long as nothing was written, which the tests use to tell "not
    // yet stored" from "stored empty".
    QVariant stored() const
    {
        return GetStorageHelper::instance().getByKey(IdeOpenEditorFilesRestoreHelper::storageKey(projectId));
    }

    // Makes the ids p-1, p-2 and so on. The storage outlives a test, and so does the helper's
    // memory of what it last wrote; a reused id could find old tabs or have its write skipped as a
    // repeat.
    static inline int counter = 0;
    // Declared ahead of the session and the persistence, so the fake time is in place before
    // either is built and remains until both are gone.
    FakeClock clock;
    QTemporaryDir dir;
    QString root;
    QString projectId;
    // The project open in the dashboard.
    ControllerProject dashboard;
    ControllerIdeSession session;
    // Holds on to the session and the dashboard, and so has to be declared after them.
    IdeOpenEditorFilesPersistence persistence{session, dashboard};

    // Names the project that tab changes are stored under, for tests that do not ask for a
    // restore; the others name it through restoreOpenEditorFilesForProject.
    void selectInDashboard(const QString &id)
    {
        ProjectModel project;
        project.uid = id;
        dashboard.setProject(project);
    }
};

// At 49 ms nothing is stored and at 50 ms the snapshot is. The list given to the session names
// lib/a.dart twice, in both slash styles, and is stored with one entry for it.
TEST_F(IdeOpenEditorFilesPersistenceTest, TabChangesAreWrittenAfter50MsForTheSelectedProject)
{
    selectInDashboard(projectId);
    session.openLocalProjectRoot(root);
    // The session does not carry scroll positions; the snapshot collects them from this helper
    // when it is written.
    IdeEditorViewportHelper::instance().save("lib/a.dart", {40, 0, 3, 5});
    session.setOpenFiles({"lib\\a.dart", "lib/a.dart", "lib/b.dart"}, QStringLiteral("lib/a.dart"));
    clock.advance(IdeOpenEditorFilesPersistence::persistDelayMs - 1);
    EXPECT_FALSE(stored().isValid());
    clock.advance(1);
    const IdeOpenEditorFilesSnapshot snapshot = IdeOpenEditorFilesRestoreHelper::decode(stored());
    EXPECT_EQ(snapshot.openFilePaths, (QStringList{"lib/a.dart", "lib/b.dart"}));
    EXPECT_EQ(snapshot.selectedFilePath, QStringLiteral("lib/a.dart"));
    EXPECT_EQ(snapshot.viewportFor("lib/a.dart"), (IdeEditorViewport{40, 0, 3, 5}));
}

// The order inside the reset matters: the snapshot reads the viewports, so it must be written
// before they are cleared, or the offset 7 would be lost.
TEST_F(IdeOpenEditorFilesPersistenceTest, ResetWritesTheSnapshotThenForgetsViewportsAndHistories)
{
    // Nothing is stored for this id and no dashboard project is chosen, so the call serves to tell
    // the persistence which project the coming tabs belong to.
    persistence.restoreOpenEditorFilesForProject(projectId);
    session.openLocalProjectRoot(root);
    session.setOpenFiles({"lib/b.dart"}, QStringLiteral("lib/b.dart"));
    IdeEditorViewportHelper::instance().save("lib/b.dart", {7, 0, 0, 0});
    const auto undo = IdeEditorUndoStackHelper::instance().controllerForPath("lib/b.dart");
    undo->recordEdit(std::make_shared<InsertOperation>(0, QStringLiteral("a"), EditOperation::Context{}));

    session.resetEditorState(); // before the 50 ms timer
    EXPECT_EQ(IdeOpenEditorFilesRestoreHelper::decode(stored()).viewportFor("lib/b.dart"),
              (IdeEditorViewport{7, 0, 0, 0}));
    EXPECT_FALSE(IdeEditorViewportHelper::instance().viewportForPath("lib/b.dart"));
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(persistence.openFilesProjectId());
}

TEST_F(IdeOpenEditorFilesPersistenceTest, RestoresOnlyIntoEmptyTabsAndOnlyOnce)
{
    store({{"openFilePaths", QVariantList{"lib/gone.dart", "lib/b.dart", "lib\\a.dart"}},
           {"selectedFilePath", "lib/gone.dart"},
           {"viewports", QVariantMap{{"lib/a.dart", openEditorFilesViewportMap(-3.0, 1.0, 2, 2)},
                                     {"lib/b.dart", openEditorFilesViewportMap("x")}}}});
    session.openLocalProjectRoot(root);
    persistence.restoreOpenEditorFilesForProject(projectId);
    EXPECT_EQ(session.openFilePaths(), (QStringList{"lib/b.dart", "lib/a.dart"}));
    EXPECT_EQ(session.activeFilePath(), QStringLiteral("lib/b.dart"));
    EXPECT_EQ(IdeEditorViewportHelper::instance().viewportForPath("lib/a.dart"), (IdeEditorViewport{0, 1, 2, 2}));
    EXPECT_FALSE(IdeEditorViewportHelper::instance().viewportForPath("lib/b.dart"));
    // Restoring also unfolds the folder of the restored files in the explorer.
    EXPECT_TRUE(session.expandedExplorerFolders().contains("lib"));
    EXPECT_FALSE(persistence.pendingRestoreProjectId());
    // Applying the snapshot writes nothing back.
    clock.advance(1000);
    // The lost file is still in the stored list. Had the restore triggered a save of its own, just
    // the two surviving tabs would be there.
    EXPECT_EQ(IdeOpenEditorFilesRestoreHelper::decode(stored()).openFilePaths,
              (QStringList{"lib/gone.dart", "lib/b.dart", "lib/a.dart"}));

    // With tabs open, a second restore leaves them and clears the request.
    session.setOpenFiles({"lib/a.dart"}, QStringLiteral("lib/a.dart"));
    persistence.restoreOpenEditorFilesForProject(projectId);
    EXPECT_EQ(session.openFilePaths(), QStringList{"lib/a.dart"});
    EXPECT_FALSE(persistence.pendingRestoreProjectId());
}

// Without a root no file can be looked up, so the request stays pending instead of dropping its
// tabs as lost. Opening the root completes it, with no second call.
TEST_F(IdeOpenEditorFilesPersistenceTest, ARestoreAskedBeforeTheRootWaitsForIt)
{
    store({{"openFilePaths", QVariantList{"lib/a.dart"}}, {"selectedFilePath", "lib/a.dart"}});
    persistence.restoreOpenEditorFilesForProject(projectId);
    EXPECT_TRUE(session.openFilePaths().isEmpty());
    EXPECT_EQ(persistence.pendingRestoreProjectId(), projectId);
    session.openLocalProjectRoot(root);
    EXPECT_EQ(session.openFilePaths(), QStringList{"lib/a.dart"});
    EXPECT_FALSE(persistence.pendingRestoreProjectId());
}

// For a cloud project the published listing decides which files exist. Until this project's own
// listing is in, an empty result means "unknown" and must not discard the tabs.
TEST_F(IdeOpenEditorFilesPersistenceTest, ACloudProjectRestoresOnceItsListingIsIn)
{
    // The cache is static and may hold another test's listing, which could satisfy the restore too
    // early. It is cleared again at the end for the same reason.
    CloudWorkspaceFileCache::clear();
    store({{"openFilePaths", QVariantList{"lib/a.dart", "lib/gone.dart"}}, {"selectedFilePath", "lib/a.dart"}});
    session.enableCloudWorkspaceSource(CloudWorkspaceHelper::virtualRoot(projectId));
    persistence.restoreOpenEditorFilesForProject(projectId);
    EXPECT_TRUE(session.openFilePaths().isEmpty()) << "nothing is known to exist yet";
    EXPECT_EQ(persistence.pendingRestoreProjectId(), projectId);

    // Another project's tree in the cache says nothing about this one.
    CloudWorkspaceFileCache::publishListing({"lib/a.dart"}, QStringLiteral("someone-else"));
    session.notifyProjectTreeChanged();
    EXPECT_TRUE(session.openFilePaths().isEmpty());

    CloudWorkspaceFileCache::publishListing({"lib/a.dart", "lib/b.dart"}, projectId);
    // The tree notification makes the persistence try the pending request again.
    session.notifyProjectTreeChanged();
    EXPECT_EQ(session.openFilePaths(), QStringList{"lib/a.dart"});
    EXPECT_EQ(session.activeFilePath(), QStringLiteral("lib/a.dart"));
    EXPECT_FALSE(persistence.pendingRestoreProjectId());
    CloudWorkspaceFileCache::clear();
}

// When no tab survives there is no first one to fall back to, so the selection ends up empty
// instead of pointing at the lost file.
TEST_F(IdeOpenEditorFilesPersistenceTest, NothingThatStillExistsRestoresNothing)
{
    store({{"openFilePaths", QVariantList{"lib/gone.dart"}}, {"selectedFilePath", "lib/gone.dart"}});
    session.openLocalProjectRoot(root);
    persistence.restoreOpenEditorFilesForProject(projectId);
    EXPECT_TRUE(session.openFilePaths().isEmpty());
    EXPECT_FALSE(session.activeFilePath());
}

// The session ends: the tabs are written at once, pending saves are dropped
// unwritten and nobody hears from the session again.
TEST_F(IdeOpenEditorFilesPersistenceTest, DisposeWritesTheTabsNowAndDropsPendingSavesUnwritten)
{
    selectInDashboard(projectId);
    session.openLocalProjectRoot(root);
    session.setOpenFiles({"lib/a.dart", "lib/b.dart"}, QStringLiteral("lib/b.dart"));
    auto calls = std::make_shared<int>(0);
    // The lambda just forwards to a coroutine function. If it were a coroutine itself, its capture
    // would live in the closure and could be gone when the body resumed.
    const ControllerIdeSession::DiskWriter writer = [calls](QString text) {
        return openEditorFilesCountingWrite(calls, std::move(text));
    };
    // The two saves differ in their flag, so the drop is checked for both values.
    session.scheduleDiskSave("lib/a.dart", QStringLiteral("typed"), true, writer);
    session.scheduleDiskSave("lib/b.dart", QStringLiteral("typed"), false, writer);
    // Attached after the setup, so the expected count of 0 covers dispose itself and the tab
    // change made after it.
    QSignalSpy changed(&session, &ChangeNotifier::changed);

    session.dispose(); // before the 50 ms timer
    const IdeOpenEditorFilesSnapshot snapshot = IdeOpenEditorFilesRestoreHelper::decode(stored());
    EXPECT_EQ(snapshot.openFilePaths, (QStringList{"lib/a.dart", "lib/b.dart"}));
    EXPECT_EQ(snapshot.selectedFilePath, QStringLiteral("lib/b.dart"));
    EXPECT_FALSE(session.hasPendingDiskSaves());
    // Waiting well past the debounce and then flushing by hand covers both ways in which a
    // leftover save could still reach the writer.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs * 3);
    runTask(session.flushPendingDiskSaves());
    EXPECT_EQ(*calls, 0);
    session.setOpenFiles({}, std::nullopt);
    EXPECT_EQ(changed.count(), 0);
}
