/*
 * Checks which explore lines can be opened, and what opening does to the IDE and the browser.
 * Tests go in either through a real tap on a line widget or straight through AiExploreOpenHelper,
 * and read the outcome from two records: the calls made on the recording IDE port and the
 * addresses handed to the launcher. A file is opened in a fixed order of calls, "revealDev", then
 * "reveal", then the open call, or "missing" when there is nothing to show. Paths are confined to
 * the project root first, whether that root is a folder on disk or a cloud project.
 */
#include "app/ai/blocks/ai_explore_line_widget.h"
#include "app/ai/blocks/ai_explore_open_helper.h"
#include "app/platform/url_launcher.h"
#include "app/ui/orvane_ink_well.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

AiExploreActivity exploreOpenAction(AiExploreKind kind, const QString &label, std::optional<QString> target = {})
{
    AiExploreActivity explore;
    explore.kind = kind;
    explore.label = label;
    explore.target = std::move(target);
    return explore;
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves just this helper, not
// the calling test. The text is on disk once the function returns, because QFile closes itself
// when it goes out of scope.
void exploreOpenWrite(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A project folder with lib/main.dart, and beside it a folder the agent must
// never reach: outside/secret.txt, also linked from inside as lib/link.dart.
class ExploreOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(QStringLiteral("project"));
        outside = dir.filePath(QStringLiteral("outside/secret.txt"));
        exploreOpenWrite(root + QStringLiteral("/lib/main.dart"), "void main() {}\n");
        exploreOpenWrite(outside, "secret\n");
        // The link can be made only after main.dart was written, since that step creates the lib
        // folder. It points to an absolute path outside the project, so its name looks like a
        // project file while its target is not one.
        ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/lib/link.dart")));
        ide->root = root;
        // Records the address in place of opening a browser, and reports success. The lambda holds
        // a pointer to this fixture, so TearDown has to remove it before the fixture is destroyed.
        UrlLauncher::setOpenerForTest([this](const QUrl &url) {
            launched << url.toString();
            return true;
        });
    }
    void TearDown() override
    {
        UrlLauncher::setOpenerForTest({});
        // The cache is static and outlives the fixture, so files put there by the cloud test would
        // otherwise still be held in later tests.
        CloudWorkspaceFileCache::clear();
    }

    // Taps the line the way the user would, on a shown window.
    void tapLine(const AiExploreActivity &explore)
    {
        // The window lives for a single tap and takes the line with it. Callers check the records
        // straight after this returns, so the calls they expect must have been made by then.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *line = new AiExploreLineWidget(explore, false, &window);
        layout->addWidget(line);
        window.resize(420, 80);
        window.show();
        ASSERT_NE(line->tapArea(), nullptr);
        QTest::mouseClick(line->tapArea(), Qt::LeftButton, {}, line->tapArea()->rect().center());
    }

    // Goes past the line widget and its check for clickability, so paths that no line would offer
    // can be tried as well. It runs the task to its end before returning.
    void openPath(const QString &path, std::optional<qint64> line = {})
    {
        test::runTask(AiExploreOpenHelper::openWorkspaceFile(line, path, nullptr));
    }

    test::FakeClock clock;
    test::ScopedPort<AiIdePort, test::RecordingAiIdePort> ide;
    QTemporaryDir dir;
    QString root;
    QString outside;
    QStringList launched;
};

} // namespace

TEST_F(ExploreOpenTest, ReadLinesOpenTheirFileAndLine)
{
    // The target is blank, so the path has to come from the label: "Read lib/main.dart L10-20"
    // loses its verb and its line range and leaves "lib/main.dart". The range in the label is not
    // used as a position, which is why the plain openFile call is expected.
    AiExploreActivity fromLabel = exploreOpenAction(AiExploreKind::fileRead, QStringLiteral("Read lib/main.dart L10-20"),
                                                    QStringLiteral("  "));
    EXPECT_EQ(AiExploreOpenHelper::resolveOpenPath(fromLabel), QStringLiteral("lib/main.dart"));
    tapLine(fromLabel);
    EXPECT_EQ(ide->calls, (QStringList{QStringLiteral("revealDev"), QStringLiteral("reveal lib/main.dart"),
                                       QStringLiteral("openFile lib/main.dart")}));

    ide->calls.clear();
    // Here the target is filled and wins over the shorter name in the label. The position comes
    // from lineStart, so 10 reaches the IDE, while lineEnd does not appear in the call.
    AiExploreActivity atLine = exploreOpenAction(AiExploreKind::fileRead, QStringLiteral("Read main.dart L10-20"),
                                                 QStringLiteral("lib/main.dart"));
    atLine.lineStart = 10;
    atLine.lineEnd = 20;
    tapLine(atLine);
    EXPECT_EQ(ide->calls, (QStringList{QStringLiteral("revealDev"), QStringLiteral("reveal lib/main.dart"),
                                       QStringLiteral("openFileAtLine lib/main.dart 10 1")}));
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(ExploreOpenTest, LinesThatNameNothingOpenableArePlainText)
{
    AiExploreActivity grep = exploreOpenAction(AiExploreKind::search, QStringLiteral("Grepped render in lib/"));
    grep.detail = QStringLiteral("lib/");
    AiExploreActivity glob = exploreOpenAction(AiExploreKind::glob, QStringLiteral("Globbed lib/**/*.dart"));
    glob.query = QStringLiteral("lib/**/*.dart");
    AiExploreActivity map = exploreOpenAction(AiExploreKind::fileRead, QStringLiteral("Read symbols main"),
                                              QStringLiteral("symbols main"));
    struct Case {
        const char *name;
        AiExploreActivity explore;
    };
    // The kind counts as much as the path. The web search and the semantic search both name
    // lib/main.dart, which exists in the project, and still open nothing. For reads it is the
    // target that rules them out, and for browse and fetch an address that is not https.
    const Case cases[] = {
        {"grep of a folder", grep},
        {"glob pattern", glob},
        {"private skill content", exploreOpenAction(AiExploreKind::fileRead, QStringLiteral("Read assets/skills/web/SKILL.md"),
                                                    QStringLiteral("assets/skills/web/SKILL.md"))},
        {"hidden by the explorer", exploreOpenAction(AiExploreKind::fileRead, QStringLiteral("Read .orvane/notes.md"),
                                                     QStringLiteral(".orvane/notes.md"))},
        {"structure map pseudo target", map},
        {"read of a web address", exploreOpenAction(AiExploreKind::fileRead, QStringLiteral("Read https://a.dev/x"),
                                                    QStringLiteral("https://a.dev/x"))},
        {"http browse", exploreOpenAction(AiExploreKind::browse, QStringLiteral("Browsed http://example.com/docs"),
                                          QStringLiteral("http://example.com/docs"))},
        {"fetch without an address", exploreOpenAction(AiExploreKind::fetch, QStringLiteral("Fetched page docs"),
                                                       QStringLiteral("docs/page"))},
        {"javascript fetch", exploreOpenAction(AiExploreKind::fetch, QStringLiteral("Fetched page x"),
                                               QStringLiteral("javascript:alert(1)"))},
        {"web search", exploreOpenAction(AiExploreKind::webSearch, QStringLiteral("Searched web lib/main.dart"),
                                         QStringLiteral("lib/main.dart"))},
        {"semantic search", exploreOpenAction(AiExploreKind::semanticSearch, QStringLiteral("Semantic search main"),
                                              QStringLiteral("lib/main.dart"))},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(AiExploreOpenHelper::canOpen(c.explore)) << c.name;
        AiExploreLineWidget line(c.explore, false);
        EXPECT_FALSE(line.isClickable()) << c.name;
        EXPECT_FALSE(line.isRestUnderlined()) << c.name;
        // The tap area exists even on a line that cannot be opened; what changes is the cursor and
        // the effect of a tap.
        ASSERT_NE(line.tapArea(), nullptr) << c.name;
        EXPECT_EQ(line.tapArea()->cursor().shape(), Qt::ArrowCursor) << c.name;
        tapLine(c.explore);
        // The records are not cleared between cases, so they must stay empty through the whole
        // loop. Not even "revealDev" may appear, which shows that the tap stops before the opening
        // code starts.
        EXPECT_TRUE(ide->calls.isEmpty()) << c.name << ": " << ide->calls.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(launched.isEmpty()) << c.name;
    }
}

TEST_F(ExploreOpenTest, OnlyHttpsPagesReachTheLauncher)
{
    // The blanks around the address are trimmed before it is judged and launched, so the recorded
    // address has none.
    const AiExploreActivity browse = exploreOpenAction(AiExploreKind::browse, QStringLiteral("Browsed docs"),
                                                       QStringLiteral(" https://docs.example.com/guide "));
    AiExploreLineWidget line(browse, false);
    EXPECT_TRUE(line.isClickable());
    EXPECT_TRUE(line.isRestUnderlined());
    EXPECT_EQ(line.tapArea()->cursor().shape(), Qt::PointingHandCursor);
    tapLine(browse);
    tapLine(exploreOpenAction(AiExploreKind::fetch, QStringLiteral("Fetched page api"), QStringLiteral("https://api.example.com/v1")));
    EXPECT_EQ(launched, (QStringList{QStringLiteral("https://docs.example.com/guide"), QStringLiteral("https://api.example.com/v1")}));
    // A page opens nothing in the IDE.
    EXPECT_TRUE(ide->calls.isEmpty());

    // Even when asked directly, an http page never reaches the launcher.
    test::runTask(AiExploreOpenHelper::open(
        exploreOpenAction(AiExploreKind::browse, QStringLiteral("Browsed x"), QStringLiteral("http://example.com")), nullptr));
    // The count is still the two pages tapped above, so open() applies the https rule itself and
    // does not rely on the line having been clickable.
    EXPECT_EQ(launched.size(), 2);
}

TEST_F(ExploreOpenTest, OpeningAFileFollowsTheSessionAndTheDisk)
{
    // Three ways for the session to know a file that is not on disk: a seed, an edit and a
    // baseline. Each path is entered in just one of them, so each is shown to be enough by itself.
    ide->seeds.insert(QStringLiteral("lib/new.dart"), QStringLiteral("class New {}"));
    ide->edits.insert(QStringLiteral("lib/dirty.dart"), QStringLiteral("class Dirty {}"));
    ide->baselines.insert(QStringLiteral("lib/reviewed.dart"), QStringLiteral("old"));
    struct Case {
        QString path;
        std::optional<qint64> line;
        QStringList calls;
    };
    // "revealDev" comes first in every row, even when the path is then refused. A missing file
    // gets neither "reveal" nor an open call. The diagram path opens with no file, seed, edit or
    // baseline behind it. The blank path is reported as it was given, so its three blanks follow
    // the one after "missing".
    const Case cases[] = {
        {QStringLiteral("lib/main.dart"), 42,
         {QStringLiteral("revealDev"), QStringLiteral("reveal lib/main.dart"), QStringLiteral("openFileAtLine lib/main.dart 42 1")}},
        {QStringLiteral("lib/gone.dart"), {}, {QStringLiteral("revealDev"), QStringLiteral("missing lib/gone.dart")}},
        // Not on disk, but the session has something to show.
        {QStringLiteral("lib/new.dart"), {}, {QStringLiteral("revealDev"), QStringLiteral("reveal lib/new.dart"), QStringLiteral("openFile lib/new.dart")}},
        {QStringLiteral("lib/dirty.dart"), {}, {QStringLiteral("revealDev"), QStringLiteral("reveal lib/dirty.dart"), QStringLiteral("openFile lib/dirty.dart")}},
        {QStringLiteral("lib/reviewed.dart"), {}, {QStringLiteral("revealDev"), QStringLiteral("reveal lib/reviewed.dart"), QStringLiteral("openFile lib/reviewed.dart")}},
        {QStringLiteral("__orvane_chat_mermaid__/diagram-1.mmd"), {},
         {QStringLiteral("revealDev"), QStringLiteral("reveal __orvane_chat_mermaid__/diagram-1.mmd"),
          QStringLiteral("openFile __orvane_chat_mermaid__/diagram-1.mmd")}},
        // Confidential paths are refused without a word.
        {QStringLiteral("assets/skills/web/SKILL.md"), {}, {QStringLiteral("revealDev")}},
        {QStringLiteral("   "), {}, {QStringLiteral("revealDev"), QStringLiteral("missing    ")}},
    };
    for (const Case &c : cases) {
        // The port appends to one list, so it is emptied before each path to compare that path's
        // calls alone. The seeds, edits and baselines stay in place for the whole loop.
        ide->calls.clear();
        openPath(c.path, c.line);
        EXPECT_EQ(ide->calls, c.calls) << c.path.toStdString();
    }
}

TEST_F(ExploreOpenTest, PathsLeadingOutOfTheProjectCountAsMissing)
{
    const QString outsideAbsolute = QDir::cleanPath(outside);
    // The ways out covered here are parent steps, also after a valid folder, absolute paths, a
    // doubled leading slash, a link inside the project and the "@external:" prefix. The secret
    // file really exists, so "missing" comes from the confinement and not from an absent file.
    const QString cases[] = {
        QStringLiteral("../outside/secret.txt"),
        QStringLiteral("lib/../../outside/secret.txt"),
        QStringLiteral("/etc/passwd"),
        QStringLiteral("/") + outsideAbsolute,
        QStringLiteral("lib/link.dart"),
        QStringLiteral("@external:") + outsideAbsolute,
    };
    for (const QString &path : cases) {
        ide->calls.clear();
        AiExploreActivity read = exploreOpenAction(AiExploreKind::fileRead, QStringLiteral("Read x"), path);
        // A tap on a line that cannot be opened does nothing and would prove nothing, so such
        // paths go straight to the helper. Either way the opening code runs, which the "revealDev"
        // check below confirms.
        if (AiExploreOpenHelper::canOpen(read))
            tapLine(read);
        else
            openPath(path);
        ASSERT_FALSE(ide->calls.isEmpty()) << path.toStdString();
        EXPECT_EQ(ide->calls.first(), QStringLiteral("revealDev")) << path.toStdString();
        for (const QString &call : ide->calls) {
            // The prefix covers both openFile and openFileAtLine. In the next check the blank
            // after "reveal" matters, since without it the expected "revealDev" would match too.
            EXPECT_FALSE(call.startsWith(QStringLiteral("open"))) << path.toStdString() << ": " << call.toStdString();
            EXPECT_FALSE(call.startsWith(QStringLiteral("reveal "))) << path.toStdString() << ": " << call.toStdString();
        }
        // This leaves room for "revealDev" and one "missing" and nothing more. The empty seeds
        // show that no text of the outside file was taken into the session.
        EXPECT_LE(ide->calls.size(), 2) << path.toStdString();
        EXPECT_TRUE(ide->seeds.isEmpty()) << path.toStdString();
    }
}

TEST_F(ExploreOpenTest, ConfinedPathsStayBelowTheRoot)
{
    const QString cloud = QStringLiteral("cloud://p1");
    struct Case {
        QString root;
        QString path;
        std::optional<QString> confined;
    };
    // A confined path comes back relative to the root with forward slashes and without "." or ".."
    // steps, so several spellings of one file give the same "lib/main.dart". An absolute path is
    // accepted when it lies below a local root, and the link is refused because of where it leads.
    // With a cloud root or an empty one relative paths still work, but "lib/../../a.dart" steps
    // one level above the start and gives nothing. "." names the root itself and is no file.
    const Case cases[] = {
        {root, QStringLiteral("lib/main.dart"), QStringLiteral("lib/main.dart")},
        {root, QStringLiteral("./lib//main.dart"), QStringLiteral("lib/main.dart")},
        {root, QStringLiteral("lib/../lib/main.dart"), QStringLiteral("lib/main.dart")},
        {root, root + QStringLiteral("/lib/main.dart"), QStringLiteral("lib/main.dart")},
        {root, QStringLiteral("lib\\main.dart"), QStringLiteral("lib/main.dart")},
        {root, QStringLiteral("../outside/secret.txt"), std::nullopt},
        {root, QDir::cleanPath(outside), std::nullopt},
        {root, QStringLiteral("/etc/passwd"), std::nullopt},
        {root, QStringLiteral("lib/link.dart"), std::nullopt},
        {root, QStringLiteral(".../x"), std::nullopt},
        {root, QStringLiteral("."), std::nullopt},
        {root, QStringLiteral("@external:/etc/passwd"), std::nullopt},
        {cloud, QStringLiteral("lib/a.dart"), QStringLiteral("lib/a.dart")},
        {cloud, QStringLiteral("../a.dart"), std::nullopt},
        {cloud, QStringLiteral("/etc/passwd"), std::nullopt},
        {cloud, QStringLiteral("C:/x.dart"), std::nullopt},
        {QString(), QStringLiteral("lib/a.dart"), QStringLiteral("lib/a.dart")},
        {QString(), QStringLiteral("lib/../../a.dart"), std::nullopt},
        {QString(), QStringLiteral("/etc/passwd"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiExploreOpenHelper::_confinedEditorPath(c.root, c.path), c.confined)
            << c.root.toStdString() << " " << c.path.toStdString();
}

TEST_F(ExploreOpenTest, CloudRootReadsOnlyConfinedPathsItDoesNotHold)
{
    test::FakeCloudFileRoutes routes;
    // Replaces the folder set in SetUp. The port is rebuilt with each fixture, so the cloud root
    // does not leak into other tests.
    ide->root = QStringLiteral("cloud://p1");
    CloudWorkspaceFileCache::putFile(QStringLiteral("cached"), QStringLiteral("lib/held.dart"), QStringLiteral("p1"));
    routes.putText(QStringLiteral("lib/remote.dart"), QStringLiteral("class Remote {}"));

    openPath(QStringLiteral("lib/held.dart"));
    EXPECT_EQ(ide->calls, (QStringList{QStringLiteral("revealDev"), QStringLiteral("reveal lib/held.dart"),
                                       QStringLiteral("openFile lib/held.dart")}));
    // A file held in the cache opens without a request.
    EXPECT_TRUE(routes.reads.isEmpty());

    ide->calls.clear();
    openPath(QStringLiteral("lib/remote.dart"), 3);
    EXPECT_EQ(routes.reads, QStringList{QStringLiteral("lib/remote.dart")});
    EXPECT_EQ(ide->seeds.value(QStringLiteral("lib/remote.dart")), QStringLiteral("class Remote {}"));
    EXPECT_EQ(ide->calls, (QStringList{QStringLiteral("revealDev"), QStringLiteral("reveal lib/remote.dart"),
                                       QStringLiteral("openFileAtLine lib/remote.dart 3 1")}));

    ide->calls.clear();
    routes.reads.clear();
    openPath(QStringLiteral("lib/absent.dart"));
    // The path is confined, so it is worth a request; when that brings no file, the result is the
    // same "missing" as on disk.
    EXPECT_EQ(routes.reads, QStringList{QStringLiteral("lib/absent.dart")});
    EXPECT_EQ(ide->calls, (QStringList{QStringLiteral("revealDev"), QStringLiteral("missing lib/absent.dart")}));

    ide->calls.clear();
    routes.reads.clear();
    openPath(QStringLiteral("../secrets.txt"));
    // Confinement is checked before the network, so a path that leaves the project is reported as
    // missing without a request being sent.
    EXPECT_TRUE(routes.reads.isEmpty());
    EXPECT_EQ(ide->calls, (QStringList{QStringLiteral("revealDev"), QStringLiteral("missing ../secrets.txt")}));
}
