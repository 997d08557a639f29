/*
 * Runs the explorer's context menu commands against a real temporary folder or a fake cloud
 * project, with the services around them replaced by recorders. A test queues dialog answers,
 * picks a menu id, then compares the files on disk and one ordered list of events. That single
 * list is what lets the tests pin order, such as saves flushed before a move and tabs closed after
 * a delete. The clipboard and the cloud file cache are static state, so they are cleared around
 * the tests that use them.
 */
#include "app/project/files/project_explorer_clipboard.h"
#include "app/project/files/project_explorer_menu_helper.h"

#include "app/platform/project_new_file_types_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using Kind = ProjectExplorerTargetKind;

namespace {

// The IDE session, assistant, lock, history and views, recorded as one
// sequence of events; dialogs answer from queues.
struct ExplorerWorld {
    // Services append here in call order, so one comparison checks both what was called and when.
    QStringList events;
    // Relative paths are resolved against this; nullopt means that no project is open.
    std::optional<QString> root;
    bool canEdit = true;
    // Answers are taken from the front, one per dialog. An empty queue answers nullopt, which
    // stands for a dismissed dialog.
    QList<std::optional<QString>> menuAnswers;
    QList<std::optional<QString>> nameAnswers;
    QList<std::optional<NewFileDialogResult>> newFileAnswers;
    bool confirmAnswer = true;
    QList<ProjectExplorerContextMenuItem> shownMenu;
    QStringList opened;
    int reloads = 0;

    // The lambdas hold this and read the fields when called. A test may therefore change canEdit,
    // root or the queues after building a helper, but the world must outlive that helper.
    ProjectExplorerServices services()
    {
        ProjectExplorerServices s;
        s.projectRoot = [this] { return root; };
        // No list means that the whole tree refreshes, recorded as tree:all; otherwise the changed
        // paths are joined in the order given, which the tests also check.
        s.notifyProjectTreeChanged = [this](const std::optional<QStringList> &paths) {
            events << (paths ? QStringLiteral("tree:") + paths->join(QLatin1Char(',')) : QStringLiteral("tree:all"));
        };
        s.collapseAllFolders = [this] { events << QStringLiteral("collapse"); };
        s.setFolderExpanded = [this](const QString &p) { events << QStringLiteral("expand:") + p; };
        // Records whether the file was still under its old name: the editor's
        // pending saves must reach it before it moves.
        s.flushPendingDiskSavesUnder = [this](const QString &o) -> QCoro::Task<void> {
            // A flush that came after the move would add " (gone)" to its event and fail the exact
            // comparisons below.
            const bool there = root && QFileInfo::exists(*root + QLatin1Char('/') + o);
            events << QStringLiteral("flush:") + o + (there ? QString() : QStringLiteral(" (gone)"));
            co_return;
        };
        // The new path arrives first and the old one second, here and in renameFileLocal, while
        // the event prints old>new.
        s.remapTrackedPathsWithPrefix = [this](const QString &n, const QString &o) {
            events << QStringLiteral("remap:") + o + QStringLiteral(">") + n;
        };
        s.closeDeletedPath = [this](const QString &p) { events << QStringLiteral("close:") + p; };
        s.canEditProject = [this] { return canEdit; };
        s.registerNewFileLocal = [this](const QString &text, const QString &p) {
            events << QStringLiteral("ai.register:") + p + QStringLiteral("=") + text;
        };
        s.renameFileLocal = [this](const QString &n, const QString &o) {
            events << QStringLiteral("ai.rename:") + o + QStringLiteral(">") + n;
        };
        s.deleteFileLocal = [this](const QString &p) { events << QStringLiteral("ai.delete:") + p; };
        // The kind is written as its number, so the expected events depend on the enum order: root
        // gives 0 and file gives 2.
        s.addExplorerTargetToPrompt = [this](Kind kind, const QString &p) {
            events << QStringLiteral("ai.add:%1:").arg(int(kind)) + p;
        };
        s.noteLocalEdits = [this] { events << QStringLiteral("git.edits"); };
        s.showContextMenu = [this](QWidget *, QPoint, QList<ProjectExplorerContextMenuItem> items)
            -> QCoro::Task<std::optional<QString>> {
            // Filled only when a menu is really requested, so an empty list proves that the
            // command stopped earlier.
            shownMenu = items;
            std::optional<QString> answer;
            if (!menuAnswers.isEmpty())
                answer = menuAnswers.takeFirst();
            co_return answer;
        };
        s.showNewFileDialog = [this](QWidget *, QString folder) -> QCoro::Task<std::optional<NewFileDialogResult>> {
            events << QStringLiteral("dialog.newfile:") + folder;
            std::optional<NewFileDialogResult> answer;
            if (!newFileAnswers.isEmpty())
                answer = newFileAnswers.takeFirst();
            co_return answer;
        };
        s.promptForName = [this](QWidget *, QString title, QString hint, QString confirm)
            -> QCoro::Task<std::optional<QString>> {
            events << QStringLiteral("prompt:") + title + QLatin1Char('|') + hint + QLatin1Char('|') + confirm;
            std::optional<QString> answer;
            if (!nameAnswers.isEmpty())
                answer = nameAnswers.takeFirst();
            co_return answer;
        };
        // One fixed answer serves every confirmation, unlike the queued dialogs above.
        s.confirmDelete = [this](QWidget *, QString title, QString message) -> QCoro::Task<bool> {
            events << QStringLiteral("confirm:") + title + QLatin1Char('|') + message;
            co_return confirmAnswer;
        };
        s.showSnackBar = [this](QWidget *, const QString &m) { events << QStringLiteral("snack:") + m; };
        s.setClipboardText = [this](const QString &t) { events << QStringLiteral("clipboard:") + t; };
        return s;
    }

    // Opened files and reloads are kept apart from events, so their order relative to the service
    // calls is not checked.
    ProjectExplorerMenuHelper::OpenFile openFile()
    {
        return [this](const QString &p) { opened << p; };
    }
    ProjectExplorerMenuHelper::ReloadExplorer reload()
    {
        return [this] { ++reloads; };
    }
};

ProjectExplorerTarget explorerTarget(Kind kind, const QString &path)
{
    // For a path without a slash, lastIndexOf gives -1 and mid(0) keeps the whole string: "lib" is
    // named "lib", and "lib/main.dart" is named "main.dart". The root ignores the path passed in.
    const QString name = kind == Kind::root ? QStringLiteral("app") : path.mid(path.lastIndexOf(u'/') + 1);
    return ProjectExplorerTarget{kind, kind == Kind::root ? ProjectExplorerTarget::rootPath : path, name};
}

// Flattens each entry to one string so that a whole menu compares at once. Marks are added in a
// fixed order: shortcut, then (off), then (!), as in "Delete [Del] (!)".
QStringList menuShape(const QList<ProjectExplorerContextMenuItem> &items)
{
    QStringList out;
    for (const auto &item : items) {
        if (item.isDivider) {
            out << QStringLiteral("--");
            continue;
        }
        QString row = item.label;
        if (item.shortcutLabel)
            row += QStringLiteral(" [") + *item.shortcutLabel + QLatin1Char(']');
        if (!item.enabled)
            row += QStringLiteral(" (off)");
        if (item.destructive)
            row += QStringLiteral(" (!)");
        out << row;
    }
    return out;
}

void putExplorerFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on without
    // the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray explorerBytes(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that is absent or can't be opened apart from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class ExplorerMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clipboard is a singleton, so content left by another test would enable Paste here.
        ProjectExplorerClipboard::instance().clear();
        // The project is a subfolder of the temporary directory. A path that climbs out of it
        // would land in dir, where a test can look for it.
        root = dir.path() + QStringLiteral("/app");
        QDir().mkpath(root);
        world.root = root;
    }
    void TearDown() override { ProjectExplorerClipboard::instance().clear(); }

    QString at(const QString &relative) const { return root + QLatin1Char('/') + relative; }
    // Runs the menu on the target with the next answer.
    void choose(const char *id, const ProjectExplorerTarget &target)
    {
        // The answer is queued before show runs because the fake menu takes it during the call. If
        // the command stops before the menu opens, the answer stays queued for the next menu in
        // the same test.
        world.menuAnswers.append(QString::fromLatin1(id));
        ProjectExplorerMenuHelper helper(world.services());
        // A fresh helper is built for each choice, so anything that lasts between two choices
        // lives in the world, the disk or the clipboard. The rename callback is left empty here.
        test::runTask(helper.show(nullptr, QPoint(), world.openFile(), world.reload(), {}, target));
    }

    QTemporaryDir dir;
    QString root;
    ExplorerWorld world;
};

} // namespace

TEST(ExplorerMenuItemsTest, MenusByTargetWithDividersAndShortcuts)
{
    // The second argument says whether the clipboard has content. Paste stays off for a file even
    // when it is true, because a file can't receive a paste.
    const QList<ProjectExplorerContextMenuItem> file =
        ProjectExplorerMenuHelper::menuItemsFor(explorerTarget(Kind::file, "lib/main.dart"), true);
    EXPECT_EQ(menuShape(file),
              (QStringList{"Open", "--", "Add File to AI Chat", "--", "Cut [Ctrl+X]", "Copy [Ctrl+C]",
                           "Paste [Ctrl+V] (off)", "Duplicate [Ctrl+D]", "--",
                           "Copy Relative Path [Ctrl+Shift+Alt+C]", "--", "Rename... [Enter]", "Delete [Del] (!)",
                           "--", "Refresh"}));
    // The root offers no Open, Cut, Copy, Duplicate, Rename or Delete, and it is the one menu
    // compared here that ends with Collapse All.
    EXPECT_EQ(menuShape(ProjectExplorerMenuHelper::menuItemsFor(explorerTarget(Kind::root, ""), false)),
              (QStringList{"New File...", "New Dart File...", "New Folder...", "--", "Add Folder to AI Chat", "--",
                           "Paste [Ctrl+V] (off)", "--", "Copy Relative Path [Ctrl+Shift+Alt+C]", "--", "Refresh",
                           "Collapse All"}));
    const auto folder = ProjectExplorerMenuHelper::menuItemsFor(explorerTarget(Kind::folder, "lib"), true);
    EXPECT_EQ(folder.at(0).id, QStringLiteral("new_file"));
    // The same flag that left Paste off for a file turns it on for a folder.
    EXPECT_TRUE(std::any_of(folder.cbegin(), folder.cend(), [](const auto &i) { return i.id == "paste" && i.enabled; }));
    EXPECT_EQ(ProjectExplorerContextMenuItem::divider().id, QString());
    EXPECT_TRUE(ProjectExplorerContextMenuItem::divider().enabled);
}

TEST_F(ExplorerMenuTest, ViewOnlyMembersGetTheNoticeAndNoMenu)
{
    world.canEdit = false;
    choose("refresh", explorerTarget(Kind::root, ""));
    EXPECT_TRUE(world.shownMenu.isEmpty());
    EXPECT_EQ(world.events,
              QStringList{"snack:You are in view-only mode. Request edit access from the banner above."});
    // Creating a file directly skips the menu, so this entry point needs its own permission check.
    // It adds the second notice, hence size 2.
    ProjectExplorerMenuHelper helper(world.services());
    test::runTask(helper.createNewDartFile(nullptr, world.openFile(), world.reload(), QStringLiteral("lib")));
    EXPECT_EQ(world.events.size(), 2);

    world.canEdit = true;
    // Without a root the command ends silently: no menu and no third event.
    world.root.reset();
    choose("refresh", explorerTarget(Kind::root, ""));
    EXPECT_TRUE(world.shownMenu.isEmpty());
    EXPECT_EQ(world.events.size(), 2);
}

TEST_F(ExplorerMenuTest, NewDartFileFolderAndTheNewFileDialog)
{
    // The two choices below take one name each: the Dart file gets "home", the folder gets
    // "widgets/card".
    world.nameAnswers = {QStringLiteral("home"), QStringLiteral("widgets/card")};
    choose("new_dart", explorerTarget(Kind::folder, "lib"));
    EXPECT_EQ(explorerBytes(at("lib/home.dart")), QByteArray("// Generated by Orvane Vivodur\n\n"));
    // The assistant receives the text before the tree is told of the path, and the parent folder
    // is expanded before the refresh.
    EXPECT_EQ(world.events,
              (QStringList{"prompt:New Dart File|home_view.dart|OK",
                           "ai.register:lib/home.dart=// Generated by Orvane Vivodur\n\n", "git.edits", "expand:lib",
                           "tree:lib/home.dart"}));
    EXPECT_EQ(world.opened, QStringList{"lib/home.dart"});

    world.events.clear();
    choose("new_folder", explorerTarget(Kind::folder, "lib"));
    EXPECT_TRUE(QFileInfo(at("lib/widgets/card")).isDir());
    // A nested name creates both levels and expands the new folder as well as the one it was made
    // in. No file content changed, so there is no ai.register and no git.edits.
    EXPECT_EQ(world.events, (QStringList{"prompt:New Folder|widgets/home_view|OK", "expand:lib/widgets/card",
                                         "expand:lib", "tree:lib/widgets/card"}));

    // A file already there, and a typed name that leaves the project.
    world.events.clear();
    // "home" fails because lib/home.dart exists by now. From lib, "../../evil" climbs one level
    // above the project, which is the place checked for evil.dart below.
    world.nameAnswers = {QStringLiteral("home"), QStringLiteral("../../evil")};
    choose("new_dart", explorerTarget(Kind::folder, "lib"));
    choose("new_dart", explorerTarget(Kind::file, "lib/home.dart"));
    EXPECT_EQ(world.events.filter(QStringLiteral("snack:")),
              (QStringList{"snack:Could not create file.", "snack:Could not create file."}));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/evil.dart")));

    world.events.clear();
    const ProjectNewFileType markdown = *std::find_if(
        ProjectNewFileTypesHelper::types().cbegin(), ProjectNewFileTypesHelper::types().cend(),
        [](const ProjectNewFileType &t) { return t.label == QLatin1String("Markdown"); });
    world.newFileAnswers = {NewFileDialogResult{QStringLiteral("NOTES.md"), markdown}};
    ProjectExplorerMenuHelper helper(world.services());
    // An empty folder argument means the top level, so no expand event follows. The Markdown type
    // has no default content, which leaves an empty file and no ai.register.
    test::runTask(helper.createNewFile(nullptr, world.openFile(), world.reload(), QString()));
    EXPECT_EQ(explorerBytes(at("NOTES.md")), QByteArray());
    EXPECT_EQ(world.events, (QStringList{"dialog.newfile:", "git.edits", "tree:NOTES.md"}));
    EXPECT_EQ(world.opened.last(), QStringLiteral("NOTES.md"));
}

TEST_F(ExplorerMenuTest, DuplicateCountsCopiesAndOpensThem)
{
    putExplorerFile(at("lib/main.dart"), "void main() {}");
    // This takes the first free name, so the duplicate has to move on to "main copy 2.dart" and
    // leave the older copy alone.
    putExplorerFile(at("lib/main copy.dart"), "older");
    choose("duplicate", explorerTarget(Kind::file, "lib/main.dart"));
    EXPECT_EQ(explorerBytes(at("lib/main copy 2.dart")), QByteArray("void main() {}"));
    EXPECT_EQ(world.opened, QStringList{"lib/main copy 2.dart"});
    EXPECT_EQ(world.events, (QStringList{"ai.register:lib/main copy 2.dart=void main() {}", "git.edits", "expand:lib",
                                         "tree:lib/main copy 2.dart"}));

    world.events.clear();
    // Duplicating a folder copies its content and expands the result but opens nothing, so opened
    // still holds only the earlier file.
    choose("duplicate", explorerTarget(Kind::folder, "lib"));
    EXPECT_EQ(explorerBytes(at("lib copy/main.dart")), QByteArray("void main() {}"));
    EXPECT_TRUE(world.events.contains(QStringLiteral("expand:lib copy")));
    EXPECT_EQ(world.events.last(), QStringLiteral("tree:lib copy"));
    EXPECT_EQ(world.opened.size(), 1);
}

TEST_F(ExplorerMenuTest, CutPasteInTheSameFolderRenamesAndEmptiesTheClipboard)
{
    putExplorerFile(at("lib/a.dart"), "a");
    // Cutting only fills the clipboard; the file moves at paste time.
    choose("cut", explorerTarget(Kind::file, "lib/a.dart"));
    EXPECT_TRUE(ProjectExplorerClipboard::instance().isCut());
    EXPECT_FALSE(QFileInfo::exists(at("lib/a copy.dart")));
    // The source still occupies "a.dart" when the target name is chosen, so the move within one
    // folder ends as "a copy.dart".
    choose("paste", explorerTarget(Kind::folder, "lib"));
    EXPECT_EQ(explorerBytes(at("lib/a copy.dart")), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(at("lib/a.dart")));
    EXPECT_FALSE(ProjectExplorerClipboard::instance().hasContent());
    EXPECT_TRUE(world.opened.isEmpty());
    // The flush comes before the move so that pending text is written under the old name. The tree
    // gets both paths, the new one first, because one row appears and one disappears.
    EXPECT_EQ(world.events, (QStringList{"flush:lib/a.dart", "ai.rename:lib/a.dart>lib/a copy.dart", "remap:lib/a.dart>lib/a copy.dart",
                                         "git.edits", "expand:lib", "tree:lib/a copy.dart,lib/a.dart"}));
}

TEST_F(ExplorerMenuTest, CopyPasteTwiceMakesTwoCopiesAndKeepsTheClipboard)
{
    putExplorerFile(at("lib/a.dart"), "a");
    choose("copy", explorerTarget(Kind::file, "lib/a.dart"));
    choose("paste", explorerTarget(Kind::folder, "lib"));
    choose("paste", explorerTarget(Kind::folder, "lib"));
    // Pasted copies are opened, whereas a pasted cut opens nothing. The second paste finds "a
    // copy.dart" taken and gets number 2.
    EXPECT_EQ(world.opened, (QStringList{"lib/a copy.dart", "lib/a copy 2.dart"}));
    EXPECT_EQ(explorerBytes(at("lib/a copy 2.dart")), QByteArray("a"));
    EXPECT_TRUE(ProjectExplorerClipboard::instance().hasContent());
    // At the top level nothing is expanded.
    choose("paste", explorerTarget(Kind::root, ""));
    // No a.dart exists at the top level, so the copy keeps its plain name.
    EXPECT_EQ(explorerBytes(at("a.dart")), QByteArray("a"));
    EXPECT_EQ(world.events.last(), QStringLiteral("tree:a.dart"));
    // List contains compares whole entries, so this looks for an expand event with an empty path;
    // "expand:lib" from the earlier pastes does not match.
    EXPECT_FALSE(world.events.contains(QStringLiteral("expand:")));
}

TEST_F(ExplorerMenuTest, AFolderIsNeverPastedOrMovedIntoItself)
{
    putExplorerFile(at("lib/src/a.dart"), "a");
    choose("copy", explorerTarget(Kind::folder, "lib"));
    // The target lies inside the source, and copying there would make the folder contain itself.
    choose("paste", explorerTarget(Kind::folder, "lib/src"));
    EXPECT_EQ(world.events.last(), QStringLiteral("snack:Could not paste."));
    EXPECT_FALSE(QFileInfo::exists(at("lib/src/lib")));
    // A cut is tested with the folder as its own target, the closest form of the same rule. The
    // source file must still be in place afterwards.
    choose("cut", explorerTarget(Kind::folder, "lib"));
    choose("paste", explorerTarget(Kind::folder, "lib"));
    EXPECT_EQ(world.events.last(), QStringLiteral("snack:Could not paste."));
    EXPECT_TRUE(QFileInfo(at("lib/src/a.dart")).isFile());
    // A failed paste leaves the clipboard as it was.
    EXPECT_TRUE(ProjectExplorerClipboard::instance().isCut());

    // A held path from outside the project is refused before any file call.
    ProjectExplorerClipboard::instance().copy(Kind::file, QStringLiteral("../../etc/passwd"));
    // The clipboard was filled directly, past the menu, so the refusal has to come from the paste
    // itself. A successful copy would have been named passwd.
    choose("paste", explorerTarget(Kind::root, ""));
    EXPECT_EQ(world.events.last(), QStringLiteral("snack:Could not paste."));
    EXPECT_FALSE(QFileInfo::exists(at("passwd")));
}

TEST_F(ExplorerMenuTest, RenameMovesTabsAndAssistantFiles)
{
    putExplorerFile(at("lib/widgets/card.dart"), "c");
    putExplorerFile(at("lib/widgets/logo.png"), "p");
    ProjectExplorerMenuHelper helper(world.services());
    const auto target = explorerTarget(Kind::folder, "lib/widgets");
    // The typed name is trimmed first. " widgets " then equals the current name and a blank one is
    // empty; both count as success with no event, no reload and no change on disk.
    EXPECT_TRUE(test::runTask(helper.commitRename(QStringLiteral(" widgets "), world.reload(), root, target)));
    EXPECT_TRUE(test::runTask(helper.commitRename(QStringLiteral("  "), world.reload(), root, target)));
    EXPECT_TRUE(world.events.isEmpty());

    EXPECT_TRUE(test::runTask(helper.commitRename(QStringLiteral("ui"), world.reload(), root, target)));
    EXPECT_TRUE(QFileInfo(at("lib/ui/card.dart")).isFile());
    // The new name replaces only the last part, so lib/widgets becomes lib/ui. The remap covers
    // the prefix once for everything below it, while the assistant is told of card.dart alone and
    // not of logo.png. Here the tree gets the old path first, the reverse of a pasted cut.
    EXPECT_EQ(world.events,
              (QStringList{"flush:lib/widgets", "remap:lib/widgets>lib/ui", "ai.rename:lib/widgets/card.dart>lib/ui/card.dart", "git.edits",
                           "tree:lib/widgets,lib/ui"}));
    // Only the real rename reloads; the two earlier calls that had nothing to do left the count at
    // 0.
    EXPECT_EQ(world.reloads, 1);

    putExplorerFile(at("lib/taken.dart"), "t");
    // Two refusals return false: a name that leads out of the project, and "ui", which the renamed
    // folder already holds. Neither may touch the file.
    EXPECT_FALSE(test::runTask(helper.commitRename(QStringLiteral("../../out"), world.reload(), root,
                                                   explorerTarget(Kind::file, "lib/taken.dart"))));
    EXPECT_FALSE(test::runTask(helper.commitRename(QStringLiteral("ui"), world.reload(), root,
                                                   explorerTarget(Kind::file, "lib/taken.dart"))));
    EXPECT_EQ(explorerBytes(at("lib/taken.dart")), QByteArray("t"));
}

TEST_F(ExplorerMenuTest, DeleteClosesTabsOnlyAfterTheFilesAreGone)
{
    putExplorerFile(at("lib/src/a.dart"), "a");
    putExplorerFile(at("lib/src/b.png"), "b");
    world.confirmAnswer = false;
    choose("delete", explorerTarget(Kind::folder, "lib/src"));
    // When the user declines, the question is the only event and the folder stays.
    EXPECT_EQ(world.events, QStringList{"confirm:Delete|Delete \"lib/src\"?\nThis cannot be undone."});
    EXPECT_TRUE(QFileInfo::exists(at("lib/src")));

    world.events.clear();
    world.confirmAnswer = true;
    choose("delete", explorerTarget(Kind::folder, "lib/src"));
    EXPECT_FALSE(QFileInfo::exists(at("lib/src")));
    // mid(1) skips the confirmation. Both files close their tabs and are listed for the tree, but
    // only the Dart file is deleted from the assistant.
    EXPECT_EQ(world.events.mid(1), (QStringList{"git.edits", "ai.delete:lib/src/a.dart", "close:lib/src/a.dart",
                                                "close:lib/src/b.png", "tree:lib/src/a.dart,lib/src/b.png"}));

    // An empty folder: no sync note, the tree refreshes with the folder.
    QDir().mkpath(at("lib/empty"));
    world.events.clear();
    choose("delete", explorerTarget(Kind::folder, "lib/empty"));
    // With no files inside there is nothing to close or report, so the folder's own path is sent;
    // otherwise its row would have no change to trigger a refresh.
    EXPECT_EQ(world.events.mid(1), QStringList{"tree:lib/empty"});
}

TEST_F(ExplorerMenuTest, AFailedCloudDeleteKeepsTabsAndEdits)
{
    // The cache is static, so files from other tests have to go before this one fills it.
    CloudWorkspaceFileCache::clear();
    test::FakeCloudFileRoutes routes;
    world.root = QStringLiteral("cloud://p1");
    CloudWorkspaceFileCache::putFile(QStringLiteral("a"), QStringLiteral("lib/src/a.dart"), QStringLiteral("p1"));
    // Makes the read for this folder fail, so the delete can't finish. The cached file must
    // survive, with no close or ai.delete event, because the cloud still holds the content.
    routes.failingReads.insert(QStringLiteral("lib/src"));
    choose("delete", explorerTarget(Kind::folder, "lib/src"));
    EXPECT_EQ(world.events.mid(1), QStringList{"snack:Could not delete."});
    EXPECT_TRUE(CloudWorkspaceFileCache::fileExists(QStringLiteral("lib/src/a.dart")));

    // A cloud copy of a file the cache only lists writes an empty file.
    CloudWorkspaceFileCache::publishListing({"lib/src/a.dart", "lib/b.dart"}, QStringLiteral("p1"));
    world.events.clear();
    choose("duplicate", explorerTarget(Kind::file, "lib/b.dart"));
    EXPECT_EQ(routes.texts.value(QStringLiteral("lib/b copy.dart"), QStringLiteral("<none>")), QString());
    EXPECT_EQ(world.opened, QStringList{"lib/b copy.dart"});
    CloudWorkspaceFileCache::clear();
}

TEST_F(ExplorerMenuTest, SmallEntries)
{
    // None of these paths exist on disk; the entries below work from the target alone. The root
    // has no relative path of its own and is copied as ".".
    choose("copy_relative_path", explorerTarget(Kind::root, ""));
    choose("copy_relative_path", explorerTarget(Kind::file, "lib/main.dart"));
    choose("add_to_ai", explorerTarget(Kind::file, "lib/main.dart"));
    choose("add_to_ai", explorerTarget(Kind::root, ""));
    choose("refresh", explorerTarget(Kind::root, ""));
    choose("collapse_all", explorerTarget(Kind::folder, "lib"));
    choose("open", explorerTarget(Kind::file, "lib/main.dart"));
    // Each copy or add is followed by its notice. The root sends an empty path to the assistant
    // and is called "folder", while a file goes by its name. Opening leaves no event because it is
    // recorded in opened.
    EXPECT_EQ(world.events,
              (QStringList{"clipboard:.", "snack:Copied .", "clipboard:lib/main.dart", "snack:Copied lib/main.dart",
                           "ai.add:2:lib/main.dart", "snack:Added main.dart to AI prompt", "ai.add:0:",
                           "snack:Added folder to AI prompt", "tree:all", "collapse"}));
    EXPECT_EQ(world.reloads, 1);
    EXPECT_EQ(world.opened, QStringList{"lib/main.dart"});

    QStringList renamed;
    world.menuAnswers.append(QStringLiteral("rename"));
    ProjectExplorerMenuHelper helper(world.services());
    // Rename only hands the target to the callback, which starts the editing in the tree;
    // commitRename does the work later.
    test::runTask(helper.show(nullptr, QPoint(), world.openFile(), world.reload(),
                              [&renamed](const ProjectExplorerTarget &t) { renamed << t.path; },
                              explorerTarget(Kind::file, "lib/x.dart")));
    EXPECT_EQ(renamed, QStringList{"lib/x.dart"});
    // Dismissed: nothing happens.
    const int before = int(world.events.size());
    // The answer queue is empty by now, so the fake menu returns nullopt.
    test::runTask(helper.show(nullptr, QPoint(), world.openFile(), world.reload(), {}, explorerTarget(Kind::root, "")));
    EXPECT_EQ(world.events.size(), before);
}
