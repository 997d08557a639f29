/*
 * Runs the whole editor zone as a live widget and checks which body, text, tabs, banner and
 * buttons it shows for a given project state. EditorHost puts a recording code editor into the
 * world's factory and then builds the zone over the session and the world's sources. A test
 * usually arranges world and session first, builds the host, calls settle() and reads the widget;
 * later changes reach it through the session, a source notification or rebuild(). Time comes from
 * a fake clock, so delays are checked to the millisecond. The cloud file cache is shared by the
 * process, and tests that fill it clear it again.
 */
#include "app/core/after_frame.h"
#include "app/ide/editor/agent_file_conflict_banner.h"
#include "app/ide/editor/app_development_editor_actions.h"
#include "app/ide/editor/binary_asset_editor_placeholder.h"
#include "app/ai/blocks/chat_mermaid_preview_helper.h"
#include "app/ide/editor/development_code_editor_body.h"
#include "app/ide/editor/development_editor_body_rules.h"
#include "app/ide/editor/development_editor_widget.h"
#include "app/ide/editor/development_open_file_tabs.h"
#include "app/ide/editor/editor_agent_conflict_helper.h"
#include "app/ide/editor/file_type_skeleton_widget.h"
#include "app/ide/editor/missing_file_editor_placeholder.h"
#include "app/ide/find/controller_find_in_files.h"
#include "app/ide/ide_task_progress_helper.h"
#include "app/ui/frame_ticker.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/ide_reorderable_horizontal_strip.h"
#include "app/ui/orvane_ink_well.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/editor/editor_host_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

using EditorHostTestBody = DevelopmentEditorBodyRules::Body;

// The code editor seam as a test sees it: what it was told to show, and a
// way to type.
class RecordingCodeBody : public DevelopmentCodeEditorBody {
public:
    using DevelopmentCodeEditorBody::DevelopmentCodeEditorBody;
    // Ignores the theme and keeps the rest for the tests to read. The count grows even when the
    // same values are bound again, which is how a needless redraw is noticed.
    void bind(const QString &path, const QString &text, CodeEditorThemeId, bool readOnly) override
    {
        m_path = path;
        m_text = text;
        m_readOnly = readOnly;
        ++binds;
    }
    QString shownPath() const override { return m_path; }
    QString text() const override { return m_text; }
    bool isReadOnly() const override { return m_readOnly; }
    // Acts as a keystroke: the text is stored first, then reported for the path bound last. It
    // does not look at the read-only flag, so a test can push a change into a read-only editor and
    // see whether the host refuses it.
    void type(const QString &text)
    {
        m_text = text;
        reportChange(text, m_path);
    }
    int binds = 0;

private:
    QString m_path;
    QString m_text;
    bool m_readOnly = false;
};

// Holds the zone for one project. The project is taken by reference and must outlive the host, so
// tests declare it first.
struct EditorHost {
    explicit EditorHost(EditorHostProject &project)
    {
        // Has to be set before the widget is built, since the zone may ask for its code editor
        // during construction. The parent passed in owns the new body, as usual in Qt.
        project.world->codeEditor = [](QWidget *parent) { return new RecordingCodeBody(parent); };
        widget = std::make_unique<DevelopmentEditorWidget>(project.session, editorHostSources(project.world));
        widget->resize(900, 600);
        widget->show();
    }
    // Null when the current body is not a code editor. A rebuild may replace the body, so call
    // this again after settle() instead of keeping the pointer.
    RecordingCodeBody *code() const { return dynamic_cast<RecordingCodeBody *>(widget->codeBody()); }
    std::unique_ptr<DevelopmentEditorWidget> widget;
};

// Lets queued work run out. Work done after a frame can post events, and those can ask for another
// frame, so one round is not enough; three fixed rounds also keep it from looping without end.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        AfterFrame::pump();
        processEvents();
    }
}

class EditorHostTest : public ::testing::Test {
protected:
    // Declared before the project, so the fake time is in place when the project is built and
    // still there when it goes.
    FakeClock clock;
    EditorHostProject project;
};

TEST_F(EditorHostTest, TheSelectedFileGetsTheBodyOfItsKind)
{
    struct Case {
        const char *name;
        // Gets the project as a parameter, because the loop makes a new one for each case rather
        // than using the fixture's.
        std::function<void(EditorHostProject &)> arrange;
        EditorHostTestBody body;
    };
    const QString diagram = ChatMermaidPreviewHelper::buildPath(3);
    const QList<Case> cases{
        {"no path", [](EditorHostProject &) {}, EditorHostTestBody::noSelection},
        {"loading image",
         [](EditorHostProject &p) {
             // The image is never written. While the list loads, an absent file must show as a
             // skeleton and not as missing.
             p.world->filesLoading = true;
             p.select({QStringLiteral("assets/logo.png")}, QStringLiteral("assets/logo.png"));
         },
         EditorHostTestBody::skeleton},
        {"font",
         [](EditorHostProject &p) {
             // A single "x" is no font, so the ending of the path, not the bytes, leads to the
             // placeholder.
             p.write(QStringLiteral("fonts/a.ttf"), "x");
             p.select({QStringLiteral("fonts/a.ttf")}, QStringLiteral("fonts/a.ttf"));
         },
         EditorHostTestBody::binaryAsset},
        {"docs file directly under docs",
         [](EditorHostProject &p) {
             // Markdown directly under docs opens as code. One folder deeper, as in
             // docs/plans/roadmap.md further down, it gets the preview.
             p.write(QStringLiteral("docs/notes.md"), "# notes");
             p.select({QStringLiteral("docs/notes.md")}, QStringLiteral("docs/notes.md"));
         },
         EditorHostTestBody::codeEditor},
        {"chat diagram", [diagram](EditorHostProject &p) { p.select({diagram}, diagram); }, EditorHostTestBody::chatDiagram},
        {"gone", [](EditorHostProject &p) { p.select({QStringLiteral("gone.dart")}, QStringLiteral("gone.dart")); },
         EditorHostTestBody::missing},
        {"gone but seeded",
         [](EditorHostProject &p) {
             // Nothing is on disk, but the seed is text that can be shown, so the path does not
             // count as missing.
             p.session.seedOpenFileContent(QStringLiteral("seed"), QStringLiteral("gone.dart"));
             p.select({QStringLiteral("gone.dart")}, QStringLiteral("gone.dart"));
         },
         EditorHostTestBody::codeEditor},
        {"gone but edited",
         [](EditorHostProject &p) {
             // The edit is an empty string and still counts: what matters is that an edit exists,
             // not that it has any characters.
             p.session.setEditedContent(QStringLiteral("gone.dart"), QString());
             p.select({QStringLiteral("gone.dart")}, QStringLiteral("gone.dart"));
         },
         EditorHostTestBody::codeEditor},
        {"cloud file whose text is still read",
         [](EditorHostProject &p) {
             // The listing names the file but no text has been put in the cache, so the zone knows
             // that it exists and has nothing to show yet.
             p.session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
             CloudWorkspaceFileCache::publishListing({QStringLiteral("big.txt")}, QStringLiteral("p1"));
             p.select({QStringLiteral("big.txt")}, QStringLiteral("big.txt"));
         },
         EditorHostTestBody::skeleton},
        {"cloud text too large to hold",
         [](EditorHostProject &p) {
             p.session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
             // The fake routes are gone when this lambda returns. The pull has finished by then,
             // so the cache itself has to remember that huge.log was too large.
             FakeCloudFileRoutes routes;
             routes.putText(QStringLiteral("huge.log"), QStringLiteral("never sent"));
             routes.tooLargeReads.insert(QStringLiteral("huge.log"));
             runTask(CloudWorkspaceFileCache::pullFromGateway(QStringLiteral("p1")));
             p.select({QStringLiteral("huge.log")}, QStringLiteral("huge.log"));
         },
         EditorHostTestBody::tooLarge},
        {"local text too large to open",
         [](EditorHostProject &p) {
             // One byte over the limit, made with resize so that the content need not be written
             // out. A failed assertion in here leaves just the lambda, and the case still runs on.
             QFile huge(QDir(p.root()).filePath(QStringLiteral("huge.log")));
             ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
             ASSERT_TRUE(huge.resize(CloudWorkspaceFileCache::maxTextFileBytes + 1));
             huge.close();
             p.select({QStringLiteral("huge.log")}, QStringLiteral("huge.log"));
         },
         EditorHostTestBody::tooLarge},
        {"cloud project",
         [](EditorHostProject &p) {
             // No listing has been published, unlike the big.txt case, and the path gets the
             // editor instead of a skeleton or the missing notice.
             p.session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
             p.select({QStringLiteral("lib/x.dart")}, QStringLiteral("lib/x.dart"));
         },
         EditorHostTestBody::codeEditor},
    };
    for (const Case &c : cases) {
        // A new project for each case keeps seeds, edits and selections apart. It is declared
        // before the host, so the host is destroyed first.
        EditorHostProject fresh;
        c.arrange(fresh);
        EditorHost host(fresh);
        settle();
        EXPECT_EQ(host.widget->bodyKind(), c.body) << c.name;
        if (c.body == EditorHostTestBody::tooLarge) {
            const QList<QLabel *> notice = host.widget->body()->findChildren<QLabel *>();
            // An EXPECT, so a wrong count does not stop the remaining cases; hence the check for
            // an empty list before the first label is read.
            EXPECT_EQ(notice.size(), 1) << c.name;
            if (!notice.isEmpty()) {
                EXPECT_EQ(notice[0]->text(), DevelopmentEditorWidget::tooLargeText()) << c.name;
            }
            EXPECT_EQ(host.code(), nullptr) << c.name;
        }
        // The cases reuse the project id "p1", so a listing left in the cache would change what
        // the next cloud case sees.
        CloudWorkspaceFileCache::clear();
    }

    EditorHost empty(project);
    const QList<QLabel *> labels = empty.widget->body()->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Select a file in the project tree"));
    EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
    // isVisibleTo asks whether the strip would show within its zone, so the answer does not depend
    // on the window itself being on screen.
    EXPECT_FALSE(empty.widget->tabs()->isVisibleTo(empty.widget.get()));
}

// A file opened while its text is still on the way takes no typing (the text
// that arrives would replace it): the editor comes once the text is in.
TEST_F(EditorHostTest, ACloudFileTakesNoTypingBeforeItsTextArrives)
{
    project.session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
    CloudWorkspaceFileCache::publishListing({QStringLiteral("big.txt")}, QStringLiteral("p1"));
    project.select({QStringLiteral("big.txt")}, QStringLiteral("big.txt"));
    EditorHost host(project);
    settle();
    EXPECT_EQ(host.widget->bodyKind(), EditorHostTestBody::skeleton);
    EXPECT_EQ(host.code(), nullptr);

    CloudWorkspaceFileCache::putFile(QStringLiteral("the text\n"), QStringLiteral("big.txt"), QStringLiteral("p1"));
    // Sent after the text is in the cache, so that a rebuild caused by the notice finds the text
    // and can swap the skeleton for the editor.
    project.session.notifyProjectTreeChanged(CloudWorkspaceFileCache::filePaths());
    settle();
    EXPECT_EQ(host.widget->bodyKind(), EditorHostTestBody::codeEditor);
    ASSERT_NE(host.code(), nullptr);
    EXPECT_EQ(host.code()->text(), QStringLiteral("the text\n"));
    EXPECT_FALSE(host.code()->isReadOnly());
    CloudWorkspaceFileCache::clear();
}

TEST_F(EditorHostTest, ALoadingImageShowsTheImageSkeletonWithItsName)
{
    project.world->filesLoading = true;
    project.select({QStringLiteral("assets/logo.png")}, QStringLiteral("assets/logo.png"));
    EditorHost host(project);
    auto *skeleton = host.widget->body()->findChild<FileTypeSkeletonWidget *>();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->shape(), FileTypeSkeletonWidget::Shape::image);
    EXPECT_EQ(skeleton->fileName(), QStringLiteral("logo.png"));
    // The shape follows the ending of the name; one without an ending, such as Makefile, gets the
    // text shape.
    EXPECT_EQ(FileTypeSkeletonWidget::shapeFor(QStringLiteral("a.wav")), FileTypeSkeletonWidget::Shape::audio);
    EXPECT_EQ(FileTypeSkeletonWidget::shapeFor(QStringLiteral("Makefile")), FileTypeSkeletonWidget::Shape::text);
}

TEST_F(EditorHostTest, ABinaryAssetShowsItsSize)
{
    struct Case {
        QString path;
        int bytes;
        QString label;
    };
    // The units change at exact powers of 1024: 1023 is still given in bytes, 1024 becomes 1.0 KB,
    // and 1048576 = 1024 * 1024 becomes 1.0 MB.
    for (const Case &c : {Case{QStringLiteral("a.ttf"), 1023, QStringLiteral("1023 B")},
                          Case{QStringLiteral("b.ttf"), 1024, QStringLiteral("1.0 KB")},
                          Case{QStringLiteral("c.zip"), 1048576, QStringLiteral("1.0 MB")}}) {
        project.write(c.path, QByteArray(c.bytes, 'x'));
        BinaryAssetEditorPlaceholder placeholder(c.path, project.root());
        ASSERT_NE(placeholder.sizeLabel(), nullptr);
        EXPECT_EQ(placeholder.sizeLabel()->text(), c.label);
    }
    // 1536 / 1024 = 1.5, so the label keeps one decimal.
    EXPECT_EQ(DevelopmentEditorBodyRules::sizeLabel(1536), QStringLiteral("1.5 KB"));
    // Not in the cloud cache: no size line at all.
    BinaryAssetEditorPlaceholder cloud(QStringLiteral("d.ttf"), QStringLiteral("cloud://p1"));
    EXPECT_EQ(cloud.sizeLabel(), nullptr);
}

TEST_F(EditorHostTest, PathsHeldInMemoryAreNeverMissing)
{
    DevelopmentEditorBodyRules::Facts gone;
    gone.path = QStringLiteral("gone.dart");
    gone.exists = false;
    EXPECT_EQ(DevelopmentEditorBodyRules::choose(gone), EditorHostTestBody::missing);
    // Differs from the missing case in inMemory alone, so that fact by itself turns the
    // placeholder into the editor.
    DevelopmentEditorBodyRules::Facts held = gone;
    held.inMemory = true;
    EXPECT_EQ(DevelopmentEditorBodyRules::choose(held), EditorHostTestBody::codeEditor);
    held.reviewOpen = true;
    // With a review open, the code editor carries the bar and the docs preview does not.
    EXPECT_TRUE(DevelopmentEditorBodyRules::carriesReviewBar(EditorHostTestBody::codeEditor, true));
    EXPECT_FALSE(DevelopmentEditorBodyRules::carriesReviewBar(EditorHostTestBody::docsPreview, true));
    // The probe passed in says the file is not there, yet the path counts as existing: for a cloud
    // root the local disk has no say.
    EXPECT_TRUE(DevelopmentEditorBodyRules::existsOnDisk(QStringLiteral("lib/x.dart"), QStringLiteral("cloud://p1"),
                                                         [](const QString &) { return false; }));
    // A chat diagram is never on disk. The probe is given as {}, so the answer has to come without
    // calling it.
    EXPECT_FALSE(DevelopmentEditorBodyRules::existsOnDisk(ChatMermaidPreviewHelper::buildPath(1), std::nullopt, {}));

    project.select({QStringLiteral("gone.dart")}, QStringLiteral("gone.dart"));
    EditorHost host(project);
    auto *missing = host.widget->body()->findChild<MissingFileEditorPlaceholder *>();
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->titleLabel()->text(), QStringLiteral("File doesn't exist"));
    EXPECT_EQ(missing->pathLabel()->text(), QStringLiteral("gone.dart"));
}

TEST_F(EditorHostTest, ChatDiagramsHaveVirtualPathsAndShortLabels)
{
    EXPECT_EQ(ChatMermaidPreviewHelper::buildPath(3), QStringLiteral("__orvane_chat_mermaid__/diagram-3.mmd"));
    EXPECT_EQ(ChatMermaidPreviewHelper::tabLabelForPath(ChatMermaidPreviewHelper::buildPath(3)),
              QStringLiteral("diagram-3"));
    // A backslash after the virtual folder is accepted as well as a slash.
    EXPECT_TRUE(ChatMermaidPreviewHelper::isPreviewPath(QStringLiteral("__orvane_chat_mermaid__\\diagram-1.mmd")));
    // Folder and ending match in either case. The folder below docs is what counts: the next line
    // has none and is refused.
    EXPECT_TRUE(DevelopmentEditorBodyRules::isDocsPreviewPath(QStringLiteral("DOCS/A/NOTES.MD")));
    EXPECT_FALSE(DevelopmentEditorBodyRules::isDocsPreviewPath(QStringLiteral("docs/notes.md")));
}

TEST_F(EditorHostTest, TabLabelsAreTheShortestPartNoOtherTabShares)
{
    const QString diagram = ChatMermaidPreviewHelper::buildPath(1);
    // Both files are named index.html, so each label takes in one more folder. That already tells
    // them apart, and the shared "web" is left out. A diagram uses its own short label.
    EXPECT_EQ(DevelopmentOpenFileTabs::labelsFor({QStringLiteral("web/a/index.html"),
                                                  QStringLiteral("web/b/index.html"), diagram}),
              (QStringList{QStringLiteral("a/index.html"), QStringLiteral("b/index.html"), QStringLiteral("diagram-1")}));
    EXPECT_EQ(DevelopmentOpenFileTabs::labelsFor({QStringLiteral("web/index.html")}),
              QStringList{QStringLiteral("index.html")});

    project.write(QStringLiteral("web/a/index.html"), "a");
    project.write(QStringLiteral("web/b/index.html"), "b");
    project.select({QStringLiteral("web/a/index.html"), QStringLiteral("web/b/index.html")},
                   QStringLiteral("web/b/index.html"));
    EditorHost host(project);
    ASSERT_NE(host.widget->tabs()->tabAt(1), nullptr);
    EXPECT_EQ(host.widget->tabs()->tabAt(0)->label(), QStringLiteral("a/index.html"));
    EXPECT_TRUE(host.widget->tabs()->tabAt(1)->isSelected());
    // A click on a tab opens it through the session; its close button closes it.
    QTest::mouseClick(host.widget->tabs()->tabAt(1)->closeButton(), Qt::LeftButton);
    settle();
    // The second tab was the selected one; closing it takes it out of the session's list and
    // leaves the other file open.
    EXPECT_EQ(project.session.openFilePaths(), QStringList{QStringLiteral("web/a/index.html")});
}

TEST_F(EditorHostTest, APureReorderNeverScrolls)
{
    // Tested without a host and with no actions set, as only the counting of reveals matters here.
    DevelopmentOpenFileTabs tabs(DevelopmentOpenFileTabs::Actions{});
    const QString a = QStringLiteral("a.dart"), b = QStringLiteral("b.dart"), c = QStringLiteral("c.dart");
    tabs.setPaths({a, b, c}, a);
    EXPECT_EQ(tabs.revealRequests(), 1);
    // Same paths, same selection, new order: the count stays at 1, so dragging a tab does not make
    // the strip jump.
    tabs.setPaths({b, c, a}, a);
    EXPECT_EQ(tabs.revealRequests(), 1);
    // A path has gone, so this is more than a reorder and the selected tab is revealed again,
    // although the selection is the same.
    tabs.setPaths({b, a}, a);
    EXPECT_EQ(tabs.revealRequests(), 2);
    tabs.setPaths({b, a}, b);
    EXPECT_EQ(tabs.revealRequests(), 3);
    // Equal lengths are not enough: b has gone and a is there twice, so duplicates are counted
    // too.
    EXPECT_FALSE(DevelopmentOpenFileTabs::isReorderOnly({a, b}, {a, a}));

    // Cut off at either edge, the tab is brought in; inside the margins it stays.
    const QRectF viewport(100, 0, 400, 36);
    // The tab ends at 450 + 120 = 570 and the viewport at 100 + 400 = 500. The offset grows by the
    // 70 that stick out, from 50 to 120.
    EXPECT_EQ(DevelopmentOpenFileTabs::revealOffset(50, QRectF(450, 0, 120, 36), viewport), 50 + 570 - 500);
    // The tab starts at 60, 40 before the viewport's left edge at 100, so the offset falls from 50
    // to 10.
    EXPECT_EQ(DevelopmentOpenFileTabs::revealOffset(50, QRectF(60, 0, 120, 36), viewport), 50 + 60 - 100);
    // The tab spans 200 to 320, inside 100 to 500. The answer is no offset at all rather than the
    // current one, so the caller has nothing to scroll.
    EXPECT_EQ(DevelopmentOpenFileTabs::revealOffset(50, QRectF(200, 0, 120, 36), viewport), std::nullopt);
}

TEST_F(EditorHostTest, AnAgentConflictShowsTheBannerUntilReloaded)
{
    // The path is trimmed before it goes into the sentence, and one that is blank after trimming
    // gives the general wording.
    EXPECT_EQ(EditorAgentConflictHelper::bannerLabel(QStringLiteral(" web/index.html ")),
              QStringLiteral("Another agent updated `web/index.html`"));
    EXPECT_EQ(EditorAgentConflictHelper::bannerLabel(QStringLiteral(" ")),
              QStringLiteral("Another agent updated this file."));

    const QString path = QStringLiteral("web/index.html");
    project.write(path, "disk");
    project.select({path}, path);
    EditorHost host(project);
    // The unsaved edit is what turns the agent's write into a conflict. The clock does not move in
    // this test, so the typed text never reaches the disk through auto-save.
    host.code()->type(QStringLiteral("mine"));
    settle();
    project.write(path, "agent");
    // Sent after the new content is on disk, so a read caused by it already finds "agent".
    project.session.noteExternalAgentFileWrite({path});
    settle();
    ASSERT_NE(host.widget->banner(), nullptr);
    EXPECT_EQ(host.widget->banner()->label()->text(), QStringLiteral("Another agent updated `web/index.html`"));
    // The user's edit stays in the editor until the reload.
    EXPECT_EQ(host.widget->shownText(), QStringLiteral("mine"));
    QTest::mouseClick(host.widget->banner()->reloadButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(host.widget->banner(), nullptr);
    EXPECT_EQ(host.code()->text(), QStringLiteral("agent"));
}

TEST_F(EditorHostTest, WhileAChatStreamsThreeAgentWritesReloadOnce1500msAfterTheFirst)
{
    const QString path = QStringLiteral("lib/main.dart");
    project.write(path, "v0");
    project.select({path}, path);
    project.world->streaming = true;
    EditorHost host(project);
    settle();
    EXPECT_EQ(host.code()->text(), QStringLiteral("v0"));
    // The writes fall at 0, 400 and 800 ms, and each turn ends with an advance, so the loop leaves
    // the clock at 1,200.
    for (const char *text : {"v1", "v2", "v3"}) {
        project.write(path, text);
        project.session.notifyLocalDiskWrite(path);
        project.world->assistant.notifyListeners();
        settle();
        clock.advance(400);
    }
    // 1,200 ms after the first write: nothing reloaded yet.
    EXPECT_EQ(host.code()->text(), QStringLiteral("v0"));
    // 1,200 + 299 = 1,499 ms, one short of the delay. A delay restarted by each write would run
    // until 800 + 1,500 = 2,300 instead.
    clock.advance(299);
    settle();
    EXPECT_EQ(host.widget->streamReloadCount(), 0);
    clock.advance(1);
    settle();
    EXPECT_EQ(host.widget->streamReloadCount(), 1);
    // The reload takes the text that is on disk when it runs, so v1 and v2 are never loaded on
    // their own.
    EXPECT_EQ(host.code()->text(), QStringLiteral("v3"));
    // The later two writes were covered by that one reload and must not bring another of their
    // own.
    clock.advance(5000);
    EXPECT_EQ(host.widget->streamReloadCount(), 1);
}

// A notification of the assistant, the project, the lock, the settings or
// the account redraws the zone only when something it shows changed.
TEST_F(EditorHostTest, ASourceNotificationRedrawsOnlyWhatTheZoneShows)
{
    const QString path = QStringLiteral("lib/main.dart");
    struct Case {
        const char *name;
        std::function<void(EditorHostWorld &)> change;
        // Whether the change is expected to rebuild the body or bind it again.
        bool redraws;
    };
    const QList<Case> cases{
        {"nothing", [](EditorHostWorld &) {}, false},
        {"what is not shown",
         [](EditorHostWorld &w) {
             // Both settings decide what happens to an edit, not what is drawn, so changing them
             // leaves the editor alone.
             w.autoSave = false;
             w.applyingGitWrite = true;
         },
         false},
        {"another file's entry",
         [](EditorHostWorld &w) { w.files.append(FileModel{.path = QStringLiteral("lib/other.dart")}); }, false},
        {"the selected file's entry", [path](EditorHostWorld &w) { w.files.append(FileModel{.path = path}); }, true},
        {"the assistant's text of it",
         [path](EditorHostWorld &w) { w.assistantContent.insert(path, QStringLiteral("agent")); }, true},
        {"the edit right", [](EditorHostWorld &w) { w.canEdit = false; }, true},
        {"the delete right", [](EditorHostWorld &w) { w.canDelete = false; }, true},
        {"the theme", [](EditorHostWorld &w) { w.theme = CodeEditorThemeId::dracula; }, true},
        {"the project", [](EditorHostWorld &w) { w.project = ProjectModel{.uid = QStringLiteral("p2")}; }, true},
        {"the streaming", [](EditorHostWorld &w) { w.streaming = true; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditorHostProject shown;
        shown.write(path, "disk");
        shown.select({path}, path);
        EditorHost host(shown);
        settle();
        ASSERT_NE(host.code(), nullptr);
        // A redraw may destroy the body. The guarded pointer then turns null, where a plain one
        // would dangle in the check below.
        const QPointer<RecordingCodeBody> before = host.code();
        const int binds = before->binds;
        c.change(*shown.world);
        // Notifies three times after a single change. For the cases that show nothing new, not one
        // of the rounds may bind the editor again.
        for (int i = 0; i < 3; ++i) {
            shown.world->assistant.notifyListeners();
            settle();
        }
        // Either sign counts as a redraw: the old body is gone, or it is still there and was bound
        // again. The null test comes first, so a destroyed body is not read.
        EXPECT_EQ(!before || before->binds > binds, c.redraws);
    }
}

// The header's search shows the find-in-files panel, through the program's
// actions as through a test's.
TEST_F(EditorHostTest, TheHeadersSearchRevealsFindInFiles)
{
    EditorHost host(project);
    ASSERT_NE(host.widget->searchButton(), nullptr);
    QTest::mouseClick(host.widget->searchButton()->inkWell(), Qt::LeftButton);
    // In the test's world the action merely counts. The second half uses the program's own actions
    // with a real controller, where the panel has to become visible.
    EXPECT_EQ(project.world->findInFilesReveals, 1);

    ControllerFindInFiles findInFiles;
    ControllerIdeTask longTask;
    AppDevelopmentEditorActions actions({findInFiles, longTask});
    actions.revealFindInFiles();
    EXPECT_TRUE(findInFiles.isVisible());
    EXPECT_EQ(actions.codeEditor(host.widget.get()), nullptr);
}

TEST_F(EditorHostTest, TheAgentsLiveTextNeverBeatsAnUnsavedEdit)
{
    const QString path = QStringLiteral("lib/main.dart");
    project.write(path, "disk");
    project.select({path}, path);
    project.world->streaming = true;
    // While a chat streams, the assistant's text for the open file is shown in place of the text
    // on disk.
    project.world->assistantContent.insert(path, QStringLiteral("live"));
    EditorHost host(project);
    EXPECT_EQ(host.code()->text(), QStringLiteral("live"));
    host.code()->type(QStringLiteral("typed"));
    settle();
    // Forces a new look at the sources with the live text still in place, so the typed text has to
    // win by rank and not because nothing was read again.
    host.widget->rebuild();
    EXPECT_EQ(host.widget->shownText(), QStringLiteral("typed"));
    EXPECT_EQ(project.session.editedContentForPath(path), QStringLiteral("typed"));
}

TEST_F(EditorHostTest, ExternalFilesAndReadOnlyProjectsOpenReadOnly)
{
    QTemporaryDir library;
    const QString file = QDir(library.path()).filePath(QStringLiteral("lib.dart"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("library");
    out.close();
    const QString external = QStringLiteral("@external:") + file;
    project.select({external}, external);
    EditorHost host(project);
    ASSERT_NE(host.code(), nullptr);
    EXPECT_TRUE(host.code()->isReadOnly());
    EXPECT_EQ(host.code()->text(), QStringLiteral("library"));
    // The recording editor reports this although it is read-only, so the host is what has to turn
    // the change down. The second that follows would be enough for an auto-save.
    host.code()->type(QStringLiteral("changed"));
    clock.advance(1000);
    EXPECT_TRUE(project.world->writes.isEmpty());
    EXPECT_EQ(host.widget->tabs()->tabAt(0)->toolTip(), QStringLiteral("Library file (outside project)"));
}

TEST_F(EditorHostTest, ARunningExportShowsExportingAndIgnoresPresses)
{
    // Holds the export open: it stays unfinished until finish() is called, which leaves time to
    // look at the running state.
    project.world->exportGate = std::make_shared<detail::SharedOutcome<void>>();
    EditorHost host(project);
    ASSERT_NE(host.widget->exportButton(), nullptr);
    EXPECT_EQ(host.widget->exportButton()->tooltipText(), QStringLiteral("Export project"));
    host.widget->_exportProject();
    processEvents();
    EXPECT_TRUE(host.widget->isExporting());
    EXPECT_EQ(host.widget->exportButton()->tooltipText(), QStringLiteral("Exporting…"));
    EXPECT_FALSE(host.widget->exportButton()->isPressEnabled());
    // Calls the export directly, past the disabled button, so the export itself has to ignore a
    // second start; the count stays at 1.
    host.widget->_exportProject();
    processEvents();
    EXPECT_EQ(project.world->exportCalls, 1);
    project.world->exportGate->finish();
    processEvents();
    EXPECT_FALSE(host.widget->isExporting());
    EXPECT_EQ(host.widget->exportButton()->tooltipText(), QStringLiteral("Export project"));

    // Without the right to delete projects there is no export at all.
    project.world->canDelete = false;
    // The right was changed in the world without a notification, so the zone is rebuilt by hand.
    host.widget->rebuild();
    EXPECT_EQ(host.widget->exportButton(), nullptr);
}

TEST_F(EditorHostTest, AnotherProjectClearsTheResolvedTexts)
{
    const QString path = QStringLiteral("lib/main.dart");
    project.write(path, "one");
    project.select({path}, path);
    EditorHost host(project);
    // Building the host has already resolved the selected file, so there is a cached "one" that
    // could be shown wrongly later.
    EXPECT_EQ(host.widget->content().cachedPaths(), QStringList{path});
    ProjectModel other;
    other.uid = QStringLiteral("p2");
    // Path and session stay the same and the project's uid changes. A text cached for the old
    // project must not be shown for the new one.
    project.world->project = other;
    project.write(path, "two");
    host.widget->rebuild();
    EXPECT_EQ(host.code()->text(), QStringLiteral("two"));
}

} // namespace

namespace {

// Finds a button at any depth below body by its exact text and returns the first match, or null.
// Tests also use the null to show that a button is not offered.
QPushButton *editorHostButton(QWidget *body, const QString &text)
{
    for (QPushButton *button : body->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// A docs file shows its preview; "Edit source" turns that path into the code
// editor under the mode bar, whose "Preview" goes back. A read-only project
// offers no source.
TEST_F(EditorHostTest, ADocsFileShowsItsPreviewAndEditSourceOpensTheCodeUntilPreview)
{
    // Lies in a folder below docs, which is what gives it the preview.
    const QString path = QStringLiteral("docs/plans/roadmap.md");
    project.write(path, "# Roadmap\n\nShip the login screen.\n");
    project.select({path}, path);
    EditorHost host(project);
    settle();
    ASSERT_EQ(host.widget->bodyKind(), EditorHostTestBody::docsPreview);
    QPushButton *edit = editorHostButton(host.widget->body(), QStringLiteral("Edit source"));
    ASSERT_NE(edit, nullptr);

    QTest::mouseClick(edit, Qt::LeftButton);
    // The click swaps the body, so the button found before belongs to the old one and is not
    // touched again. The next button is looked up in the new body.
    settle();
    ASSERT_EQ(host.widget->bodyKind(), EditorHostTestBody::docsSource);
    ASSERT_NE(host.code(), nullptr);
    EXPECT_EQ(host.code()->shownPath(), path);
    EXPECT_EQ(host.code()->text(), QStringLiteral("# Roadmap\n\nShip the login screen.\n"));
    QPushButton *preview = editorHostButton(host.widget->body(), QStringLiteral("Preview"));
    ASSERT_NE(preview, nullptr);

    QTest::mouseClick(preview, Qt::LeftButton);
    settle();
    EXPECT_EQ(host.widget->bodyKind(), EditorHostTestBody::docsPreview);

    // A second project of its own, so the mode chosen for this path above cannot carry over.
    EditorHostProject readOnly;
    readOnly.write(path, "# Roadmap\n");
    readOnly.world->canEdit = false;
    readOnly.select({path}, path);
    EditorHost viewer(readOnly);
    settle();
    ASSERT_EQ(viewer.widget->bodyKind(), EditorHostTestBody::docsPreview);
    EXPECT_EQ(editorHostButton(viewer.widget->body(), QStringLiteral("Edit source")), nullptr);
}

// A file opened with a seed shows it until the user types: the typing then
// stays, it is not replaced by the seed on the next build.
TEST_F(EditorHostTest, TypingIntoASeededFileKeepsTheTypedText)
{
    // The disk and the seed hold different texts, so the first check shows that the seed won.
    const QString path = QStringLiteral("lib/a.dart");
    project.write(path, "void main() {}\n");
    project.session.seedOpenFileContent(QStringLiteral("void seeded() {}\n"), path);
    project.select({path}, path);
    EditorHost host(project);
    settle();
    ASSERT_NE(host.code(), nullptr);
    ASSERT_EQ(host.code()->text(), QStringLiteral("void seeded() {}\n"));

    host.code()->type(QStringLiteral("void seeded() {}\n// typed\n"));
    settle();
    EXPECT_EQ(host.code()->text(), QStringLiteral("void seeded() {}\n// typed\n"));
    // Typing uses the seed up. As a seed comes before the disk, one that stayed behind could be
    // shown again on a later build.
    EXPECT_EQ(project.session.openFileContentSeedForPath(path), std::nullopt);
    EXPECT_EQ(project.session.editedContentForPath(path), std::optional<QString>(QStringLiteral("void seeded() {}\n// typed\n")));
}

// Sixteen tabs overflow a narrow zone: whichever tab is selected, by the
// session or by a click on a tab cut off at an edge, ends up inside the
// strip once the reveal has run.
TEST_F(EditorHostTest, TheSelectedTabOfAnOverflowingStripIsScrolledIntoView)
{
    QStringList paths;
    for (int i = 0; i < 16; ++i) {
        // Pads the number to two digits, screen_00 to screen_15, so the names have equal length
        // and the tabs are about equally wide.
        paths.append(QStringLiteral("lib/screen_%1_view.dart").arg(i, 2, 10, QLatin1Char('0')));
        project.write(paths.last(), "void main() {}\n");
    }
    EditorHost host(project);
    // Sixteen tabs do not fit into 520 px, and the overflow is what the test needs.
    host.widget->resize(520, 500);
    settle();
    DevelopmentOpenFileTabs *tabs = host.widget->tabs();
    // Runs forty frames so that an animated scroll can come to rest, then asks whether the whole
    // tab lies inside the strip. The tab is fetched after the frames, as a rebuild may have
    // replaced it, and a tab that is not found counts as not revealed.
    const auto revealed = [&](const QString &path) {
        for (int i = 0; i < 40; ++i) {
            clock.advance(FrameTicker::frameMs);
            settle();
        }
        DevelopmentOpenFileTab *tab = tabs->tabAt(int(tabs->paths().indexOf(path)));
        if (!tab)
            return false;
        // Puts the tab into the strip's own coordinates, so the scroll position is already part of
        // the box.
        const QRect box(tab->mapTo(tabs->strip(), QPoint(0, 0)), tab->size());
        return tabs->strip()->rect().contains(box);
    };
    // Goes to the far end first, then to the middle and back to the start, so the strip has to
    // scroll in both directions.
    project.select(paths, paths.last());
    EXPECT_TRUE(revealed(paths.last()));
    project.select(paths, paths.at(9));
    EXPECT_TRUE(revealed(paths.at(9)));
    project.select(paths, paths.first());
    EXPECT_TRUE(revealed(paths.first()));

    // A press on the half-shown tab past the strip's end selects and reveals it.
    int cut = -1;
    for (int i = 0; i < paths.size() && cut < 0; ++i) {
        DevelopmentOpenFileTab *tab = tabs->tabAt(i);
        const QRect box(tab->mapTo(tabs->strip(), QPoint(0, 0)), tab->size());
        // Picks a tab that runs past the right edge but starts more than 8 px before it, so the
        // press at x = 4 lands on its visible part.
        if (box.right() > tabs->strip()->width() && box.left() < tabs->strip()->width() - 8)
            cut = i;
    }
    // Without a cut-off tab the index would still be -1 and there would be nothing to press.
    ASSERT_GE(cut, 0);
    QTest::mouseClick(tabs->tabAt(cut), Qt::LeftButton, {}, QPoint(4, 18));
    settle();
    EXPECT_EQ(project.session.activeFilePath(), std::optional<QString>(paths.at(cut)));
    EXPECT_TRUE(revealed(paths.at(cut)));
}

// With auto-save off, a press on the selected tab (its unsaved mark, say)
// opens the file again: the editor keeps the unsaved edit, it does not go
// back to the saved text while the tab still says unsaved.
TEST_F(EditorHostTest, APressOnAnUnsavedTabKeepsTheEditShown)
{
    // Keeps the typed text unsaved however long the test runs, so the mark on the tab stays.
    project.world->autoSave = false;
    project.session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
    // The order matters: the listing and the text are in the cache before the session is told of
    // the tree and opens the file, so the editor starts with "saved".
    CloudWorkspaceFileCache::publishListing({QStringLiteral("notes.txt")}, QStringLiteral("p1"));
    CloudWorkspaceFileCache::putFile(QStringLiteral("saved\n"), QStringLiteral("notes.txt"), QStringLiteral("p1"));
    project.session.notifyProjectTreeChanged(CloudWorkspaceFileCache::filePaths());
    project.session.openEditorFile(QStringLiteral("notes.txt"));
    EditorHost host(project);
    settle();
    ASSERT_NE(host.code(), nullptr);
    ASSERT_EQ(host.code()->text(), QStringLiteral("saved\n"));

    host.code()->type(QStringLiteral("saved\ntyped more\n"));
    settle();
    DevelopmentOpenFileTab *tab = host.widget->tabs()->tabAt(0);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->isUnsaved());

    // The mark sits on the tab and is a widget of its own, so a press on it may take another route
    // than one on the tab. Both have to leave the edit alone.
    for (QWidget *pressed : {static_cast<QWidget *>(tab->unsavedMark()), static_cast<QWidget *>(tab)}) {
        SCOPED_TRACE(pressed == tab ? "the tab" : "its unsaved mark");
        QTest::mouseClick(pressed, Qt::LeftButton, {}, QPoint(4, pressed->height() / 2));
        settle();
        ASSERT_NE(host.code(), nullptr);
        EXPECT_EQ(host.code()->text(), QStringLiteral("saved\ntyped more\n"));
        // Checks the session as well as the editor: the shown text could be right while the stored
        // edit had been lost, and a later save would then miss it.
        EXPECT_EQ(project.session.editedContentForPath(QStringLiteral("notes.txt")),
                  std::optional<QString>(QStringLiteral("saved\ntyped more\n")));
        ASSERT_NE(host.widget->tabs()->tabAt(0), nullptr);
        tab = host.widget->tabs()->tabAt(0);
        EXPECT_TRUE(tab->isUnsaved());
    }
    CloudWorkspaceFileCache::clear();
}
