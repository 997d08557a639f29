/*
 * Drives the composer bar with real key events and checks when the "@" menu asks
 * ProjectDiskReadCache for a project's files and what it then shows. The fixture swaps the cache's
 * cloud lister for one that records the project id and parks a promise, so a test decides when
 * each listing completes. Typing "@" triggers the request, answer() finishes the matching promise,
 * and frames are pumped until the menu's rows catch up. The cache and its listers are shared
 * beyond one fixture, so they are reset at set-up and put back at tear-down.
 */
#include "app/ai/composer/ai_composer_mention_text_editing_controller.h"
#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/composer_bar/ai_composer_slash_menu_widget.h"
#include "app/ai/composer_bar/ai_prompt_queue_widget.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_text_field.h"
#include "app/project/project_disk_read_cache.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QFuture>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

// Taking the future by value keeps it in the coroutine frame, so it outlives the lister call that
// passed a temporary. The task stays suspended until the promise behind it is finished.
QCoro::Task<QStringList> projectPathsAwait(QFuture<QStringList> future)
{
    QStringList value = co_await future;
    co_return value;
}

// A cloud project open in the IDE whose listing waits until the test answers
// it; every listing asked for is counted.
class ComposerProjectPathsTest : public AssistantFixture {
public:
    ComposerProjectPathsTest()
    {
        // Drops lists cached earlier; a leftover entry for the same project could satisfy the menu
        // without a request and upset the counts.
        ProjectDiskReadCache::reset();
        ProjectDiskReadCache::Listers listers;
        listers.cloud = [this](QString projectId) {
            listedProjects << projectId;
            // QPromise is move-only, so a shared pointer lets the lister and the pending vector
            // refer to the same one. Each call appends once to listedProjects and once to pending,
            // so index 0 in both is the first request.
            auto promise = std::make_shared<QPromise<QStringList>>();
            promise->start();
            pending.push_back(promise);
            return projectPathsAwait(promise->future());
        };
        previous = ProjectDiskReadCache::setListers(listers);
        world.openProjectId = kProjectId;
        world.ide.root = QStringLiteral("cloud://") + kProjectId;

        auto *queue = new AiPromptQueueWidget(controller);
        AiComposerBarCallbacks callbacks;
        callbacks.textChanged = [this](const QString &value) { controller.setPromptText(value, false); };
        bar = new AiAssistantComposerBarWidget(&text, queue, std::move(callbacks), &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        window.resize(560, 520);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
        bar->textField()->editor()->setFocus();
    }
    ~ComposerProjectPathsTest() override
    {
        // A QPromise destroyed unfinished cancels its future, leaving projectPathsAwait to read a
        // result nobody added. An empty list completes the requests a test left open, such as the
        // second one in AnEmptyListingIsNotAskedForAgain.
        for (const auto &promise : pending) {
            if (!promise->future().isFinished()) {
                promise->addResult(QStringList());
                promise->finish();
            }
        }
        // The installed lister captures this, so it has to be replaced before the fixture's
        // members go away.
        ProjectDiskReadCache::setListers(previous);
        ProjectDiskReadCache::reset();
    }

    // The index counts requests from zero in the order they were made; at() throws if that request
    // never happened. The result must be added before finish(), since a finished promise accepts
    // no more.
    void answer(int index, const QStringList &paths)
    {
        pending.at(index)->addResult(paths);
        pending.at(index)->finish();
    }
    // Null until the bar has a menu child, which is why the first test asserts on it before
    // reading rows.
    AiComposerSlashMenuWidget *menu() const { return bar->findChild<AiComposerSlashMenuWidget *>(); }
    QStringList rowLabels() const
    {
        QStringList labels;
        for (const AiComposerSlashItem &item : menu()->rows())
            labels << item.label;
        return labels;
    }
    bool listsFile(const QString &name) const
    {
        return std::any_of(menu()->rows().begin(), menu()->rows().end(),
                           [&](const AiComposerSlashItem &item) { return item.label.contains(name); });
    }
    void typeAt() { QTest::keyClicks(bar->textField()->editor(), QStringLiteral("@")); }
    // Runs the frame callbacks until none is left. Callbacks that keep
    // queueing more within one frame would never let the pump return: after
    // `bound` rounds the menu is dismissed to break such a loop, and the
    // result says so.
    bool settleFramesWithin(int bound)
    {
        // The counters are shared because afterFrame receives copies of the callback, and all
        // copies must count the same rounds.
        auto rounds = std::make_shared<int>(0);
        auto cut = std::make_shared<bool>(false);
        auto watch = std::make_shared<std::function<void()>>();
        QPointer<AiAssistantComposerBarWidget> guarded(bar);
        *watch = [rounds, cut, guarded, weak = std::weak_ptr<std::function<void()>>(watch), bound] {
            if (AfterFrame::pendingCount() == 0)
                return;
            // With a bound of 200, the first 200 rounds that find work pending requeue the
            // watcher, and the 201st cuts the loop and stops requeueing.
            if (++*rounds > bound) {
                *cut = true;
                if (guarded)
                    guarded->dismissSlashMenu();
                return;
            }
            if (const auto next = weak.lock())
                afterFrame(nullptr, *next);
        };
        afterFrame(nullptr, *watch);
        AfterFrame::pump();
        return !*cut;
    }
    // A single Backspace empties only a one-character prompt such as "@"; after "@lo" it would
    // leave text behind. The frames that follow let the menu close.
    void clearPrompt()
    {
        QTest::keyClick(bar->textField()->editor(), Qt::Key_Backspace);
        pumpFrames(2);
    }

    // Initialised before the constructor body runs, which hands it to the queue widget and the
    // text callback.
    ControllerAiAssistant &controller = makeController();
    ProjectDiskReadCache::Listers previous;
    QStringList listedProjects;
    std::vector<std::shared_ptr<QPromise<QStringList>>> pending;
    // Declared before window so that it is destroyed after it: window deletes the bar, its child,
    // and the bar holds a pointer to this controller.
    AiComposerMentionTextEditingController text;
    QWidget window;
    AiAssistantComposerBarWidget *bar = nullptr;
};

} // namespace

TEST_F(ComposerProjectPathsTest, TheAtMenuListsTheCloudProjectOnceAndShowsItsFilesWhenTheListingAnswers)
{
    typeAt();
    ASSERT_NE(menu(), nullptr);
    ASSERT_TRUE(menu()->isVisible());
    // No frame is pumped between the key and this check, so the request has to go out while the
    // key is handled. Comparing whole lists checks both the id and that there was just one
    // request.
    EXPECT_EQ(listedProjects, QStringList{kProjectId});
    EXPECT_TRUE(menu()->isLoadingProjectPaths());
    EXPECT_FALSE(listsFile(QStringLiteral("main.dart")));

    answer(0, {QStringLiteral("lib/main.dart"), QStringLiteral("README.md")});
    // The answer reaches the menu through the awaiting coroutine, so the test polls for the row
    // instead of expecting it straight after answer().
    ASSERT_TRUE(pumpUntil([&] {
        pumpFrames(1);
        return listsFile(QStringLiteral("main.dart"));
    }, 3000)) << rowLabels().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(menu()->isLoadingProjectPaths());
    // The rebuilt list asks for nothing more.
    pumpFrames(3);
    EXPECT_EQ(listedProjects.size(), 1);

    // A second appearance finds the files in the cache.
    clearPrompt();
    EXPECT_FALSE(menu()->isVisible());
    typeAt();
    pumpFrames(2);
    EXPECT_EQ(listedProjects.size(), 1);
    EXPECT_TRUE(listsFile(QStringLiteral("main.dart"))) << rowLabels().join(QLatin1Char('|')).toStdString();
}

TEST_F(ComposerProjectPathsTest, AnEmptyListingIsNotAskedForAgain)
{
    typeAt();
    ASSERT_EQ(listedProjects.size(), 1);
    answer(0, {});
    // With no files to wait for, the end of the loading state is the sign that the empty answer
    // arrived.
    ASSERT_TRUE(pumpUntil([&] {
        pumpFrames(1);
        return !menu()->isLoadingProjectPaths();
    }, 3000));
    // Extra frames give a menu that mistook "empty" for "not yet listed" the chance to ask again.
    pumpFrames(3);
    EXPECT_EQ(listedProjects.size(), 1);

    // Nor on the next appearance, while the project and its revision stay.
    clearPrompt();
    typeAt();
    pumpFrames(3);
    EXPECT_EQ(listedProjects.size(), 1);

    // A new disk revision may hold files: that one is listed.
    clearPrompt();
    world.ide.revision += 1;
    typeAt();
    pumpFrames(1);
    EXPECT_EQ(listedProjects.size(), 2);
}

TEST_F(ComposerProjectPathsTest, FilesAddedAfterTheLastListingAreOfferedOnTheNextAppearance)
{
    typeAt();
    answer(0, {QStringLiteral("lib/main.dart")});
    ASSERT_TRUE(pumpUntil([&] {
        pumpFrames(1);
        return listsFile(QStringLiteral("main.dart"));
    }, 3000));
    clearPrompt();

    // A new file, as a save or an agent's edit leaves the project: the cache
    // keeps the old list to fall back on, and still the menu asks again.
    ProjectDiskReadCache::invalidate(*world.ide.root);
    typeAt();
    ASSERT_EQ(listedProjects.size(), 2);
    // Request 1 is still unanswered here, so this row can only come from the list cached before
    // the invalidation.
    EXPECT_TRUE(listsFile(QStringLiteral("main.dart")));
    answer(1, {QStringLiteral("lib/main.dart"), QStringLiteral("lib/login_view.dart")});
    ASSERT_TRUE(pumpUntil([&] {
        pumpFrames(1);
        return listsFile(QStringLiteral("login_view.dart"));
    }, 3000)) << rowLabels().join(QLatin1Char('|')).toStdString();
    pumpFrames(3);
    EXPECT_EQ(listedProjects.size(), 2);
}

TEST_F(ComposerProjectPathsTest, ACommandMenuListsNothing)
{
    QTest::keyClicks(bar->textField()->editor(), QStringLiteral("/"));
    // Lets a request deferred to a later frame show up before the list is checked for being empty.
    pumpFrames(2);
    EXPECT_TRUE(listedProjects.isEmpty());
}

TEST_F(ComposerProjectPathsTest, NarrowingAMentionByTwoKeysInOneFrameSettlesOnTheMatchingFiles)
{
    const QStringList files = {
        QStringLiteral("README.md"),
        QStringLiteral("pubspec.yaml"),
        QStringLiteral("lib/main.dart"),
        QStringLiteral("lib/app.dart"),
        QStringLiteral("lib/view/home_view.dart"),
        QStringLiteral("lib/view/login_view.dart"),
        QStringLiteral("lib/view/settings_view.dart"),
        QStringLiteral("lib/controller/login_controller.dart"),
        QStringLiteral("lib/controller/cart_controller.dart"),
        QStringLiteral("lib/model/user.dart"),
        QStringLiteral("lib/model/order.dart"),
        QStringLiteral("lib/widgets/logo.dart"),
        QStringLiteral("lib/widgets/button.dart"),
        QStringLiteral("web/index.html"),
        QStringLiteral("test/widget_test.dart"),
    };
    typeAt();
    answer(0, files);
    ASSERT_TRUE(pumpUntil([&] {
        pumpFrames(1);
        return listsFile(QStringLiteral("main.dart"));
    }, 3000));

    // Typed faster than a frame: both keys land before the menu's report of
    // the first one goes out.
    QTest::keyClicks(bar->textField()->editor(), QStringLiteral("lo"));
    ASSERT_TRUE(settleFramesWithin(200)) << "the menu kept rebuilding itself";
    // Further rounds catch rebuilding that starts only after the first settle; each must also run
    // dry within its bound.
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(settleFramesWithin(200));

    EXPECT_EQ(AfterFrame::pendingCount(), 0);
    ASSERT_TRUE(bar->activeTrigger());
    EXPECT_EQ(bar->activeTrigger()->query, QStringLiteral("lo"));
    // Of the fifteen paths only these three contain "lo", and they appear in the order of files.
    // Labels carry "@" and the bare file name, so "lib/widgets/logo.dart" becomes "@logo.dart".
    const QStringList expected = {QStringLiteral("@login_view.dart"), QStringLiteral("@login_controller.dart"),
                                  QStringLiteral("@logo.dart")};
    EXPECT_EQ(rowLabels(), expected);
    // The bar keeps its own copy of the items, which must agree with the menu's rows in content
    // and order.
    QStringList cached;
    for (const AiComposerSlashItem &item : bar->cachedSlashItems())
        cached << item.label;
    EXPECT_EQ(cached, expected);
}
