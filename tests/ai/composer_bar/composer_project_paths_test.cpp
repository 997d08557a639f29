#include "app/ai/composer/ai_composer_mention_text_editing_controller.h"
#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/composer_bar/ai_composer_slash_menu_widget.h"
#include "app/ai/composer_bar/ai_prompt_queue_widget.h"
#include "app/ai/controller/controller_ai_assistant.h"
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
        ProjectDiskReadCache::reset();
        ProjectDiskReadCache::Listers listers;
        listers.cloud = [this](QString projectId) {
            listedProjects << projectId;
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
        for (const auto &promise : pending) {
            if (!promise->future().isFinished()) {
                promise->addResult(QStringList());
                promise->finish();
            }
        }
        ProjectDiskReadCache::setListers(previous);
        ProjectDiskReadCache::reset();
    }

    void answer(int index, const QStringList &paths)
    {
        pending.at(index)->addResult(paths);
        pending.at(index)->finish();
    }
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
    void clearPrompt()
    {
        QTest::keyClick(bar->textField()->editor(), Qt::Key_Backspace);
        pumpFrames(2);
    }

    ControllerAiAssistant &controller = makeController();
    ProjectDiskReadCache::Listers previous;
    QStringList listedProjects;
    std::vector<std::shared_ptr<QPromise<QStringList>>> pending;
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
    EXPECT_EQ(listedProjects, QStringList{kProjectId});
    EXPECT_TRUE(menu()->isLoadingProjectPaths());
    EXPECT_FALSE(listsFile(QStringLiteral("main.dart")));

    answer(0, {QStringLiteral("lib/main.dart"), QStringLiteral("README.md")});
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
    ASSERT_TRUE(pumpUntil([&] {
        pumpFrames(1);
        return !menu()->isLoadingProjectPaths();
    }, 3000));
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

TEST_F(ComposerProjectPathsTest, ACommandMenuListsNothing)
{
    QTest::keyClicks(bar->textField()->editor(), QStringLiteral("/"));
    pumpFrames(2);
    EXPECT_TRUE(listedProjects.isEmpty());
}
