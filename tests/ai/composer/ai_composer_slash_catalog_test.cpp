/*
 * Checks which items the composer offers after "/" or "@", in what order, and where they get their
 * data. Most tests fill a catalog input, build the list and compare its ids, so a change of order
 * fails them just as a missing item does. The history test records picks in real storage first,
 * because recent picks change the list. The last test covers the step before the catalog: finding
 * the roots of other projects and listing their paths.
 */
#include "app/ai/composer/ai_composer_context_history.h"
#include "app/ai/composer/ai_composer_other_project_paths_helper.h"
#include "app/ai/composer/ai_composer_slash_catalog.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/project_workspace_files.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

using C = AiComposerSlashCategory;

AiComposerSlashProject catalogProject(const QString &id, const QString &name)
{
    return AiComposerSlashProject{id, name, QString(), QStringLiteral("flutter_app")};
}

// Keeps the list's order and any duplicates, so the comparisons cover both.
QStringList catalogIds(const QList<AiComposerSlashItem> &items)
{
    QStringList ids;
    for (const AiComposerSlashItem &item : items)
        ids.append(item.id);
    return ids;
}

// The common starting point: an open project with one plain file and one page. Tests change single
// fields of the returned copy.
AiComposerSlashCatalogInput slashInput(const QString &query = QString())
{
    AiComposerSlashCatalogInput in;
    in.projectId = QStringLiteral("open");
    in.projectName = QStringLiteral("Demo");
    in.projectPaths = {QStringLiteral("lib/main.dart"), QStringLiteral("lib/view/home_view.dart")};
    in.trigger = QStringLiteral("/");
    in.query = query;
    return in;
}

class AiComposerSlashCatalogTest : public ::testing::Test {
protected:

    // This storage is never initialised, so the fixture's tests run without recent picks. The
    // order of the members matters, as each is built from the one above it.
    GetStorageHelper m_unbound;
    AiComposerContextHistory m_noHistory{m_unbound};
    AiComposerSlashCatalog m_catalog{m_noHistory};
};

} // namespace

TEST_F(AiComposerSlashCatalogTest, SlashListsScopesPagesFilesFoldersThenCommands)
{
    // The page is listed once, under "page:" and not again under "file:". The two folders come
    // from the paths themselves: "lib/view/home_view.dart" yields both "lib/" and "lib/view/".
    const QList<AiComposerSlashItem> items = m_catalog.build(slashInput());
    EXPECT_EQ(catalogIds(items), (QStringList{"project:all", "project:active", "project:tabs", "page:lib/view/home_view.dart",
                                         "file:lib/main.dart", "folder:lib/", "folder:lib/view/", "cmd:multitask",
                                         "cmd:polish", "cmd:analyze", "cmd:comment"}));
    EXPECT_EQ(items[1].description, QStringLiteral("No file selected"));
    EXPECT_EQ(items[2].description, QStringLiteral("No open tabs"));
    EXPECT_EQ(items[3].label, QStringLiteral("home_view.dart"));
    EXPECT_EQ(items[3].insertText, QStringLiteral("Use `lib/view/home_view.dart` as context when responding."));
    EXPECT_EQ(items[5].insertText, QStringLiteral("Use all files under `lib/` as context when responding."));
    EXPECT_EQ(items[7].insertText, QStringLiteral("1. \n2. \n3. "));
    EXPECT_EQ(items[9].label, QStringLiteral("analyze"));
    EXPECT_EQ(items[9].insertText, QStringLiteral("Run dart analyze and fix any reported issues."));
    EXPECT_EQ(items[9].icon(), QStringLiteral("rule_folder"));

    // The project type changes the label, description and inserted text of the command, while its
    // id stays "cmd:analyze".
    AiComposerSlashCatalogInput web = slashInput(QStringLiteral("check"));
    web.projectTypeId = QStringLiteral("web_basic");
    const QList<AiComposerSlashItem> webItems = m_catalog.build(web);
    ASSERT_EQ(catalogIds(webItems), QStringList{"cmd:analyze"});
    EXPECT_EQ(webItems[0].label, QStringLiteral("web check"));
    EXPECT_EQ(webItems[0].description, QStringLiteral("Run web check and fix issues"));
    EXPECT_EQ(webItems[0].insertText, QStringLiteral("Run web check and fix any reported issues."));
}

TEST_F(AiComposerSlashCatalogTest, ScopeItemsDescribeTabsAndTheActiveFile)
{
    AiComposerSlashCatalogInput in = slashInput(QStringLiteral("editor"));
    // Paths are trimmed, backslashes become slashes and the blank entry is dropped, so four
    // entries count as "3 open". The cleaned paths also serve as keywords.
    in.openTabPaths = {QStringLiteral("lib/main.dart"), QStringLiteral(" lib\\a.dart "), QStringLiteral("b.dart"),
                       QStringLiteral("  ")};
    in.activeFilePath = QStringLiteral("lib\\main.dart");
    const QList<AiComposerSlashItem> items = m_catalog.build(in);
    ASSERT_EQ(catalogIds(items), (QStringList{"project:active", "project:tabs"}));
    EXPECT_EQ(items[0].description, QStringLiteral("lib/main.dart"));
    EXPECT_EQ(items[1].description, QStringLiteral("3 open"));
    EXPECT_EQ(items[1].keywords, (QStringList{"lib/main.dart", "lib/a.dart", "b.dart"}));
}

TEST_F(AiComposerSlashCatalogTest, PinnedAndOtherProjects)
{
    // "p2" is both pinned and among the other projects, so it appears twice under different ids.
    // "Blog" does not contain "shop" and is left out.
    AiComposerSlashCatalogInput in = slashInput(QStringLiteral("shop"));
    in.projects = {catalogProject("open", "Demo shop"), catalogProject("p2", "Shop B"), catalogProject("p1", "Alpha shop"),
                   catalogProject("p3", "Blog")};
    in.pinnedProjectIds = {QStringLiteral("open"), QStringLiteral("p2")};
    in.otherProjectPaths = {{QStringLiteral("p2"), {QStringLiteral("lib/cart.dart"), QStringLiteral("index.html")}}};
    const QList<AiComposerSlashItem> items = m_catalog.build(in);
    // The pinned open project is not listed; the pinned one is expanded,
    // its page first; other projects sorted by name.
    EXPECT_EQ(catalogIds(items), (QStringList{"pinned:p2", "other:p1:all", "other:p2:all", "other:p2:page:index.html",
                                         "other:p2:file:lib/cart.dart"}));
    // "p1" has no known paths, so its text tells the user how to expand it. "p2" has some and
    // offers them to pick from.
    EXPECT_EQ(items[1].description,
              QStringLiteral("Expand or type ProjectName:file — syncs from cloud in background"));
    EXPECT_EQ(items[2].description, QStringLiteral("All files · expand to pick one"));
    EXPECT_EQ(items[4].insertText,
              QStringLiteral("Use `lib/cart.dart` from project \"Shop B\" as context when responding."));

    // "Name/" scopes the other projects to those whose name holds the name;
    // their items match by the part after the slash.
    AiComposerSlashCatalogInput scoped = in;
    // "shop b" selects the project regardless of case, then "cart" is matched against its items.
    // "index.html" and the "all" item do not match and drop out.
    scoped.query = QStringLiteral("shop b/cart");
    EXPECT_EQ(catalogIds(m_catalog.build(scoped)), QStringList{"other:p2:file:lib/cart.dart"});
    // With nothing after the slash, the project's own "all" item is kept.
    scoped.query = QStringLiteral("blog/");
    scoped.pinnedProjectIds.clear();
    EXPECT_EQ(catalogIds(m_catalog.build(scoped)), QStringList{"other:p3:all"});
}

TEST_F(AiComposerSlashCatalogTest, AtListsAliasesAndExpandsMatchingProjects)
{
    AiComposerSlashCatalogInput in = slashInput(QStringLiteral("main"));
    in.trigger = QStringLiteral("@");
    // The paths are deliberately out of alphabetical order: files of the open project keep the
    // order they were given in.
    in.projectPaths = {QStringLiteral("lib/z_main.dart"), QStringLiteral("lib/a_main.dart"), QStringLiteral("b.dart")};
    // Only "Mainline" contains "main", so it alone is expanded. "Other" also has a
    // "lib/main.dart", but its name does not match and the file is not offered.
    in.projects = {catalogProject("open", "Demo"), catalogProject("p2", "Mainline"), catalogProject("p3", "Other")};
    in.otherProjectPaths = {{QStringLiteral("p2"), {QStringLiteral("lib/main.dart"), QStringLiteral("lib/x.dart")}},
                            {QStringLiteral("p3"), {QStringLiteral("lib/main.dart")}}};
    const QList<AiComposerSlashItem> items = m_catalog.build(in);
    EXPECT_EQ(catalogIds(items), (QStringList{"at:current:lib/z_main.dart", "at:current:lib/a_main.dart", "other:p2:all",
                                         "at:p2:lib/main.dart"}));
    // The label shows just the file name, while the inserted text carries the full path. For
    // another project the inserted text also starts with that project's name.
    EXPECT_EQ(items[0].label, QStringLiteral("@z_main.dart"));
    EXPECT_EQ(items[0].insertText, QStringLiteral("@lib/z_main.dart"));
    EXPECT_EQ(items[3].insertText, QStringLiteral("@Mainline:lib/main.dart"));

    // A project part takes the open project only when the names hold one
    // another; the items of a scoped query match by its path part.
    in.query = QStringLiteral("other:");
    EXPECT_EQ(catalogIds(m_catalog.build(in)), (QStringList{"other:p3:all", "at:p3:lib/main.dart"}));
    // "demo" matches the open project's name and "z_" then keeps one of its three files.
    in.query = QStringLiteral("demo:z_");
    EXPECT_EQ(catalogIds(m_catalog.build(in)), (QStringList{"at:current:lib/z_main.dart"}));
}

TEST_F(AiComposerSlashCatalogTest, LimitsByTriggerAndQuery)
{
    AiComposerSlashCatalogInput in = slashInput();
    in.trigger = QStringLiteral("@");
    in.projectPaths.clear();
    for (int i = 0; i < 60; ++i)
        in.projectPaths.append(QStringLiteral("lib/f%1.dart").arg(i));
    // An empty query stops at 48 of the 60 files.
    EXPECT_EQ(m_catalog.build(in).size(), 48);
    in.query = QStringLiteral("lib");
    // With a query the limit is higher, so all 60 fit; the 100 files that follow are cut to 72.
    EXPECT_EQ(m_catalog.build(in).size(), 60);
    for (int i = 60; i < 100; ++i)
        in.projectPaths.append(QStringLiteral("lib/f%1.dart").arg(i));
    EXPECT_EQ(m_catalog.build(in).size(), 72);
    // With ":" the limit is 96; the scoped query only keeps items whose text holds it.
    in.projectName = QStringLiteral("lib");
    // The open project is named "lib" so that the part before the colon selects it. The paths
    // contain "lib:" too, and 100 matches are cut to 96.
    in.query = QStringLiteral("lib:");
    in.projectPaths.clear();
    for (int i = 0; i < 100; ++i)
        in.projectPaths.append(QStringLiteral("lib:/f%1.dart").arg(i));
    EXPECT_EQ(m_catalog.build(in).size(), 96);
}

TEST(AiComposerSlashCatalogHistoryTest, ARecentPickBecomesTheFileItemAtThePicksPlace)
{
    // Declared first, so the folder is removed only after the storage that uses its path is gone.
    QTemporaryDir dir;
    GetStorageHelper storage;
    // The storage has to be opened before the history records a pick into it.
    runTask(storage.initAt(dir.path()));
    AiComposerContextHistory history(storage);
    AiComposerSlashCatalog catalog(history);
    // This pick has the id of an "@" item, but the list is built for "/". It is matched by path
    // and so comes back as "file:lib/main.dart".
    AiComposerSlashItem picked;
    picked.id = QStringLiteral("at:current:lib/main.dart");
    picked.category = C::files;
    picked.label = QStringLiteral("@main.dart");
    picked.insertText = QStringLiteral("@lib/main.dart");
    picked.path = QStringLiteral("lib/main.dart");
    history.recordPick(picked, std::nullopt);
    AiComposerSlashItem scope;
    scope.id = QStringLiteral("project:all");
    scope.category = C::project;
    scope.label = QStringLiteral("This project (all)");
    scope.insertText = QStringLiteral("Use the full project as context when responding.");
    history.recordPick(scope, std::nullopt);

    // The scope was picked last and comes first, so recent picks run from newest to oldest.
    const QStringList ids = catalogIds(catalog.build(slashInput()));
    // The scope pick has no path: its recent item stays beside the scope item.
    EXPECT_EQ(ids.mid(0, 4), (QStringList{"recent:project:all", "file:lib/main.dart", "project:all", "project:active"}));
    // The file has moved to the front; it must not appear a second time at its usual place.
    EXPECT_EQ(ids.count(QStringLiteral("file:lib/main.dart")), 1);
    runTask(storage.flush());
}

TEST(AiComposerOtherProjectPathsHelperTest, OnlyTheMirroredCloudProjectHasPaths)
{
    using H = AiComposerOtherProjectPathsHelper;
    const QList<AiComposerSlashProject> projects{catalogProject("open", "Demo"), catalogProject("p2", "Shop"), catalogProject("p3", "Blog")};
    // With an empty second argument no roots are returned, although there are other projects.
    EXPECT_TRUE(runTask(H::resolveRoots(QStringLiteral("open"), QString(), projects)).isEmpty());
    const QMap<QString, QString> roots = runTask(H::resolveRoots(QStringLiteral("open"), QStringLiteral("u1"), projects));
    // The open project is left out, as its files are already at hand; each of the others gets a
    // root made from its id.
    EXPECT_EQ(roots, (QMap<QString, QString>{{"p2", "cloud://p2"}, {"p3", "cloud://p3"}}));

    // 250 paths are more than the 200 that are kept, so the cut can be seen below.
    QStringList cached;
    for (int i = 0; i < 250; ++i)
        cached.append(QStringLiteral("lib/f%1.dart").arg(i));
    // The cloud workspace mirrors p2.
    struct MirroredCloud : ProjectWorkspaceFiles {
        QStringList paths;
        QStringList cloudFilePaths() override { return paths; }
        // Names the one project whose files the fake provides.
        std::optional<QString> cloudProjectId() override { return QStringLiteral("p2"); }
    };
    auto mirrored = std::make_shared<MirroredCloud>();
    mirrored->paths = cached;
    test::ScopedPort<ProjectFiles, MirroredCloud> files(mirrored);
    // Each root tests a different case. The first has spaces, a backslash and a single separator
    // but still counts as the cloud root of "p2". The second is a cloud root of a project that is
    // not mirrored, and the third is a local folder.
    const QMap<QString, QStringList> listed =
        runTask(H::listPathsForRoots({{"p2", " cloud:\\p2 "}, {"p3", "cloud://p3"}, {"p4", "/home/me/p4"}}));
    EXPECT_EQ(listed.value("p2"), cached.mid(0, 200));
    EXPECT_TRUE(listed.value("p3").isEmpty());
    EXPECT_TRUE(listed.value("p4").isEmpty());
    // The id is the mirrored one, but the root is a local folder. The root must fit as well, so
    // nothing is listed.
    EXPECT_EQ(runTask(H::listPathsForRoots({{"p2", "/home/me/p2"}})).value("p2"), QStringList());
}
