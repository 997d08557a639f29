/*
 * Follows the status that a project index shows while it lists the files of a cloud workspace. The
 * tests attach a project, start a refresh, move a simulated clock and compare the label,
 * percentage and number of listings made. Replies come from a function that receives the number of
 * the attempt, so failures can be planned. Labels are collected as they change, which lets a test
 * check the whole sequence and not only the last state.
 */
#include "app/platform/cloud_workspace_helper.h"
#include "tests/fixtures/workspace_index_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The listing is answered in process, so each attempt runs to its next wait
// within one step of the clock and the 1-second ticker cannot blur the
// waits between attempts.

class CursorWorkspaceStatusTest : public WorkspaceIndexFixture {
public:
    // Connected before any project is attached, so the first label is caught too. Other changes,
    // such as progress, may notify with the same label; repeats in a row are left out.
    CursorWorkspaceStatusTest()
    {
        QObject::connect(&index, &ChangeNotifier::changed, [this] {
            if (labels.isEmpty() || labels.last() != index.statusLabel())
                labels << index.statusLabel();
        });
    }

    QStringList labels;
};

} // namespace

TEST_F(CursorWorkspaceStatusTest, AListingThatFailsTwiceShowsItsRetriesThenTheCount)
{
    // Builds a listing of 42 names, f0 to f41, with a comma before each one but the first.
    QByteArray paths = "{\"paths\":[";
    for (int i = 0; i < 42; ++i)
        paths += (i ? ",\"f" : "\"f") + QByteArray::number(i) + "\"";
    paths += "]}";
    // Attempts count from 1, so the first two fail and the third succeeds.
    listing = [paths](int n) { return n <= 2 ? reply(500, R"({"error":"boom"})") : reply(200, paths); };
    // The root is written with backslashes and must be stored with forward slashes.
    index.attachProject("cloud:\\\\p1", false);
    EXPECT_EQ(index.projectRoot(), QString("cloud://p1"));
    auto out = observe(index.refreshStatus());
    // One millisecond short of the first wait of 800 ms, so there must still be a single attempt.
    clock.advance(799);
    EXPECT_EQ(listings, 1);
    clock.advance(1);
    EXPECT_EQ(listings, 2);
    // The second wait is twice as long, 1600 ms, and leads to the third attempt.
    clock.advance(1600);
    finish(out);
    EXPECT_EQ(listings, 3);
    EXPECT_EQ(labels, QStringList({"Not indexed", "Listing cloud files…", "Waiting for workspace…", "Retrying index…",
                                   "42 files indexed"}));
    EXPECT_EQ(index.percentComplete(), 100);
    EXPECT_EQ(index.phase(), CodebaseIndexPhase::ready);

    // A ready listing is not listed again unless forced.
    finish(observe(index.refreshStatus()));
    EXPECT_EQ(listings, 3);
    finish(observe(index.sync()));
    EXPECT_EQ(listings, 4);
}

TEST_F(CursorWorkspaceStatusTest, SixFailuresEndInAFriendlyError)
{
    listing = [](int) { return reply(500, R"({"error":"boom"})"); };
    index.attachProject("cloud://p1", false);
    auto out = observe(index.refreshStatus());
    // Six attempts take 12000 ms of waiting in all. The first two waits account for 2400 of it, as
    // in the test above.
    clock.advance(11999);
    EXPECT_FALSE(out->done);
    clock.advance(1);
    finish(out);
    EXPECT_EQ(listings, 6);
    EXPECT_EQ(index.statusLabel(), "Index error");
    EXPECT_EQ(index.percentComplete(), 0);
    EXPECT_EQ(index.errorMessage(), QString("Cloud workspace is not reachable. Try Refresh."));

    // A local path has no cloud listing to ask for, and its own message replaces the earlier
    // error.
    index.attachProject("/home/me/local-project", false);
    finish(observe(index.refreshStatus()));
    EXPECT_EQ(index.errorMessage(), QString("No cloud project"));
}

TEST_F(CursorWorkspaceStatusTest, ProgressFollowsTheClockAndTheQueue)
{
    // Each answer is held back for 50 seconds, so progress can be read while the listing is still
    // open.
    holdMs = 50000;
    listing = [](int) { return reply(200, R"({"paths":[]})"); };
    index.attachProject("cloud://p1", false);
    auto out = observe(index.refreshStatus());
    EXPECT_EQ(index.percentComplete(), 18);
    clock.advance(30000);
    EXPECT_EQ(index.percentComplete(), 25);
    // The fraction rises with the time waited but stays below the full value even after twelve
    // minutes.
    EXPECT_EQ(std::lround(100 * RunnerWaitCopy::openFraction(120000)), 45);
    EXPECT_EQ(std::lround(100 * RunnerWaitCopy::openFraction(720000)), 94);
    client.notifyQueueListeners("p1", "pod_booting");
    EXPECT_EQ(index.statusLabel(), "Opening this project…");
    // News about another project's queue must not change the label of the attached one.
    client.notifyQueueListeners("p2", "workspace_busy");
    EXPECT_EQ(index.statusLabel(), "Opening this project…");
    // Together with the 30 seconds above this reaches the 50 seconds of the hold. An empty listing
    // then ends as "Ready", with no count.
    clock.advance(20000);
    finish(out);
    EXPECT_EQ(index.statusLabel(), "Ready");
}

TEST_F(CursorWorkspaceStatusTest, PreferencesAreStoredAndTurningAutoIndexOnSyncs)
{
    index.attachProject("cloud://p1", false);
    index.setAutoIndexEnabled(false);
    EXPECT_EQ(storage.getByKey<bool>(ControllerCursorWorkspace::autoIndexKey), false);
    EXPECT_EQ(listings, 0);
    // Turning the setting on starts a listing by itself and returns nothing to wait for, so the
    // test pumps events until the phase is ready.
    index.setAutoIndexEnabled(true);
    ASSERT_TRUE(pumpUntil([&] { return index.phase() == CodebaseIndexPhase::ready; }));
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(index.statusLabel(), "2 files indexed");
    EXPECT_EQ(storage.getByKey<bool>(ControllerCursorWorkspace::autoIndexKey), true);

    index.setRespectIgnoreFiles(false);
    // A second controller on the same storage shows that both settings are loaded from there.
    ControllerCursorWorkspace reloaded(&client, &storage);
    EXPECT_FALSE(reloaded.respectIgnoreFiles());
    EXPECT_TRUE(reloaded.autoIndexEnabled());

    // Attaching the same root again changes nothing.
    const int notified = labels.size();
    // Spaces around the root are trimmed before the comparison, so this is the same project.
    index.attachProject(" cloud://p1 ");
    EXPECT_EQ(labels.size(), notified);
    index.reset();
    EXPECT_EQ(index.statusLabel(), "Not indexed");
    EXPECT_EQ(index.projectRoot(), std::nullopt);
}
