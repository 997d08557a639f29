#include "app/ai/controller/ai_assistant_chat.h"
#include "app/core/after_frame.h"
#include "app/design/controller_design_preview.h"
#include "app/ide/controller_debug.h"
#include "app/ide/design/design_canvas_widget.h"
#include "app/ide/design/design_workbench_widget.h"
#include "app/ide/session/controller_ide_session.h"

#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The workbench beside the assistant of project P, whose chat list is
// empty.
class DesignWorkbenchConversationTest : public test::AssistantFixture {
protected:
    ~DesignWorkbenchConversationTest() override { bench.reset(); }

    DesignWorkbenchWidget &makeWorkbench(bool active)
    {
        DesignCanvasWidget::Parts parts;
        parts.debug = &debug;
        parts.preview = &preview;
        parts.session = &session;
        bench = std::make_unique<DesignWorkbenchWidget>(false, new DesignCanvasWidget(std::move(parts)), new QWidget,
                                                        nullptr, preview, &session);
        bench->setActive(active);
        bench->keepConversationOpen(assistant());
        return *bench;
    }
    void loadChats()
    {
        assistant().loadForProject();
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            test::StoreFixture::deliver();
            pumpFrames();
        }
    }
    QStringList openTabIds()
    {
        QStringList ids;
        for (const ChatSessionModel &chat : assistant().chat().openChatTabs())
            ids.append(chat.uid);
        return ids;
    }

    ControllerDebug debug{std::make_shared<ControllerDebugSources>()};
    ControllerDesignPreview preview;
    ControllerIdeSession session;
    std::unique_ptr<DesignWorkbenchWidget> bench;
};

TEST_F(DesignWorkbenchConversationTest, TheFirstFrameAndClosingTheLastTabEachMakeOneChat)
{
    loadChats();
    ASSERT_TRUE(openTabIds().isEmpty());
    makeWorkbench(true);
    settle();
    const QStringList first = openTabIds();
    ASSERT_EQ(first.size(), 1) << "the first frame opens one chat";

    // A second tab closed leaves one: nothing is made.
    const std::optional<QString> second = test::runTask(assistant().createChat());
    ASSERT_TRUE(second);
    settle();
    assistant().closeChatTab(*second);
    settle();
    EXPECT_EQ(openTabIds(), first);

    // The last one closed: one new chat, at once.
    assistant().closeChatTab(first.front());
    settle();
    const QStringList after = openTabIds();
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(after.front(), first.front());
}

TEST_F(DesignWorkbenchConversationTest, NoChatWhileTheChatsLoadOrTheDevSurfaceIsShown)
{
    // Another project is bound and its list has not arrived yet when the
    // first frame comes.
    loadChats();
    world.openProjectId = QStringLiteral("Q");
    assistant().loadForProject();
    ASSERT_TRUE(assistant().chat().isChatsLoading());
    DesignWorkbenchWidget &workbench = makeWorkbench(true);
    AfterFrame::pump();
    EXPECT_TRUE(openTabIds().isEmpty());
    settle();

    // Behind the Dev surface the last tab closes into the empty state.
    const std::optional<QString> chat = test::runTask(assistant().createChat());
    ASSERT_TRUE(chat);
    settle();
    workbench.setActive(false);
    assistant().closeChatTab(*chat);
    settle();
    EXPECT_TRUE(openTabIds().isEmpty());
}

} // namespace
} // namespace orvane
