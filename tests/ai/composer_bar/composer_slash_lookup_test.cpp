/*
 * Drives the slash menu with lookups that stay open until a test answers them, so loading states
 * and late answers can be checked step by step. The menu calls a fake lookup, which queues a
 * record of the call and returns a task; the test reads the recorded argument, answers through the
 * stored promise and lets the event loop settle. The menu then asks for its rows through a
 * callback that reads the menu's own projects, expansion and paths. Tests address calls by index,
 * so the order in which lookups start matters.
 */
#include "app/ai/composer_bar/ai_composer_slash_menu_lookups.h"
#include "app/ai/composer_bar/ai_composer_slash_menu_widget.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QApplication>
#include <QFuture>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

using SlashProjects = QList<AiComposerSlashProject>;
using SlashPaths = QMap<QString, QStringList>;

// The future is taken by value so that the coroutine frame keeps its own handle; a reference to
// the caller's temporary would dangle once the coroutine suspends.
template <typename T>
QCoro::Task<T> slashLookupAwait(QFuture<T> future)
{
    T value = co_await future;
    co_return value;
}

// One recorded lookup: what was asked, and the promise that ends it. The promise is shared because
// a QPromise can't be copied and must outlive the function that made it.
template <typename T>
struct SlashLookupCall {
    QString kind;
    QString argument;
    std::shared_ptr<QPromise<T>> promise;

    void answer(const T &value) const
    {
        // The result goes in before finish(), since a finished future accepts no more results.
        promise->addResult(value);
        promise->finish();
    }
};

// Lookups that wait until the test answers them, in whatever order it likes.
struct FakeSlashLookups {
    // The lambdas from make() read user, open and pins through this at call time, so a test can
    // change them between two openings of the menu. The object must therefore stay where it is
    // once make() has run.
    QString user = QStringLiteral("u1");
    std::optional<QString> open = QStringLiteral("open");
    QStringList pins;
    std::deque<SlashLookupCall<SlashProjects>> projectCalls;
    std::deque<SlashLookupCall<SlashPaths>> pathCalls;

    // A lookup still waiting ends with nothing found, as the real ones end.
    ~FakeSlashLookups()
    {
        // Destroying an unfinished QPromise cancels its future, and a cancelled future holds no
        // result for slashLookupAwait to read.
        for (const SlashLookupCall<SlashProjects> &call : projectCalls) {
            if (!call.promise->future().isFinished())
                call.answer({});
        }
        for (const SlashLookupCall<SlashPaths> &call : pathCalls) {
            if (!call.promise->future().isFinished())
                call.answer({});
        }
    }

    // Starts the promise, files the call and returns a task that waits for answer(). The pointer
    // is copied into the record, not moved, because the future is still taken from it on the last
    // line.
    template <typename T>
    static QCoro::Task<T> pending(std::deque<SlashLookupCall<T>> &calls, QString kind, QString argument)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        calls.push_back({std::move(kind), std::move(argument), promise});
        return slashLookupAwait(promise->future());
    }

    AiComposerSlashMenuLookups make()
    {
        AiComposerSlashMenuLookups lookups;
        lookups.userId = [this] { return user; };
        lookups.openProjectId = [this] { return open; };
        lookups.pinnedProjectIds = [this] { return pins; };
        // removeAll returns how many entries it took out; zero means the project was not pinned,
        // so it is added. With pins {p4}, toggling p4 empties the list, and toggling again brings
        // it back.
        lookups.togglePinnedProject = [this](const QString &id) {
            if (!pins.removeAll(id))
                pins.append(id);
        };
        // Several ids become one argument, p1 and p2 giving "p1,p2", so a single comparison covers
        // content and order.
        lookups.fetchProjectsByIds = [this](QString, QStringList ids) {
            return pending(projectCalls, QStringLiteral("ids"), ids.join(QLatin1Char(',')));
        };
        lookups.searchByNamePrefix = [this](QString, QString prefix) {
            return pending(projectCalls, QStringLiteral("prefix"), prefix);
        };
        lookups.loadOtherProjectPaths = [this](std::optional<QString>, QString, SlashProjects others) {
            QStringList ids;
            for (const AiComposerSlashProject &project : others)
                ids << project.uid;
            return pending(pathCalls, QStringLiteral("paths"), ids.join(QLatin1Char(',')));
        };
        return lookups;
    }
};

AiComposerSlashProject slashLookupProject(const QString &uid, const QString &name)
{
    return {uid, name, QString(), QStringLiteral("flutter_app")};
}

AiComposerSlashItem slashLookupItem(const QString &id, const QString &label, const QString &projectId)
{
    AiComposerSlashItem item;
    item.id = id;
    item.category = AiComposerSlashCategory::otherProjects;
    item.label = label;
    item.projectId = projectId;
    return item;
}

// The menu over fake lookups. Its items follow the catalogue's contract for
// other projects: a header row per mention project and, while it is
// expanded, one row per known path.
struct SlashLookupWindow {
    // Members are destroyed in reverse order: fake goes before window, so the menu, a child of
    // window, still exists while the fake's destructor answers the calls left open.
    QWidget window;
    FakeSlashLookups fake;
    AiComposerSlashMenuWidget *menu = nullptr;
    QList<QStringList> reported;

    SlashLookupWindow()
    {
        AiComposerSlashMenuWidget::Callbacks callbacks;
        callbacks.onItemsChanged = [this](const QList<AiComposerSlashItem> &items) {
            QStringList ids;
            for (const AiComposerSlashItem &item : items)
                ids << item.id;
            reported << ids;
        };
        // The trigger is ignored, so the builder itself filters nothing by query. It dereferences
        // menu, which is null until the constructor below has returned.
        callbacks.buildItems = [this](const AiComposerSlashTrigger &) { return itemsFromState(); };
        menu = new AiComposerSlashMenuWidget(std::move(callbacks), &window);
        menu->setLookups(fake.make());
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(menu);
        window.resize(480, 420);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // Maps the menu's state to rows. Project p1, expanded, with the path lib/main.dart gives
    // "other:p1:all" and "at:p1:lib/main.dart"; collapsed, it gives the first alone.
    QList<AiComposerSlashItem> itemsFromState() const
    {
        QList<AiComposerSlashItem> items;
        for (const AiComposerSlashProject &project : menu->mentionProjects()) {
            items << slashLookupItem(QStringLiteral("other:") + project.uid + QStringLiteral(":all"), project.name,
                                     project.uid);
            if (!menu->expandedOtherProjectIds().contains(project.uid))
                continue;
            // value() returns an empty list for a project whose paths have not arrived, so it
            // shows its header row with nothing under it.
            for (const QString &path : menu->otherProjectPaths().value(project.uid))
                items << slashLookupItem(QStringLiteral("at:") + project.uid + QLatin1Char(':') + path, path,
                                         project.uid);
        }
        return items;
    }

    void open(const QString &trigger, const QString &query)
    {
        // The token starts at offset 0 and its end counts the trigger character: "@sh" has a query
        // of 2 characters and ends at 3.
        const AiComposerSlashTrigger at{trigger, 0, int(query.size()) + 1, query};
        // itemsFromState() runs before setInputs(), so the list handed over reflects the state
        // left by the previous query; newer rows come through buildItems.
        menu->setInputs(at, 0, itemsFromState());
        menu->show();
        settle();
    }
    static void settle()
    {
        // Events and frames alternate because one answer can set off a chain: the task resumes, a
        // path lookup starts and the rows are rebuilt. A single round could stop halfway.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            AssistantFixture::pumpFrames(1);
        }
    }
    QStringList rowIds() const
    {
        QStringList ids;
        for (const AiComposerSlashItem &item : menu->rows())
            ids << item.id;
        return ids;
    }
    QList<QWidget *> rowWidgets() const
    {
        return menu->findChildren<QWidget *>(QStringLiteral("AiComposerSlashRow"));
    }
    void click(QWidget *target)
    {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        settle();
    }
};

} // namespace

TEST(ComposerSlashLookupTest, AMentionLoadsProjectsThenTheirPathsAndSaysSoMeanwhile)
{
    SlashLookupWindow w;
    w.fake.pins = {QStringLiteral("p1")};
    w.open(QStringLiteral("@"), QString());
    // Only the pins: a blank query searches no names.
    ASSERT_EQ(w.fake.projectCalls.size(), 1u);
    EXPECT_EQ(w.fake.projectCalls[0].kind, QStringLiteral("ids"));
    EXPECT_EQ(w.fake.projectCalls[0].argument, QStringLiteral("p1"));
    EXPECT_TRUE(w.menu->isLoadingMentionProjects());
    EXPECT_EQ(w.menu->emptyText(), QStringLiteral("Loading projects…"));

    // The open project never counts as another project.
    w.fake.projectCalls[0].answer({slashLookupProject("p1", "Pinned shop"), slashLookupProject("open", "Open one")});
    w.settle();
    EXPECT_FALSE(w.menu->isLoadingMentionProjects());
    ASSERT_EQ(w.menu->mentionProjects().size(), 1);
    EXPECT_EQ(w.menu->mentionProjects()[0].uid, QStringLiteral("p1"));
    ASSERT_EQ(w.fake.pathCalls.size(), 1u);
    // Two projects were answered but only p1 is asked about, so the open one is dropped before the
    // path lookup starts.
    EXPECT_EQ(w.fake.pathCalls[0].argument, QStringLiteral("p1"));
    // The trailing ellipsis marks paths still loading; it is gone once pathCalls[0] is answered.
    EXPECT_EQ(w.menu->sectionHeaderTexts(), QStringList{QStringLiteral("Other projects  …")});
    // A pinned project is expanded from the first frame.
    EXPECT_EQ(w.menu->expandedOtherProjectIds(), QStringList{QStringLiteral("p1")});

    w.fake.pathCalls[0].answer({{QStringLiteral("p1"), {QStringLiteral("lib/main.dart")}}});
    w.settle();
    EXPECT_EQ(w.menu->sectionHeaderTexts(), QStringList{QStringLiteral("Other projects")});
    EXPECT_EQ(w.rowIds(), (QStringList{"other:p1:all", "at:p1:lib/main.dart"}));
    ASSERT_FALSE(w.reported.isEmpty());
    EXPECT_EQ(w.reported.last(), w.rowIds());
    const QList<QWidget *> rows = w.rowWidgets();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0]->property("indented").toBool());
    EXPECT_TRUE(rows[1]->property("indented").toBool());

    // A name that matches nothing: loading while asked, then no matches.
    w.fake.pins.clear();
    // With no pins left, the next query adds the prefix search alone. Closing also drops the old
    // projects, so no rows stand in the way of the loading text.
    w.menu->dismiss();
    w.open(QStringLiteral("@"), QStringLiteral("zz"));
    ASSERT_EQ(w.fake.projectCalls.size(), 2u);
    EXPECT_EQ(w.fake.projectCalls[1].kind, QStringLiteral("prefix"));
    EXPECT_EQ(w.fake.projectCalls[1].argument, QStringLiteral("zz"));
    EXPECT_EQ(w.menu->emptyText(), QStringLiteral("Loading projects…"));
    w.fake.projectCalls[1].answer({});
    w.settle();
    // No projects came back, so there is nothing to ask paths for and the count stays at 1.
    EXPECT_EQ(w.fake.pathCalls.size(), 1u);
    EXPECT_EQ(w.menu->emptyText(), QStringLiteral("No matches"));
}

TEST(ComposerSlashLookupTest, AnswersForAnOlderQueryOrAfterCloseChangeNothing)
{
    SlashLookupWindow w;
    w.open(QStringLiteral("@"), QStringLiteral("s"));
    w.open(QStringLiteral("@"), QStringLiteral("sh"));
    ASSERT_EQ(w.fake.projectCalls.size(), 2u);
    EXPECT_EQ(w.fake.projectCalls[1].argument, QStringLiteral("sh"));
    w.fake.projectCalls[1].answer({slashLookupProject("p2", "Shop")});
    w.settle();
    // The older query is answered last; p9 would replace p2 if the menu took whatever arrived most
    // recently.
    w.fake.projectCalls[0].answer({slashLookupProject("p9", "Sand")});
    w.settle();
    ASSERT_EQ(w.menu->mentionProjects().size(), 1);
    EXPECT_EQ(w.menu->mentionProjects()[0].uid, QStringLiteral("p2"));
    // Only the newer answer went on to ask for paths.
    ASSERT_EQ(w.fake.pathCalls.size(), 1u);
    EXPECT_EQ(w.fake.pathCalls[0].argument, QStringLiteral("p2"));

    // Closed while the paths and a new search were on their way.
    w.open(QStringLiteral("@"), QStringLiteral("sho"));
    // Counted before dismiss(), so a report made by closing would fail the last check just as one
    // made by a late answer would.
    const qsizetype reports = w.reported.size();
    w.menu->dismiss();
    w.fake.pathCalls[0].answer({{QStringLiteral("p2"), {QStringLiteral("a.dart")}}});
    w.fake.projectCalls[2].answer({slashLookupProject("p3", "Shore")});
    w.settle();
    EXPECT_TRUE(w.menu->mentionProjects().isEmpty());
    EXPECT_TRUE(w.menu->otherProjectPaths().isEmpty());
    EXPECT_FALSE(w.menu->isLoadingMentionProjects());
    EXPECT_EQ(w.reported.size(), reports);
}

TEST(ComposerSlashLookupTest, ASlashTokenListsNoProjectsAndAColonQueryExpandsItsProjects)
{
    SlashLookupWindow w;
    w.fake.pins = {QStringLiteral("p1")};
    w.open(QStringLiteral("/"), QString());
    // Even the pinned p1 is not fetched: a "/" token starts no project lookup.
    EXPECT_TRUE(w.fake.projectCalls.empty());
    EXPECT_TRUE(w.menu->mentionProjects().isEmpty());

    w.menu->dismiss();
    w.fake.pins.clear();
    w.open(QStringLiteral("@"), QStringLiteral("shop:"));
    ASSERT_EQ(w.fake.projectCalls.size(), 1u);
    EXPECT_EQ(w.fake.projectCalls[0].argument, QStringLiteral("shop"));
    // Expansion goes by the name containing the query, whatever the case: "Shop front" and
    // "Workshop" both hold "shop", "Blog" does not.
    w.fake.projectCalls[0].answer({slashLookupProject("p2", "Shop front"), slashLookupProject("p3", "Workshop"),
                                   slashLookupProject("p4", "Blog")});
    w.settle();
    EXPECT_EQ(w.menu->expandedOtherProjectIds(), (QStringList{"p2", "p3"}));
    EXPECT_EQ(w.menu->sectionTitles(), QStringList{QStringLiteral("Other projects")});

    // Typing "/" in its place drops the projects and what was loading.
    w.open(QStringLiteral("/"), QString());
    // open() built its list before setInputs() ran, so it still handed over the old project rows.
    // The title checks below therefore show that the menu does not keep them.
    EXPECT_TRUE(w.menu->mentionProjects().isEmpty());
    // The path lookup for these projects was never answered, yet it no longer counts as loading.
    EXPECT_FALSE(w.menu->isLoadingOtherProjectPaths());
    EXPECT_FALSE(w.menu->sectionTitles().contains(QStringLiteral("Other projects")));
    EXPECT_FALSE(w.menu->sectionTitles().contains(QStringLiteral("Pinned projects")));
}

TEST(ComposerSlashLookupTest, PinAndExpandTogglesActAtOnce)
{
    SlashLookupWindow w;
    w.open(QStringLiteral("@"), QStringLiteral("b"));
    w.fake.projectCalls[0].answer({slashLookupProject("p4", "Blog")});
    w.settle();
    w.fake.pathCalls[0].answer({{QStringLiteral("p4"), {QStringLiteral("index.html")}}});
    w.settle();
    // "b" is in "Blog": expanded once the answer named it.
    QWidget *pin = w.menu->findChild<QWidget *>(QStringLiteral("slash-row-pin"));
    ASSERT_NE(pin, nullptr);
    EXPECT_FALSE(pin->property("pinned").toBool());
    EXPECT_EQ(pin->toolTip(), orvanePlainToolTip(QStringLiteral("Pin project")));
    w.click(pin);
    EXPECT_EQ(w.fake.pins, QStringList{QStringLiteral("p4")});
    // Looked up again, since a pointer from before the click may belong to a row that has been
    // rebuilt.
    pin = w.menu->findChild<QWidget *>(QStringLiteral("slash-row-pin"));
    ASSERT_NE(pin, nullptr);
    EXPECT_TRUE(pin->property("pinned").toBool());
    EXPECT_EQ(pin->toolTip(), orvanePlainToolTip(QStringLiteral("Unpin project")));

    // Collapsing removes the file rows at once and loads nothing; expanding
    // again reloads the paths.
    ASSERT_TRUE(w.menu->expandedOtherProjectIds().contains(QStringLiteral("p4")));
    EXPECT_EQ(w.rowIds(), (QStringList{"other:p4:all", "at:p4:index.html"}));
    w.click(w.menu->findChild<QWidget *>(QStringLiteral("slash-row-expand")));
    EXPECT_EQ(w.rowIds(), QStringList{QStringLiteral("other:p4:all")});
    EXPECT_EQ(w.fake.pathCalls.size(), 1u);
    w.click(w.menu->findChild<QWidget *>(QStringLiteral("slash-row-expand")));
    EXPECT_EQ(w.fake.pathCalls.size(), 2u);
    // This second path lookup is left open; the destructor of FakeSlashLookups ends it.
    EXPECT_TRUE(w.menu->isLoadingOtherProjectPaths());
}
