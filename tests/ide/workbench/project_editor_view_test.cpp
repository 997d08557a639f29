#include "app/core/after_frame.h"
#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/workbench/ide_mode_bar_publish_button.h"
#include "app/ide/workbench/ide_mode_bar_settings_button.h"
#include "app/ide/workbench/ide_mode_bar_support_button.h"
#include "app/ide/workbench/ide_session_mode_bar_widget.h"
#include "app/ide/workbench/workbench_surface_toggle_widget.h"
#include "app/ui/orvane_toolbar_segment_button.h"
#include "app/project/controller_project.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/orvane_ink_well.h"
#include "app/core/clock.h"
#include "app/ide/editor/ruruv_editor_language_mapper.h"
#include "app/ide/explorer/project_explorer_tree_model.h"
#include "app/ide/explorer/project_explorer_tree_pane.h"
#include "app/ide/explorer/project_explorer_widget.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/editor/development_editor_widget.h"
#include "app/ide/editor/development_open_file_tabs.h"
#include "app/ide/editor/orvane_ruruv_editor_widget.h"
#include "app/ide/ide_unsaved_changes_dialog.h"
#include "app/ui/frame_ticker.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_tab_order_area.h"
#include "app/ide/workbench/ide_command_palette_layer.h"
#include "app/ide/workbench/ide_command_palette_widget.h"
#include "app/ide/workbench/project_editor_view.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"
#include "scrivet/view/code_field.h"
#include "scrivet/view/scrivet.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/keyboard_typing.h"
#include "tests/fixtures/tab_round.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/editor/editor_host_fixture.h"
#include "tests/ide/explorer/scripted_explorer_listing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvane;
using namespace orvane::test;

namespace {

// A pane that orders its own stops as the assistant's panel does, by place
// from top to bottom, and whose stops the window's chain holds upside down:
// made bottom first, laid out top first.
class SelfOrderedPane : public QWidget {
public:
    explicit SelfOrderedPane(QWidget *parent) : QWidget(parent)
    {
        for (int i = 0; i < 3; ++i)
            m_made.append(new QLineEdit(this));
        auto *column = new QVBoxLayout(this);
        for (qsizetype i = m_made.size() - 1; i >= 0; --i)
            column->addWidget(m_made.at(i));
        new OrvaneTabOrderArea(this, [this] { return order(); });
    }

    QList<QWidget *> order() const
    {
        return OrvaneFocusRing::sortedByPlace(OrvaneFocusRing::tabStopsIn(this), [this](const QWidget *stop) {
            return OrvaneFocusRing::Place{0, stop->mapTo(this, QPoint(0, 0)).y(), 0};
        });
    }

protected:
    bool focusNextPrevChild(bool next) override
    {
        return OrvaneFocusRing::moveThrough(this, order(), next) || QWidget::focusNextPrevChild(next);
    }

private:
    QList<QWidget *> m_made;
};

// Its owner signed in with the project open, for as long as it lives.
class OpenOwnProject {
public:
    OpenOwnProject()
    {
        UserProvider provider;
        provider.uid = QStringLiteral("u1");
        UserModel user;
        user.userProvider = provider;
        appContainer().read<ControllerAccount>().setUser(user);
        ProjectModel project;
        project.uid = QStringLiteral("p1");
        project.name = QStringLiteral("Shop");
        project.typeId = QStringLiteral("flutter_app");
        project.ownerUid = QStringLiteral("u1");
        project.memberUids = {QStringLiteral("u1")};
        appContainer().read<ControllerProject>().setProject(project);
    }
    ~OpenOwnProject()
    {
        appContainer().read<ControllerProject>().setProject(std::nullopt);
        appContainer().read<ControllerAccount>().setUser(std::nullopt);
    }
    OpenOwnProject(const OpenOwnProject &) = delete;
    OpenOwnProject &operator=(const OpenOwnProject &) = delete;
};

// A local project with README.md and app/page.tsx on disk, listed to the
// explorer by a fake listing; writes are recorded, never made.
// The shell reads the zone order it was made with, the test's surface and
// the world's records; it rebuilds on the test's notifiers.
class ViewShellSources final : public ProjectEditorShellSources {
public:
    ViewShellSources(QList<IdeLayoutZoneId> order, const WorkbenchSurface &surface,
                     QList<QPointer<ChangeNotifier>> watched, std::shared_ptr<EditorHostWorld> world)
        : m_order(std::move(order)), m_surface(surface), m_watched(std::move(watched)), m_world(std::move(world))
    {
    }
    QList<IdeLayoutZoneId> layoutOrder() const override { return m_order; }
    WorkbenchSurface workbenchSurface() const override { return m_surface; }
    QList<QPointer<ChangeNotifier>> watched() const override { return m_watched; }
    QList<FileModel> effectiveFileModels() const override { return m_world->files; }

private:
    QList<IdeLayoutZoneId> m_order;
    const WorkbenchSurface &m_surface;
    QList<QPointer<ChangeNotifier>> m_watched;
    std::shared_ptr<EditorHostWorld> m_world;
};

class ProjectEditorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(base.filePath(QStringLiteral("app"))));
        write(QStringLiteral("README.md"), "# Shop\n");
        write(QStringLiteral("app/page.tsx"), "export default function Page() { return 1; }\n");
        session.openLocalProjectRoot(base.path());
        // The editor's text core comes up once per process.
        QFuture<bool> ready = ScrivetBootstrapHelper::ensureInitialized();
        ASSERT_TRUE(test::pumpUntil([&] { return ready.isFinished(); }));
        ASSERT_TRUE(ScrivetBootstrapHelper::isInitialized());
    }

    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile file(base.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    ProjectEditorView *makeView(QList<IdeLayoutZoneId> order, bool recordWrites = true)
    {
        ProjectEditorView::Parts parts;
        parts.session = &session;
        parts.settings = pageSettings;
        parts.shellSources = std::make_shared<ViewShellSources>(order, surface, watched, world);
        parts.chatPanel = new QWidget;
        parts.chatPanel->setObjectName(QStringLiteral("fakeChat"));
        parts.rootName = QStringLiteral("Shop");
        parts.onBack = [this] { ++backs; };
        parts.openCover = [this] { return cover; };
        if (listing)
            parts.explorerPaths = std::make_shared<test::ScriptedExplorerListing>(session, listing);
        else
            parts.explorerPaths = std::make_shared<test::ScriptedExplorerListing>(
                session, [](qint64, QString) -> QCoro::Task<QStringList> {
                    co_return QStringList{QStringLiteral("README.md"), QStringLiteral("app/page.tsx")};
                });
        if (!recordWrites)
            world->writeText = [](QString text, QString root, QString path, bool flush) {
                return ProjectWorkspaceHelper::writeTextFileUnlessDestructive(std::move(text), std::move(root),
                                                                              std::move(path), false, true, flush);
            };
        else
            world->writeText = [this](QString text, QString, QString path, bool) -> QCoro::Task<bool> {
                writes.append({path, text});
                return writtenNow(writesSucceed);
            };
        parts.editorSources = editorHostSources(world);
        view = std::make_unique<ProjectEditorView>(std::move(parts));
        view->resize(1600, 900);
        view->show();
        settle();
        return view.get();
    }

    // The page's surface follows `settings` from `start` on, as the
    // palette's commands set it, until the connection is cut.
    QMetaObject::Connection followSettingsSurface(ControllerIdeSettings &settings, WorkbenchSurface start)
    {
        settings.setWorkbenchSurface(start);
        surface = start;
        watched = {&settings};
        pageSettings = &settings;
        return QObject::connect(&settings, &ChangeNotifier::changed, &settings,
                                [this, &settings] { surface = settings.workbenchSurface(); });
    }

    // README.md open and shown, or no file open at all.
    void openReadmeOrNothing(bool open)
    {
        session.setOpenFiles(open ? QStringList{QStringLiteral("README.md")} : QStringList(),
                             open ? std::optional<QString>(QStringLiteral("README.md")) : std::nullopt);
    }

    // The page in an active window, README.md open and shown or no file open.
    void showActivePage(bool readmeOpen)
    {
        openReadmeOrNothing(readmeOpen);
        makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
        ASSERT_NO_FATAL_FAILURE(activateAndRunFrames(3));
    }

    // Activates the window, then lets `frames` frames go by.
    void activateAndRunFrames(int frames)
    {
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        runFrames(frames);
    }
    void runFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            clock.advance(FrameTicker::frameMs);
            settle();
        }
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            AfterFrame::pump();
        }
    }

    // The row of a path in the explorer's list, -1 when not shown.
    int rowOf(const QString &path) const
    {
        const auto &rows = view->explorerPane()->tree()->treeModel()->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].node.path == path)
                return i;
        }
        return -1;
    }

    void clickRow(int row)
    {
        ProjectExplorerTreePane *tree = view->explorerPane()->tree();
        const int y = row * ProjectExplorerTreePane::kRowHeight + ProjectExplorerTreePane::kRowHeight / 2 -
                      tree->verticalScrollBar()->value();
        QWidget *viewport = tree->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(40, y));
        settle();
    }

    void openByClicks(const QString &folder, const QString &file)
    {
        const int folderRow = rowOf(folder);
        ASSERT_GE(folderRow, 0) << folder.toStdString();
        clickRow(folderRow);
        const int fileRow = rowOf(file);
        ASSERT_GE(fileRow, 0) << file.toStdString();
        clickRow(fileRow);
    }

    QString onDisk(const QString &relative) const
    {
        QFile file(base.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static QCoro::Task<bool> writtenNow(bool written) { co_return written; }

    // The editor of the selected file, none while no code body shows.
    Scrivet *shownEditor() const
    {
        auto *body = dynamic_cast<OrvaneRuruvEditorWidget *>(view->editorHost()->codeBody());
        return body ? body->editor() : nullptr;
    }
    std::optional<QString> shownPath() const
    {
        DevelopmentCodeEditorBody *body = view->editorHost()->codeBody();
        return body && shownEditor() ? std::optional<QString>(body->shownPath()) : std::nullopt;
    }

    // Opens README.md from the explorer and types "ok" at the caret; answers
    // the text the editor shows then.
    QString typeOkIntoReadme()
    {
        clickRow(rowOf(QStringLiteral("README.md")));
        Scrivet *editor = shownEditor();
        if (!editor) {
            ADD_FAILURE() << "README.md shows no editor";
            return {};
        }
        typeInto(editor, QStringLiteral("ok"));
        return editor->configuration().controller->text();
    }

    void typeInto(Scrivet *editor, const QString &keys)
    {
        editor->codeField()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(editor->codeField()->hasFocus());
        QApplication::processEvents();
        QTest::keyClicks(editor->codeField(), keys);
        QApplication::processEvents();
    }

    // The tab of a path in the editor's strip, none when it has none.
    DevelopmentOpenFileTab *tabOf(const QString &path) const
    {
        DevelopmentOpenFileTabs *tabs = view->editorHost()->tabs();
        return tabs->tabAt(int(tabs->paths().indexOf(path)));
    }
    OrvaneModalRoute *dialog() const { return OrvaneModalRoutes::instance().topFor(view.get()); }
    QStringList dialogTexts() const
    {
        QStringList texts;
        if (OrvaneModalRoute *route = dialog()) {
            for (QLabel *label : route->findChildren<QLabel *>())
                texts.append(label->text());
            for (QAbstractButton *button : route->findChildren<QAbstractButton *>())
                texts.append(button->text());
        }
        return texts;
    }
    QAbstractButton *dialogButton(const QString &text) const
    {
        if (OrvaneModalRoute *route = dialog()) {
            for (QAbstractButton *button : route->findChildren<QAbstractButton *>()) {
                if (button->text() == text)
                    return button;
            }
        }
        return nullptr;
    }

    FakeClock clock;
    std::shared_ptr<EditorHostWorld> world = std::make_shared<EditorHostWorld>();
    // When set, the explorer lists through this instead of the two files.
    std::function<QCoro::Task<QStringList>(qint64, QString)> listing;
    QTemporaryDir base;
    ControllerIdeSession session;
    std::unique_ptr<ProjectEditorView> view;
    QList<std::pair<QString, QString>> writes;
    int backs = 0;
    CloudWorkspacePrepSkeleton::Cover cover;
    bool writesSucceed = true;
    // The surface the shell shows, read again on each change of `watched`.
    WorkbenchSurface surface = WorkbenchSurface::dev;
    // What the page's commands change; none: they change nothing.
    ControllerIdeSettings *pageSettings = nullptr;
    QList<QPointer<ChangeNotifier>> watched;
};

} // namespace

TEST_F(ProjectEditorViewTest, ZonesStandLeftToRightInTheSettingsOrder)
{
    using Z = IdeLayoutZoneId;
    const QList<QList<Z>> orders{
        {Z::explorer, Z::editor, Z::ai},
        {Z::ai, Z::editor, Z::explorer},
        {Z::editor, Z::explorer, Z::ai},
        {Z::explorer, Z::ai, Z::editor},
    };
    for (const QList<Z> &order : orders) {
        makeView(order);
        QStringList byPosition;
        QList<std::pair<int, Z>> placed;
        for (Z id : order) {
            QWidget *zone = view->zone(id);
            ASSERT_NE(zone, nullptr);
            ASSERT_TRUE(zone->isVisible()) << toStorageId(id).toStdString();
            placed.append({zone->mapTo(view.get(), QPoint(0, 0)).x(), id});
        }
        std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &entry : placed)
            byPosition.append(toStorageId(entry.second));
        QStringList expected;
        for (Z id : order)
            expected.append(toStorageId(id));
        EXPECT_EQ(byPosition, expected);
        // The side zones take their share of the window; the editor the rest.
        EXPECT_GT(view->zone(Z::editor)->width(), view->zone(Z::explorer)->width()) << expected.join(',').toStdString();
        EXPECT_GT(view->zone(Z::editor)->width(), view->zone(Z::ai)->width()) << expected.join(',').toStdString();
        EXPECT_EQ(view->chatPanel()->objectName(), QStringLiteral("fakeChat"));
    }
}

// A cloud project's files are seeded while its first, empty listing is still
// being read; the tree change raised meanwhile must still be listed.
TEST_F(ProjectEditorViewTest, ATreeChangeDuringTheFirstListingIsListedWhenItEnds)
{
    int lists = 0;
    listing = [&lists](qint64, QString) -> QCoro::Task<QStringList> {
        const bool first = ++lists == 1;
        if (first) {
            QCoro::Task<void> gated = Clock::delay(100);
            co_await std::move(gated);
            co_return QStringList{};
        }
        co_return QStringList{QStringLiteral("README.md"), QStringLiteral("app/page.tsx")};
    };
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
    ASSERT_EQ(lists, 1);
    session.notifyProjectTreeChanged();
    settle();
    clock.advance(100);
    settle();

    EXPECT_EQ(lists, 2);
    EXPECT_GE(rowOf(QStringLiteral("README.md")), 0);
    EXPECT_GE(rowOf(QStringLiteral("app")), 0);
}

TEST_F(ProjectEditorViewTest, AClickOnAFileRowOpensItInTheEditorWithItsLanguage)
{
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
    ASSERT_EQ(shownEditor(), nullptr) << "nothing is selected yet";
    ASSERT_EQ(rowOf(QStringLiteral("app/page.tsx")), -1) << "the folder starts closed";

    openByClicks(QStringLiteral("app"), QStringLiteral("app/page.tsx"));

    EXPECT_EQ(session.activeFilePath(), std::optional<QString>(QStringLiteral("app/page.tsx")));
    EXPECT_EQ(view->explorerPane()->tree()->treeModel()->selectedPath(), std::optional<QString>("app/page.tsx"));
    EXPECT_EQ(shownPath(), std::optional<QString>(QStringLiteral("app/page.tsx")));
    Scrivet *editor = shownEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->configuration().controller->text(),
              QStringLiteral("export default function Page() { return 1; }\n"));
    const auto grammar = RuruvEditorLanguageMapper::forRelativePath(QStringLiteral("app/page.tsx")).mode;
    ASSERT_NE(grammar, nullptr);
    EXPECT_EQ(editor->configuration().language, grammar);
    // Keywords get a colour of their own, not the text colour.
    const HighlightTheme &theme = *editor->configuration().editorTheme;
    ASSERT_TRUE(theme.contains(QStringLiteral("keyword")));
    EXPECT_NE(theme.value(QStringLiteral("keyword")).color, theme.value(QStringLiteral("root")).color);

    // A second file replaces the first in the one editor.
    clickRow(rowOf(QStringLiteral("README.md")));
    EXPECT_EQ(shownPath(), std::optional<QString>(QStringLiteral("README.md")));
    EXPECT_EQ(shownEditor()->configuration().controller->text(), QStringLiteral("# Shop\n"));
    EXPECT_TRUE(writes.isEmpty()) << "opening files writes nothing";
}

TEST_F(ProjectEditorViewTest, TypingReachesTheSessionAndItsDebouncedWriterForThatPath)
{
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
    openByClicks(QStringLiteral("app"), QStringLiteral("app/page.tsx"));
    Scrivet *editor = shownEditor();
    ASSERT_NE(editor, nullptr);
    typeInto(editor, QStringLiteral("x"));

    // The caret starts where the view puts it; the key adds one "x" there.
    const QString typed = editor->configuration().controller->text();
    EXPECT_EQ(typed.size(), QStringLiteral("export default function Page() { return 1; }\n").size() + 1);
    EXPECT_EQ(typed.count(QLatin1Char('x')), 2);
    EXPECT_EQ(session.editedContentForPath(QStringLiteral("app/page.tsx")), std::optional<QString>(typed));
    EXPECT_TRUE(session.isPathDirty(QStringLiteral("app/page.tsx")));
    EXPECT_FALSE(session.isPathDirty(QStringLiteral("README.md")));
    EXPECT_TRUE(writes.isEmpty()) << "the save waits for a pause in typing";

    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    settle();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.front().first, QStringLiteral("app/page.tsx"));
    EXPECT_EQ(writes.front().second, typed);
}

// Without a writer of its own the page saves through the project's workspace
// write: the typed text lands in the project folder after the pause.
TEST_F(ProjectEditorViewTest, TypedTextIsWrittenIntoTheProjectFolder)
{
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai}, false);
    const QString typed = typeOkIntoReadme();
    ASSERT_EQ(typed.size(), 9);
    EXPECT_EQ(onDisk(QStringLiteral("README.md")), QStringLiteral("# Shop\n"));

    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    ASSERT_TRUE(test::pumpUntil([&] {
        settle();
        return !session.isPathDirty(QStringLiteral("README.md"));
    }));
    EXPECT_EQ(onDisk(QStringLiteral("README.md")), typed);
    EXPECT_FALSE(session.isPathDirty(QStringLiteral("README.md")));
}


// An edit whose save was refused stays the session's: coming back to the
// file shows it, not the older text on disk.
TEST_F(ProjectEditorViewTest, AnUnsavedEditShowsAgainAfterSwitchingAwayAndBack)
{
    writesSucceed = false;
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
    openByClicks(QStringLiteral("app"), QStringLiteral("app/page.tsx"));
    ASSERT_NE(shownEditor(), nullptr);
    typeInto(shownEditor(), QStringLiteral("y"));
    const QString typed = shownEditor()->configuration().controller->text();

    clickRow(rowOf(QStringLiteral("README.md")));
    clickRow(rowOf(QStringLiteral("app/page.tsx")));
    settle();

    ASSERT_TRUE(session.isPathDirty(QStringLiteral("app/page.tsx")));
    ASSERT_NE(shownEditor(), nullptr);
    EXPECT_EQ(shownEditor()->configuration().controller->text(), typed);
    EXPECT_EQ(onDisk(QStringLiteral("app/page.tsx")), QStringLiteral("export default function Page() { return 1; }\n"));
}

// With auto-save off only the save shortcut writes, at once and once.
TEST_F(ProjectEditorViewTest, TheSaveShortcutWritesTheTypedReadme)
{
    world->autoSave = false;
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
    view->activateWindow();
    const QString typed = typeOkIntoReadme();
    ASSERT_EQ(typed.size(), 9);
    clock.advance(ControllerIdeSession::diskSaveDebounceMs * 3);
    settle();
    EXPECT_TRUE(writes.isEmpty()) << "auto-save is off";

    QTest::keyClick(shownEditor()->codeField(), Qt::Key_S, Qt::ControlModifier);
    settle();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.front(), std::make_pair(QStringLiteral("README.md"), typed));
    EXPECT_FALSE(session.isPathDirty(QStringLiteral("README.md")));
}

// While the project's machine is prepared the page shows the preparation
// screen; its Back leaves, and the workbench comes once the cover goes.
TEST_F(ProjectEditorViewTest, ThePreparationScreenStandsInForTheWorkbenchWhileTheCoverIsUp)
{
    cover = {true, QStringLiteral("Starting your computer"), 0.5};
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
    ASSERT_NE(view->prepScreen(), nullptr);
    EXPECT_EQ(view->currentBody(), view->prepScreen());
    EXPECT_EQ(view->prepScreen()->percentText()->text(), QStringLiteral("50%"));
    QTest::mouseClick(view->prepScreen()->backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);

    cover.shown = false;
    view->rebuild();
    EXPECT_EQ(view->currentBody(), view->workbench());
}

// With auto-save off nothing writes an edit until the user saves: its tab
// says so, and closing the tab asks, each answer doing what it says on disk.
TEST_F(ProjectEditorViewTest, ClosingATabWithAnUnsavedEditAsksAndEachAnswerDoesWhatItSays)
{
    const QString readme = QStringLiteral("README.md");
    const QString original = QStringLiteral("# Shop\n");
    const struct {
        const char *answer;
        // None: Escape dismisses the dialog.
        std::optional<QString> button;
        bool tabStays;
        bool saved;
    } cases[] = {
        {"save", IdeUnsavedChangesDialog::saveLabel, false, true},
        {"discard", IdeUnsavedChangesDialog::discardLabel, false, false},
        {"dismiss", std::nullopt, true, false},
    };
    world->autoSave = false;
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai}, false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        write(readme, original.toUtf8());
        session.reloadPathsFromDisk({readme});
        settle();
        const QString typed = typeOkIntoReadme();
        ASSERT_EQ(typed.size(), original.size() + 2);
        settle();
        ASSERT_NE(tabOf(readme), nullptr);
        ASSERT_TRUE(tabOf(readme)->isUnsaved());
        EXPECT_EQ(tabOf(readme)->unsavedMark()->toolTip(), QStringLiteral("Unsaved changes"));

        QTest::mouseClick(tabOf(readme)->closeButton(), Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return dialog() != nullptr; }));
        const QStringList texts = dialogTexts();
        EXPECT_TRUE(texts.contains(IdeUnsavedChangesDialog::title)) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(IdeUnsavedChangesDialog::closeTabMessage(readme)));
        EXPECT_TRUE(texts.contains(IdeUnsavedChangesDialog::saveLabel));
        EXPECT_TRUE(texts.contains(IdeUnsavedChangesDialog::discardLabel));
        // A second press while it asks asks nothing more.
        QTest::mouseClick(tabOf(readme)->closeButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(OrvaneModalRoutes::instance().count(), 1);

        OrvaneModalRoute *route = dialog();
        if (c.button) {
            QAbstractButton *button = dialogButton(*c.button);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : route, Qt::Key_Escape);
        }
        ASSERT_TRUE(pumpUntil([&] {
            settle();
            return dialog() == nullptr && session.isPathDirty(readme) == c.tabStays;
        }));
        EXPECT_EQ(session.openFilePaths().contains(readme), c.tabStays);
        EXPECT_EQ(onDisk(readme), c.saved ? typed : original);
        if (c.tabStays) {
            EXPECT_EQ(session.editedContentForPath(readme), std::optional<QString>(typed));
            ASSERT_NE(tabOf(readme), nullptr);
            EXPECT_TRUE(tabOf(readme)->isUnsaved());
            session.reloadPathsFromDisk({readme});
            session.closeFile(readme);
        } else {
            // Opened again, the file shows what the disk holds.
            clickRow(rowOf(readme));
            ASSERT_NE(shownEditor(), nullptr);
            EXPECT_EQ(shownEditor()->configuration().controller->text(), onDisk(readme));
            ASSERT_NE(tabOf(readme), nullptr);
            EXPECT_FALSE(tabOf(readme)->isUnsaved());
            session.closeFile(readme);
        }
        settle();
    }
}

// Ctrl+W closes the shown tab; over an unsaved edit the dialog is answered
// by keyboard alone: Return takes "Save and continue", Shift+Tab reaches
// "Continue without saving" with its ring, Escape keeps the tab.
TEST_F(ProjectEditorViewTest, CtrlWClosesTheShownTabAndItsQuestionIsAnsweredByKeyboard)
{
    const QString readme = QStringLiteral("README.md");
    const QString original = QStringLiteral("# Shop\n");
    const struct {
        const char *name;
        bool edit;
        // Pressed in the dialog, in order.
        QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        bool tabStays;
        bool saved;
    } cases[] = {
        {"clean tab", false, {}, false, false},
        {"Return", true, {{Qt::Key_Return, Qt::NoModifier}}, false, true},
        {"Shift+Tab, Return", true, {{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Return, Qt::NoModifier}}, false,
         false},
        {"Escape", true, {{Qt::Key_Escape, Qt::NoModifier}}, true, false},
    };
    world->autoSave = false;
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai}, false);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(readme, original.toUtf8());
        session.reloadPathsFromDisk({readme});
        settle();
        QString typed = original;
        if (c.edit) {
            typed = typeOkIntoReadme();
        } else {
            clickRow(rowOf(readme));
            ASSERT_NE(shownEditor(), nullptr);
            shownEditor()->codeField()->setFocus(Qt::OtherFocusReason);
        }
        settle();
        ASSERT_TRUE(session.openFilePaths().contains(readme));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        settle();
        if (c.edit) {
            ASSERT_TRUE(pumpUntil([&] {
                settle();
                return dialog() && QApplication::focusWidget() == dialogButton(IdeUnsavedChangesDialog::saveLabel);
            })) << "Return answers with the default button";
            for (const auto &[key, modifiers] : c.keys) {
                QTest::keyClick(QApplication::focusWidget(), key, modifiers);
                settle();
                if (key == Qt::Key_Backtab) {
                    QWidget *without = dialogButton(IdeUnsavedChangesDialog::discardLabel);
                    ASSERT_EQ(QApplication::focusWidget(), without);
                    EXPECT_TRUE(OrvaneFocusRing::isShownOn(without));
                }
            }
        }
        ASSERT_TRUE(pumpUntil([&] {
            settle();
            return dialog() == nullptr && session.openFilePaths().contains(readme) == c.tabStays;
        }));
        EXPECT_EQ(onDisk(readme), c.saved ? typed : original);
        EXPECT_EQ(session.isPathDirty(readme), c.tabStays);
        if (c.tabStays) {
            session.reloadPathsFromDisk({readme});
            session.closeFile(readme);
        }
        settle();
    }
}

// Tab walks the workbench as it reads: the mode bar from left to right
// (Save, Publish, Support and the settings among it), then the panes from left to right, each from top to bottom; a pane that
// orders its own stops is walked in its order and hands the walk back;
// Ctrl+Tab leaves the code, where Tab indents; the walk comes round to where
// it began, and Shift+Tab walks the same round backwards.
TEST_F(ProjectEditorViewTest, TabWalksTheWorkbenchInReadingOrder)
{
    // The owner has the project open, so the mode bar carries every
    // action: Save, Publish, Support and the settings.
    OpenOwnProject open;
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
    auto *chatPane = new SelfOrderedPane(view->chatPanel());
    (new QVBoxLayout(view->chatPanel()))->addWidget(chatPane);
    chatPane->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    clickRow(rowOf(QStringLiteral("README.md")));
    ASSERT_NE(shownEditor(), nullptr);
    settle();
    const QList<QWidget *> stops = view->tabStopsInReadingOrder();
    ASSERT_GE(stops.size(), 4);
    QWidget *first = stops.first();
    ASSERT_TRUE(view->modeBar()->isAncestorOf(first));
    QWidget *code = shownEditor()->codeField();

    // Every stop once from `first` round to `first`, Tab or Shift+Tab;
    // Ctrl+Tab leaves the code.
    const auto walkRound = [&](bool next) {
        return walkTabRound(
            first, next, [&](const QWidget *at) { return at == code ? Qt::ControlModifier : Qt::NoModifier; },
            [&] { settle(); });
    };
    const QList<QWidget *> walked = walkRound(true);
    const auto paneOf = [&](const QWidget *stop) {
        if (view->modeBar()->isAncestorOf(stop))
            return 0;
        if (view->explorerPane()->isAncestorOf(stop))
            return 1;
        if (view->editorHost()->isAncestorOf(stop))
            return 2;
        if (view->chatPanel()->isAncestorOf(stop))
            return 3;
        return 4;
    };
    int pane = 0;
    QRect last;
    for (QWidget *stop : walked) {
        const int in = paneOf(stop);
        ASSERT_LT(in, 4) << stop->metaObject()->className();
        ASSERT_GE(in, pane) << "panes are walked left to right: " << stop->metaObject()->className();
        const QRect at(stop->mapTo(view.get(), QPoint(0, 0)), stop->size());
        if (in == pane && !last.isNull()) {
            // Never back up a row; within a row, never back to the left.
            const bool sameRow = at.top() < last.bottom() && last.top() < at.bottom();
            EXPECT_FALSE(at.bottom() <= last.top()) << "above the last stop: " << stop->metaObject()->className();
            if (sameRow) {
                EXPECT_GT(at.left(), last.left()) << "left of the last stop: " << stop->metaObject()->className();
            }
        }
        pane = in;
        last = at;
    }
    EXPECT_TRUE(walked.contains(code));
    EXPECT_TRUE(walked.contains(view->explorerPane()->tree()));
    // The mode bar's actions and the explorer's header buttons, each once,
    // left to right.
    const auto wellOf = [](const QWidget *control) -> QWidget * {
        return control ? control->findChild<OrvaneInkWell *>() : nullptr;
    };
    const QList<QWidget *> actions{
        wellOf(view->modeBar()->versionChip()),
        wellOf(view->modeBar()->findChild<IdeModeBarPublishButton *>()),
        wellOf(view->modeBar()->findChild<IdeModeBarSupportButton *>()),
        wellOf(view->modeBar()->findChild<IdeModeBarSettingsButton *>()),
    };
    QList<QWidget *> header;
    for (const char *tooltip : {"New File", "Refresh", "Expand All", "Collapse All"})
        header.append(wellOf(view->explorerPane()->headerButton(QString::fromLatin1(tooltip))));
    qsizetype before = -1;
    for (const QList<QWidget *> &run : {actions, header}) {
        for (QWidget *stop : run) {
            ASSERT_NE(stop, nullptr);
            const qsizetype at = walked.indexOf(stop);
            EXPECT_GT(at, before) << "a stop missed or out of order: "
                                  << (stop->parentWidget() ? stop->parentWidget()->metaObject()->className() : "");
            before = std::max(before, at);
        }
    }
    const QList<QWidget *> paneStops = chatPane->order();
    ASSERT_EQ(paneStops.size(), 3);
    EXPECT_EQ(walked.mid(walked.size() - paneStops.size()), paneStops) << "the pane's own order, last";

    QList<QWidget *> back = walkRound(false);
    ASSERT_FALSE(back.isEmpty());
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(back, walked) << "Shift+Tab walks the same round backwards";

    // Pressing a surface segment makes the toggle again; the walk goes on
    // from the pressed one.
    WorkbenchSurfaceToggleWidget *toggle = view->modeBar()->surfaceToggle();
    toggle->segment(WorkbenchSurface::dev)->inkWell()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), toggle->segment(WorkbenchSurface::dev)->inkWell());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), actions.first());
}

// The project opens on the Design surface with a file open: its editor asks
// for the keyboard while hidden. Dev pressed by keyboard shows the editor,
// and the keyboard stays on Dev, where the user put it.
TEST_F(ProjectEditorViewTest, DevPressedByKeyboardKeepsTheKeyboardWhereTheUserPutIt)
{
    ControllerIdeSettings &settings = appContainer().read<ControllerIdeSettings>();
    const WorkbenchSurface chosenBefore = settings.workbenchSurface();
    settings.setWorkbenchSurface(WorkbenchSurface::design);
    surface = WorkbenchSurface::design;
    watched = {&settings};
    session.setOpenFiles({QStringLiteral("README.md")}, QStringLiteral("README.md"));
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
    ASSERT_NO_FATAL_FAILURE(activateAndRunFrames(3));

    // Tab from Design reaches Dev.
    WorkbenchSurfaceToggleWidget *toggle = view->modeBar()->surfaceToggle();
    QWidget *dev = toggle->segment(WorkbenchSurface::dev)->inkWell();
    toggle->segment(WorkbenchSurface::design)->inkWell()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dev);
    QMetaObject::Connection follow = QObject::connect(&settings, &ChangeNotifier::changed, view.get(),
                                             [&] { surface = settings.workbenchSurface(); });
    QTest::keyClick(dev, Qt::Key_Return);
    runFrames(4);
    QObject::disconnect(follow);
    ASSERT_EQ(surface, WorkbenchSurface::dev);
    ASSERT_NE(shownEditor(), nullptr);
    EXPECT_TRUE(shownEditor()->codeField()->isVisible());
    // Pressing a segment makes the toggle again: its Dev holds the keyboard.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), view->modeBar()->surfaceToggle()->segment(WorkbenchSurface::dev)->inkWell())
        << QApplication::focusWidget()->metaObject()->className();
    settings.setWorkbenchSurface(chosenBefore);
}

// With auto-save on the closing tab's pending save is written as before,
// and nothing is asked.
TEST_F(ProjectEditorViewTest, ClosingATabWhoseSaveIsPendingWritesItWithoutAsking)
{
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
    const QString typed = typeOkIntoReadme();
    settle();
    ASSERT_NE(tabOf(QStringLiteral("README.md")), nullptr);
    EXPECT_FALSE(tabOf(QStringLiteral("README.md"))->isUnsaved());
    QTest::mouseClick(tabOf(QStringLiteral("README.md"))->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.front(), std::make_pair(QStringLiteral("README.md"), typed));
    EXPECT_FALSE(session.openFilePaths().contains(QStringLiteral("README.md")));
}

// Keys typed while the page is covered reach no hidden editor; once the
// workbench shows, something the user sees holds the keyboard: the editor of
// the open file, or without one the project's tree, whose Enter opens the
// row the arrows reached.
TEST_F(ProjectEditorViewTest, KeysNeverReachAHiddenEditorAndTheShownWorkbenchHoldsTheFocus)
{
    const struct {
        const char *name;
        bool fileOpen;
    } cases[] = {{"with an open file", true}, {"without one", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openReadmeOrNothing(c.fileOpen);
        cover = {true, QStringLiteral("Starting your computer"), 0.5};
        makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
        ASSERT_NO_FATAL_FAILURE(activateAndRunFrames(3));
        ASSERT_EQ(view->currentBody(), view->prepScreen());
        QWidget *holder = QApplication::focusWidget();
        EXPECT_TRUE(!holder || holder->isVisible()) << holder->metaObject()->className();
        typeOnKeyboard(view->windowHandle(), QStringLiteral("x"));
        settle();
        EXPECT_FALSE(session.isPathDirty(QStringLiteral("README.md")));
        EXPECT_EQ(onDisk(QStringLiteral("README.md")), QStringLiteral("# Shop\n"));

        cover.shown = false;
        view->rebuild();
        for (int i = 0; i < 3; ++i) {
            clock.advance(FrameTicker::frameMs);
            settle();
        }
        holder = QApplication::focusWidget();
        ASSERT_NE(holder, nullptr);
        EXPECT_TRUE(holder->isVisible());
        EXPECT_TRUE(view->workbench()->isAncestorOf(holder));
        if (c.fileOpen) {
            ASSERT_NE(shownEditor(), nullptr);
            EXPECT_EQ(holder, shownEditor()->codeField());
        } else {
            EXPECT_EQ(holder, view->explorerPane()->tree());
            // Down to README.md (after the "app" folder), Enter opens it.
            const int readme = rowOf(QStringLiteral("README.md"));
            ASSERT_GE(readme, 0);
            for (int row = view->explorerPane()->tree()->currentIndex().row(); row < readme; ++row)
                pressOnKeyboard(view->windowHandle(), Qt::Key_Down);
            pressOnKeyboard(view->windowHandle(), Qt::Key_Return);
            settle();
            EXPECT_EQ(session.activeFilePath(), std::optional<QString>(QStringLiteral("README.md")));
        }
        view.reset();
        settle();
    }
}

// The page looks at the focus again whenever its project record changes; a
// button the user tabbed to keeps the keyboard through it, as the tree would
// take it from anything but a text field only when the workbench comes up.
TEST_F(ProjectEditorViewTest, AButtonTheUserTabbedToKeepsTheKeyboardWhenThePageRebuilds)
{
    makeView({IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai});
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    settle();
    QWidget *button = nullptr;
    for (QWidget *stop : view->tabStopsInReadingOrder()) {
        if (qobject_cast<QAbstractButton *>(stop) && view->workbench()->isAncestorOf(stop) && stop->isVisible()) {
            button = stop;
            break;
        }
    }
    ASSERT_NE(button, nullptr);
    button->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i) {
        view->rebuild();
        clock.advance(FrameTicker::frameMs);
        settle();
    }
    QWidget *holder = QApplication::focusWidget();
    EXPECT_EQ(holder, button) << (holder ? holder->metaObject()->className() : "nothing");
}

// "Switch to Design" hides the open file's editor that held the keyboard:
// the next button of the mode bar must not take it (without a composer here
// the workbench holds it), and the palette's shortcut still reaches the page.
TEST_F(ProjectEditorViewTest, SwitchToDesignFromThePaletteLeavesTheKeyboardOnNoButton)
{
    ControllerIdeSettings &settings = appContainer().read<ControllerIdeSettings>();
    const WorkbenchSurface chosenBefore = settings.workbenchSurface();
    const QMetaObject::Connection follow = followSettingsSurface(settings, WorkbenchSurface::dev);
    ASSERT_NO_FATAL_FAILURE(showActivePage(true));
    ASSERT_NE(shownEditor(), nullptr);
    shownEditor()->codeField()->setFocus(Qt::OtherFocusReason);

    pressOnKeyboard(view->windowHandle(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    runFrames(2);
    ASSERT_NE(view->paletteLayer()->palette(), nullptr);
    typeOnKeyboard(view->windowHandle(), QStringLiteral("Switch to Design"));
    runFrames(1);
    pressOnKeyboard(view->windowHandle(), Qt::Key_Return);
    runFrames(4);
    QObject::disconnect(follow);
    ASSERT_EQ(surface, WorkbenchSurface::design);

    QWidget *holder = QApplication::focusWidget();
    EXPECT_FALSE(OrvaneFocusRing::tabStopsIn(view.get()).contains(holder)) << holder->metaObject()->className();
    pressOnKeyboard(view->windowHandle(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    runFrames(2);
    EXPECT_NE(view->paletteLayer()->palette(), nullptr);
    view.reset();
    settle();
    settings.setWorkbenchSurface(chosenBefore);
}

// A question over the page (the window's close question) holds the
// keyboard through the page's later looks at the focus, so Return answers it.
TEST_F(ProjectEditorViewTest, AQuestionOverThePageKeepsTheKeyboardWhenThePageRebuilds)
{
    ASSERT_NO_FATAL_FAILURE(showActivePage(false));
    view->explorerPane()->tree()->setFocus(Qt::TabFocusReason);
    auto answer = observe(showOrvaneConfirmDialog(view.get(), QStringLiteral("Close Orvane Vivodur?"),
                                                  QStringLiteral("Are you sure you want to close the app?"),
                                                  QStringLiteral("Yes"), {.cancelLabel = QStringLiteral("No")}));
    runFrames(1);
    for (int i = 0; i < 3; ++i) {
        view->rebuild();
        runFrames(1);
    }
    QWidget *holder = QApplication::focusWidget();
    EXPECT_NE(OrvaneModalRoute::of(holder), nullptr) << (holder ? holder->metaObject()->className() : "nothing");
    pressOnKeyboard(view->windowHandle(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(answer->done);
    EXPECT_TRUE(*answer->value);
}

// The command palette floats over the workbench: while it is open, the
// page's later looks at the focus leave its field alone, and what the user
// types, arrows included, stays in the palette instead of reaching the tree
// or the open file behind it.
TEST_F(ProjectEditorViewTest, ThePaletteKeepsTheKeyboardWhileThePageRebuildsBehindIt)
{
    for (const bool fileOpen : {true, false}) {
        SCOPED_TRACE(fileOpen ? "with an open file" : "without one");
        ASSERT_NO_FATAL_FAILURE(showActivePage(fileOpen));
        const std::optional<QString> activeBefore = session.activeFilePath();

        pressOnKeyboard(view->windowHandle(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        runFrames(2);
        IdeCommandPaletteWidget *palette = view->paletteLayer()->palette();
        ASSERT_NE(palette, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), palette->queryField());
        for (int i = 0; i < 3; ++i) {
            view->rebuild();
            runFrames(1);
        }
        QWidget *holder = QApplication::focusWidget();
        EXPECT_EQ(holder, palette->queryField()) << (holder ? holder->metaObject()->className() : "nothing");

        typeOnKeyboard(view->windowHandle(), QStringLiteral("npm"));
        view->rebuild();
        runFrames(1);
        pressOnKeyboard(view->windowHandle(), Qt::Key_Down);
        runFrames(1);
        EXPECT_EQ(palette->queryField()->text(), QStringLiteral("npm"));
        EXPECT_EQ(session.activeFilePath(), activeBefore);
        EXPECT_FALSE(session.isPathDirty(QStringLiteral("README.md")));
        EXPECT_EQ(onDisk(QStringLiteral("README.md")), QStringLiteral("# Shop\n"));
        view.reset();
        settle();
    }
}

// A dialog that a palette command opens gives the keyboard back, once
// closed by Escape, to where it was before the palette: the open file's
// editor, or without one the project's tree; the palette's shortcut then
// works at once, and so does closing the palette itself by Escape.
TEST_F(ProjectEditorViewTest, EscapeFromThePackageDialogGivesTheKeyboardBackToTheEditorOrTheTree)
{
    for (const bool fileOpen : {true, false}) {
        SCOPED_TRACE(fileOpen ? "with an open file" : "without one");
        ASSERT_NO_FATAL_FAILURE(showActivePage(fileOpen));
        // Where the user works: the open file, else the tree (reached by Tab).
        if (!fileOpen)
            view->explorerPane()->tree()->setFocus(Qt::TabFocusReason);
        QWidget *holder = QApplication::focusWidget();
        ASSERT_NE(holder, nullptr);
        if (fileOpen) {
            ASSERT_NE(shownEditor(), nullptr);
            ASSERT_EQ(holder, shownEditor()->codeField());
        } else {
            ASSERT_EQ(holder, view->explorerPane()->tree());
        }
        const auto focusName = [] {
            QWidget *at = QApplication::focusWidget();
            return std::string(at ? at->metaObject()->className() : "nothing");
        };
        const auto openPalette = [&]() -> IdeCommandPaletteWidget * {
            pressOnKeyboard(view->windowHandle(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
            runFrames(2);
            return view->paletteLayer()->palette();
        };

        IdeCommandPaletteWidget *palette = openPalette();
        ASSERT_NE(palette, nullptr);
        pressOnKeyboard(view->windowHandle(), Qt::Key_Escape);
        runFrames(2);
        ASSERT_FALSE(view->paletteLayer()->isOpen());
        EXPECT_EQ(QApplication::focusWidget(), holder) << focusName();

        palette = openPalette();
        ASSERT_NE(palette, nullptr);
        typeOnKeyboard(view->windowHandle(), QStringLiteral("npm install package"));
        runFrames(1);
        const auto wanted = std::find_if(palette->results().begin(), palette->results().end(),
                                         [](const IdeCommandDefinition &c) { return c.id == QLatin1String("deps.npmInstallPackage"); });
        ASSERT_NE(wanted, palette->results().end());
        const int row = int(wanted - palette->results().begin());
        for (int i = 0; i < row; ++i)
            pressOnKeyboard(view->windowHandle(), Qt::Key_Down);
        ASSERT_EQ(palette->selectedIndex(), row);
        pressOnKeyboard(view->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] {
            runFrames(1);
            return dialog() && dialog()->isAncestorOf(QApplication::focusWidget());
        })) << "the package dialog holds the keyboard: " << focusName();

        pressOnKeyboard(view->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(pumpUntil([&] {
            runFrames(1);
            return dialog() == nullptr;
        }));
        EXPECT_EQ(QApplication::focusWidget(), holder) << focusName();
        palette = openPalette();
        EXPECT_NE(palette, nullptr) << "the palette's shortcut reaches the page again";
        EXPECT_EQ(onDisk(QStringLiteral("README.md")), QStringLiteral("# Shop\n"));
        view.reset();
        settle();
    }
}

// The palette gives the keyboard back to a field of the Design surface, and
// its "Switch to Dev" hides that field: the keyboard goes to the open
// file's text, else the tree, not to the next button of the mode bar. The
// tree can show only once the project's files are listed, well after the
// switch; until then no button holds the keyboard.
TEST_F(ProjectEditorViewTest, SwitchToDevFromThePaletteGivesTheKeyboardToTheEditorOrTheTree)
{
    ControllerIdeSettings &settings = appContainer().read<ControllerIdeSettings>();
    const WorkbenchSurface chosenBefore = settings.workbenchSurface();
    static constexpr qint64 kListingMs = 1000;
    const struct {
        const char *name;
        bool fileOpen;
        bool listedLate;
    } cases[] = {
        {"with an open file", true, false},
        {"without one", false, false},
        {"without one, the files listed after the switch", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        listing = {};
        if (c.listedLate)
            listing = [](qint64, QString) -> QCoro::Task<QStringList> {
                QCoro::Task<void> reading = Clock::delay(kListingMs);
                co_await std::move(reading);
                co_return QStringList{QStringLiteral("README.md"), QStringLiteral("app/page.tsx")};
            };
        const QMetaObject::Connection follow = followSettingsSurface(settings, WorkbenchSurface::design);
        ASSERT_NO_FATAL_FAILURE(showActivePage(c.fileOpen));
        auto *chat = view->findChild<QWidget *>(QStringLiteral("fakeChat"));
        ASSERT_NE(chat, nullptr);
        auto *prompt = new QLineEdit(chat);
        prompt->show();
        prompt->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), prompt);

        pressOnKeyboard(view->windowHandle(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        runFrames(2);
        IdeCommandPaletteWidget *palette = view->paletteLayer()->palette();
        ASSERT_NE(palette, nullptr);
        typeOnKeyboard(view->windowHandle(), QStringLiteral("Switch to Dev"));
        runFrames(1);
        ASSERT_FALSE(palette->results().isEmpty());
        ASSERT_EQ(palette->results().at(palette->selectedIndex()).id, QStringLiteral("workbench.switchToIde"));
        pressOnKeyboard(view->windowHandle(), Qt::Key_Return);
        runFrames(4);
        QObject::disconnect(follow);
        ASSERT_EQ(surface, WorkbenchSurface::dev);

        if (c.listedLate) {
            ASSERT_NE(view->explorerPane(), nullptr);
            ASSERT_FALSE(view->explorerPane()->tree()->isVisible()) << "the files are still being listed";
            // A control Qt picked on the way would take a Space or Return.
            QWidget *waiting = QApplication::focusWidget();
            EXPECT_FALSE(OrvaneFocusRing::tabStopsIn(view.get()).contains(waiting))
                << waiting->metaObject()->className();
            clock.advance(kListingMs);
            runFrames(2);
            ASSERT_TRUE(view->explorerPane()->tree()->isVisible());
        }
        QWidget *at = QApplication::focusWidget();
        const std::string name = at ? at->metaObject()->className() : "nothing";
        if (c.fileOpen) {
            ASSERT_NE(shownEditor(), nullptr);
            EXPECT_EQ(at, shownEditor()->codeField()) << name;
        } else {
            EXPECT_EQ(at, view->explorerPane()->tree()) << name;
        }
        view.reset();
        settle();
    }
    listing = {};
    settings.setWorkbenchSurface(chosenBefore);
}
