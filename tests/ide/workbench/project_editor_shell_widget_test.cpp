/*
 * Checks the shell around editor, AI panel and explorer: pane order, collapsing, moving the panels
 * between surfaces, the cloud load and the explorer's updates. A test changes the ShellWorld and
 * calls changed(); the notifier then makes the shell read the world again through
 * ShellWorldSources. Collapsing goes through the real session instead and needs only settle()
 * afterwards. The panes are plain widgets and a label that prints its paths, and counters tell a
 * rebuilt explorer from an updated one.
 */
#include "app/core/after_frame.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_two_pane_split.h"
#include "app/ide/workbench/design_split_surface.h"
#include "app/ide/workbench/project_editor_shell_widget.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"

#include <QApplication>
#include <QLabel>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include <memory>
#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

// What the shell reads of the assistant, the settings and the cloud cache.
struct ShellWorld {
    // Stands for the assistant's own file load; while it is true the shell must not start a pull.
    bool filesLoading = false;
    QString projectId;
    WorkbenchSurface surface = WorkbenchSurface::dev;
    QList<IdeLayoutZoneId> order = defaultIdeLayoutOrder();
    QList<FileModel> files;
    // Path to text, as the cloud cache would hold it; it can be filled while effectiveFileModels()
    // still reports nothing.
    QHash<QString, QString> cache;
    // Counts the pulls that were started, whether or not they finish.
    int pulls = 0;
    // The pull fails after its listing arrived.
    bool failAfterListing = false;
    // When set, the pull holds its contents back until the test finishes it.
    std::shared_ptr<QPromise<void>> contentsArrive;
    // The one object the shell watches here; changing another field has no effect on the shell
    // until this one notifies.
    ChangeNotifier notifier;
};

// Plays a pull in its real order: the listing first, then the contents, then success or failure.
// The world is taken by value, so it stays alive while the coroutine is suspended.
QCoro::Task<void> shellTestPull(std::shared_ptr<ShellWorld> world, std::function<void()> onListingReady)
{
    ++world->pulls;
    // A load that keeps starting itself ends here, so its test fails on the
    // count instead of hanging.
    if (world->pulls > 20)
        throw std::runtime_error("runaway loads");
    // Runs before the first suspension, so the listing callback is called while the shell is still
    // inside its call to pullFromGateway().
    onListingReady();
    if (world->contentsArrive) {
        // The future is a local of the coroutine, so it lives on in the coroutine's frame until
        // the promise is finished.
        QFuture<void> contents = world->contentsArrive->future();
        co_await contents;
    }
    if (world->failAfterListing)
        throw std::runtime_error("gateway closed");
    co_return;
}

// The shell's sources over the test's world.
class ShellWorldSources final : public ProjectEditorShellSources {
public:
    explicit ShellWorldSources(std::shared_ptr<ShellWorld> world) : m_world(std::move(world)) {}

    bool filesLoading() const override { return m_world->filesLoading; }
    QString selectedProjectId() const override { return m_world->projectId; }
    WorkbenchSurface workbenchSurface() const override { return m_world->surface; }
    QList<IdeLayoutZoneId> layoutOrder() const override { return m_world->order; }
    QList<FileModel> effectiveFileModels() const override { return m_world->files; }
    QCoro::Task<void> pullFromGateway(QString, std::function<void()> onListingReady) override
    {
        // The project id is ignored: each project gets the same cache, and a second pull shows in
        // the count alone.
        return shellTestPull(m_world, std::move(onListingReady));
    }
    QStringList cachedFilePaths() const override
    {
        QStringList paths = m_world->cache.keys();
        // The keys of a QHash come in no fixed order; sorting keeps the listing the same from run
        // to run.
        paths.sort();
        return paths;
    }
    std::optional<QString> cachedText(const QString &path) const override
    {
        // A path that is not cached gives no value, while a cached empty file gives an empty text,
        // so the shell can tell the two apart.
        if (!m_world->cache.contains(path))
            return std::nullopt;
        return m_world->cache.value(path);
    }
    QList<QPointer<ChangeNotifier>> watched() const override { return {&m_world->notifier}; }

private:
    std::shared_ptr<ShellWorld> m_world;
};

class ProjectEditorShellTest : public ::testing::Test {
protected:
    // Each test starts from a local root; the cloud tests then see it replaced by a cloud one.
    void SetUp() override { session.openLocalProjectRoot(dir.path()); }

    // Returns after settle(), so the first build, and a load that can start at once, have already
    // run. World fields and collapsed flags meant for the first build must be set before the call.
    ProjectEditorShellWidget *makeShell(bool show = true)
    {
        ProjectEditorShellWidget::Parts parts;
        // The session and the split layout are lent to the shell; both are fixture members
        // declared before it and so outlive it.
        parts.session = &session;
        parts.splitLayout = &layout;
        parts.editor = new QWidget;
        parts.editor->setObjectName(QStringLiteral("editor"));
        parts.aiPanel = new QWidget;
        parts.aiPanel->setObjectName(QStringLiteral("ai"));
        parts.explorer = [this](const ProjectEditorShellWidget::ExplorerInput &input) -> QWidget * {
            // Counting here shows when the shell really asks for a new explorer, as opposed to
            // updating the one it has.
            ++explorersBuilt;
            auto *label = new QLabel;
            label->setObjectName(QStringLiteral("explorer"));
            showFiles(label, input);
            return label;
        };
        parts.explorerUpdate = [this](QWidget *explorer, const ProjectEditorShellWidget::ExplorerInput &input) {
            ++explorerUpdates;
            // The cast holds because the builder above makes nothing but QLabels.
            showFiles(static_cast<QLabel *>(explorer), input);
        };
        parts.sources = std::make_shared<ShellWorldSources>(world);
        shell = std::make_unique<ProjectEditorShellWidget>(std::move(parts));
        shell->resize(1600, 900);
        if (show)
            shell->show();
        settle();
        return shell.get();
    }

    // Writes the input out as text, so a test can read what the explorer was given: two files give
    // "lib/main.dart,lib/app.dart", with " (loading)" added while hydrating. The order of the
    // input is kept.
    static void showFiles(QLabel *label, const ProjectEditorShellWidget::ExplorerInput &input)
    {
        QStringList paths;
        for (const FileModel &file : input.files)
            paths.append(file.path);
        label->setText(paths.join(QLatin1Char(',')) + (input.hydrating ? QStringLiteral(" (loading)") : QString()));
    }

    void settle()
    {
        // One round may queue work for the next, as when a rebuild starts a load whose listing
        // asks for another rebuild. Six rounds let such chains run out.
        for (int i = 0; i < 6; ++i) {
            QApplication::processEvents();
            AfterFrame::pump();
        }
    }

    // World fields are plain data, so a change reaches the shell only after this notice; the
    // settling then completes the rebuild before the test looks.
    void changed()
    {
        world->notifier.notifyListeners();
        settle();
    }

    // Left edge of a zone in the shell's coordinates.
    int leftOf(QWidget *zone) const { return zone->mapTo(shell.get(), QPoint(0, 0)).x(); }
    // Null as long as the explorer has not been built, so tests assert on it before using it.
    QWidget *explorer() const { return shell->explorer(); }

    // Destruction runs from the bottom up: the shell goes before the world, the layout and the
    // session it points to, and the directory outlasts the session opened on it.
    FakeClock clock;
    QTemporaryDir dir;
    ControllerIdeSession session;
    IdeSessionSplitLayout layout;
    std::shared_ptr<ShellWorld> world = std::make_shared<ShellWorld>();
    std::unique_ptr<ProjectEditorShellWidget> shell;
    int explorersBuilt = 0;
    int explorerUpdates = 0;
};

using Z = IdeLayoutZoneId;

} // namespace

TEST_F(ProjectEditorShellTest, AiEditorExplorerStandsInThatOrderAndTheAiKeepsItsWidthOnResize)
{
    world->order = {Z::ai, Z::editor, Z::explorer};
    makeShell();
    // The mode is derived from the zone order set above; the remaining checks make sense only for
    // this arrangement.
    ASSERT_EQ(shell->mode(), IdeWorkspaceLayoutMode::aiEditorExplorer);
    ASSERT_NE(explorer(), nullptr);
    ASSERT_TRUE(shell->aiPanel()->isVisible());
    ASSERT_TRUE(shell->editor()->isVisible());
    ASSERT_TRUE(explorer()->isVisible());
    EXPECT_LT(leftOf(shell->aiPanel()), leftOf(shell->editor()));
    EXPECT_LT(leftOf(shell->editor()), leftOf(explorer()));
    EXPECT_GE(leftOf(shell->aiPanel()), ProjectEditorShellWidget::kMargin);

    // The window loses 100 px below, from 1600 to 1500, and the AI panel must give up none of
    // them; the editor and the explorer side take the loss. A quarter of 1500 is 375, so the
    // minimum does not interfere.
    const int aiWidth = shell->aiPanel()->width();
    ASSERT_GT(aiWidth, 0);
    // Narrower, but not below the AI's minimum of a quarter of the window.
    shell->resize(1500, 900);
    settle();
    EXPECT_EQ(shell->aiPanel()->width(), aiWidth);
    EXPECT_LT(leftOf(shell->editor()), leftOf(explorer()));
}

TEST_F(ProjectEditorShellTest, EditorAiExplorerPairsTheSidePanelsAndBothCollapsedCollapseThePair)
{
    world->order = {Z::editor, Z::ai, Z::explorer};
    makeShell();
    ASSERT_EQ(shell->mode(), IdeWorkspaceLayoutMode::editorAiExplorer);
    IdeTwoPaneSplit *pair = shell->innerSplit();
    ASSERT_NE(pair, nullptr);
    // The inner pair has its own role, which sets the split between the AI and the explorer apart
    // from the one beside the editor.
    EXPECT_EQ(pair->role(), std::optional<IdeSessionSplitRole>(IdeSessionSplitRole::aiExplorer));
    EXPECT_EQ(shell->outerSplit()->trailingContent(), pair);
    EXPECT_LT(leftOf(shell->editor()), leftOf(shell->aiPanel()));
    EXPECT_LT(leftOf(shell->aiPanel()), leftOf(explorer()));

    // Only the inner split closes its trailing side now; the outer one must stay open because the
    // AI panel is still in it.
    session.toggleExplorerPanelCollapsed();
    settle();
    EXPECT_FALSE(shell->outerSplit()->isTrailingCollapsed()) << "one side panel still shows";
    EXPECT_TRUE(pair->isTrailingCollapsed());
    // With both panels gone the pair has nothing left to show, so the outer split closes over it
    // as a whole.
    session.toggleAiPanelCollapsed();
    settle();
    EXPECT_TRUE(shell->outerSplit()->isTrailingCollapsed());
    EXPECT_FALSE(pair->isVisible());
    // The collapsed trailing pane leaves its margin.
    EXPECT_EQ(shell->editor()->width(), shell->outerSplit()->width() - 6);
}

TEST_F(ProjectEditorShellTest, CollapsingTheExplorerStoresItsWidthOnceAndExpandingRestoresIt)
{
    makeShell();
    ASSERT_EQ(shell->mode(), IdeWorkspaceLayoutMode::explorerEditorAi);
    // The explorer widget and the pane around it are measured apart: the session stores the pane's
    // width, while the widget's width is what must come back after expanding.
    const int width = explorer()->width();
    // The pane's width, frame included.
    const int paneWidth = shell->innerSplit()->leadingSlot()->width();
    ASSERT_GT(width, 0);

    session.toggleExplorerPanelCollapsed();
    settle();
    ASSERT_TRUE(session.explorerRestoreWidth().has_value());
    const double stored = *session.explorerRestoreWidth();
    // The stored value is a double and the pane is measured in whole pixels, hence the tolerance
    // of 1.
    EXPECT_NEAR(stored, paneWidth, 1);
    EXPECT_FALSE(explorer()->isVisible());
    // A rebuild for an unrelated change reports nothing more.
    session.storePreCollapseExplorerWidth(123);
    // The 123 stored above is a marker: if this rebuild reported the width again, it would be
    // overwritten.
    changed();
    EXPECT_EQ(session.explorerRestoreWidth(), std::optional<double>(123));

    // Puts the real width back in place of the marker, so that expanding has the right value to
    // restore.
    session.storePreCollapseExplorerWidth(stored);
    session.toggleExplorerPanelCollapsed();
    settle();
    ASSERT_TRUE(explorer()->isVisible());
    EXPECT_NEAR(explorer()->width(), width, 1);
}

TEST_F(ProjectEditorShellTest, TheAiPanelAndTheDesignSurfaceAreMovedNeverBuiltAgain)
{
    world->surface = WorkbenchSurface::design;
    makeShell();
    // The addresses are kept to compare later: equal pointers prove that the same widgets were
    // moved, not replaced by new ones.
    QWidget *ai = shell->aiPanel();
    ProjectEditorDesignSurface *design = shell->designSurface();
    // aiSide() and aiOnLeft() are asked of the concrete split surface, so the cast must succeed
    // before the test can go on.
    auto *interim = dynamic_cast<DesignSplitSurface *>(design);
    ASSERT_NE(interim, nullptr);
    EXPECT_TRUE(design->isVisible());
    EXPECT_TRUE(design->isActive());
    EXPECT_EQ(interim->aiSide(), ai);
    EXPECT_TRUE(ai->isVisible());
    // The dev layout still exists but is hidden; the AI panel can sit in one of the two surfaces
    // at a time.
    EXPECT_FALSE(shell->devLayout()->isVisible());
    EXPECT_FALSE(interim->aiOnLeft()) << "the usual order puts the AI after the editor";

    world->surface = WorkbenchSurface::dev;
    changed();
    EXPECT_FALSE(design->isVisible());
    EXPECT_FALSE(design->isActive());
    // The surface stays alive while inactive, so it also has to let mouse events through.
    EXPECT_TRUE(design->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_NE(interim->aiSide(), ai) << "the hidden surface holds a filler";
    EXPECT_TRUE(ai->isVisible());
    // Visibility alone would not show where the panel went; the ancestor check proves that it now
    // sits in the dev layout.
    EXPECT_TRUE(shell->devLayout()->isAncestorOf(ai));

    world->surface = WorkbenchSurface::design;
    changed();
    EXPECT_EQ(shell->aiPanel(), ai);
    EXPECT_EQ(shell->designSurface(), design);
    EXPECT_EQ(interim->aiSide(), ai);
    // After the way back the panel is inside the design surface again, as the same object and
    // visible without being rebuilt.
    EXPECT_TRUE(design->isAncestorOf(ai));
    EXPECT_TRUE(ai->isVisible());
}

TEST_F(ProjectEditorShellTest, AnExplorerThatStartsCollapsedIsNotBuilt)
{
    // Collapsed before the shell exists, so the very first build already has to skip the explorer.
    session.toggleExplorerPanelCollapsed();
    makeShell();
    EXPECT_EQ(explorersBuilt, 0);
    EXPECT_EQ(explorer(), nullptr);
    session.toggleExplorerPanelCollapsed();
    settle();
    // The first expansion builds it, and exactly once, although settle() runs several frames.
    EXPECT_EQ(explorersBuilt, 1);
    ASSERT_NE(explorer(), nullptr);
    EXPECT_TRUE(explorer()->isVisible());
}

// The cloud load waits for the assistant's own file load, then lists the
// cache into the session and seeds the clean copies of the text files.
TEST_F(ProjectEditorShellTest, TheCloudLoadWaitsForTheAssistantsFileLoad)
{
    world->projectId = QStringLiteral("p1");
    world->filesLoading = true;
    // Three cases in one cache: a text file that gets a clean copy, an empty file that gets none,
    // and an image that gets none although it has content.
    world->cache = {{QStringLiteral("README.md"), QStringLiteral("# Hi\n")},
                    {QStringLiteral("empty.txt"), QString()},
                    {QStringLiteral("logo.png"), QStringLiteral("PNG")}};
    makeShell();
    // A further rebuild during the file load must not slip past the wait either.
    changed();
    EXPECT_EQ(world->pulls, 0);
    EXPECT_FALSE(shell->bootstrappedProjectId().has_value());

    world->filesLoading = false;
    changed();
    EXPECT_EQ(world->pulls, 1);
    // The listing moved the session from its local root to the cloud root, which is made from the
    // project id.
    EXPECT_EQ(session.projectRoot(), std::optional<QString>(QStringLiteral("cloud://p1")));
    EXPECT_EQ(session.syncedCleanContentForPath(QStringLiteral("README.md")), std::optional<QString>("# Hi\n"));
    EXPECT_FALSE(session.syncedCleanContentForPath(QStringLiteral("empty.txt")).has_value());
    EXPECT_FALSE(session.syncedCleanContentForPath(QStringLiteral("logo.png")).has_value());
    EXPECT_EQ(shell->bootstrappedProjectId(), std::optional<QString>(QStringLiteral("p1")));
    EXPECT_FALSE(shell->isHydrating());

    changed();
    EXPECT_EQ(world->pulls, 1) << "one load per project";
    world->projectId = QStringLiteral("p2");
    // The one-load rule is tied to the project id, so a new id starts a second pull although p1
    // was already loaded.
    changed();
    EXPECT_EQ(world->pulls, 2);
}

// Contents that arrive frames after the listing (large files are decoded on a
// worker) must not let the listing's rebuild start the load again: each new
// load would list, rebuild and start another, without end.
TEST_F(ProjectEditorShellTest, FramesBetweenTheListingAndTheContentsStartNoSecondLoad)
{
    world->projectId = QStringLiteral("p1");
    world->cache = {{QStringLiteral("big.txt"), QStringLiteral("x")}};
    // An unfinished promise holds the pull between its listing and its contents until finish() is
    // called.
    world->contentsArrive = std::make_shared<QPromise<void>>();
    world->contentsArrive->start();
    makeShell();
    // Five changes with six rounds each make 30 frames, plenty for a load that restarts itself to
    // show in the count.
    for (int frame = 0; frame < 5; ++frame)
        changed();
    EXPECT_EQ(world->pulls, 1);
    EXPECT_FALSE(shell->isHydrating()) << "the explorer shows the listing meanwhile";
    // The project counts as bootstrapped only once the contents are in, so during this gap
    // something other than that mark has to hold back a second load.
    EXPECT_FALSE(shell->bootstrappedProjectId().has_value());

    world->contentsArrive->finish();
    // The waiting coroutine resumes through the event loop, so finishing the promise is not enough
    // without frames after it.
    changed();
    EXPECT_EQ(world->pulls, 1);
    EXPECT_EQ(shell->bootstrappedProjectId(), std::optional<QString>(QStringLiteral("p1")));
    EXPECT_EQ(session.syncedCleanContentForPath(QStringLiteral("big.txt")), std::optional<QString>("x"));
    // Now that the load is over, the bootstrapped mark alone has to prevent a new one.
    changed();
    EXPECT_EQ(world->pulls, 1);
}

TEST_F(ProjectEditorShellTest, TheExplorerIsUpdatedOnlyWhenThePathsChange)
{
    world->files = {FileModel{}};
    world->files.front().path = QStringLiteral("lib/main.dart");
    makeShell();
    ASSERT_NE(explorer(), nullptr);
    const int built = explorersBuilt;
    // Taken as a baseline because the first build may itself include updates; the checks below
    // look at the difference.
    const int updates = explorerUpdates;

    // New contents and a fresh stamp, as the assistant's overlay gives them.
    world->files.front().content = QStringLiteral("void main() {}\n");
    // The stamp lies one second ahead of the clock, so the model differs in content and time while
    // its path stays the same.
    world->files.front().updatedAt = QDateTime::fromMSecsSinceEpoch(clock.nowMs() + 1000);
    changed();
    EXPECT_EQ(explorerUpdates, updates);

    world->files.append(FileModel{});
    world->files.back().path = QStringLiteral("lib/app.dart");
    changed();
    // Exactly one more, although changed() runs six rounds: the new path is handed over once and
    // then counts as known.
    EXPECT_EQ(explorerUpdates, updates + 1);
    EXPECT_EQ(static_cast<QLabel *>(explorer())->text(), QStringLiteral("lib/main.dart,lib/app.dart"));
    // A changed list goes into the existing widget; a rebuild would show here as a higher count.
    EXPECT_EQ(explorersBuilt, built);
}

TEST_F(ProjectEditorShellTest, AFailureAfterTheListingStillShowsIt)
{
    LogCapture logs;
    // Moves the clock off its starting value, so a refresh token that did not come from the
    // current time would not match below.
    clock.advance(5000);
    world->projectId = QStringLiteral("p1");
    world->failAfterListing = true;
    world->cache = {{QStringLiteral("lib/main.dart"), QStringLiteral("void main() {}\n")}};
    world->files = {FileModel{}};
    world->files.front().path = QStringLiteral("lib/main.dart");
    makeShell();

    // The failure does not bring on another pull, although the frames after it would leave room
    // for one.
    EXPECT_EQ(world->pulls, 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectEditorShell: cloud hydrate failed gateway closed")));
    // The token is the clock's milliseconds times 1000, so 5000 ms would read "5000000". The clock
    // stands still during makeShell(), so nowMs() gives the same value here as it did in the load.
    EXPECT_EQ(shell->explorerRefreshToken(), std::optional<QString>(QString::number(clock.nowMs() * 1000)));
    // The key joins root and token, so a new token means a new key even if the root stays the
    // same.
    EXPECT_EQ(shell->explorerKey(), QStringLiteral("explorer-cloud://p1-") + *shell->explorerRefreshToken());
    ASSERT_NE(explorer(), nullptr);
    EXPECT_EQ(static_cast<QLabel *>(explorer())->text(), QStringLiteral("lib/main.dart"));
    EXPECT_FALSE(shell->isHydrating());
    // A failed load also marks the project as bootstrapped, and this is what keeps later rebuilds
    // from repeating it.
    EXPECT_EQ(shell->bootstrappedProjectId(), std::optional<QString>(QStringLiteral("p1")));
    // The cache does hold a text for this path, but clean copies are seeded only after a pull that
    // ran to its end.
    EXPECT_FALSE(session.syncedCleanContentForPath(QStringLiteral("lib/main.dart")).has_value())
        << "the contents never arrived";
}
