/*
 * Checks how the reply of a plan turn becomes a plan that can be built, and how building sends it
 * on as a prompt. A plan body is either captured on the turn beforehand or cut from the reply, and
 * is kept by chat in the delivery part of the controller. The first message id bound afterwards
 * owns it, and a build asked for another message is refused. The tests therefore follow one order:
 * capture, store, bind, build. The last test covers the steps a turn leaves open and the
 * checkpoint kept on its chat.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kPlanChat = QStringLiteral("A");

// Chat A of project P on screen; its turn is busy, so a sent prompt waits in
// the chat's queue where the test reads it.
class PlanBuildTest : public AssistantFixture {
public:
    PlanBuildTest()
    {
        useAppStorage();
        world.openProjectId = kProjectId;
        assistant().chat()._projectId = kProjectId;
        assistant().chat()._chats = {projectChat(kPlanChat)};
        assistant().chat()._openChatTabIds = {kPlanChat};
        selectChat(assistant(), kPlanChat);
        // Without a busy turn a built prompt would not stay in the queue, and queuedTexts would
        // have nothing to show.
        turn()->setActiveTurn(true);
    }

    std::shared_ptr<TurnSession> turn() { return assistant().core().ensureTurnSession(kPlanChat); }
    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }

    // The runner's method needs a turn scope, which exists only inside the callback. The callback
    // has run by the time this returns, so capturing the reply by reference is enough.
    void storePlan(const QString &reply)
    {
        assistant().core()._runWithTurnSync(kPlanChat,
                                            [&](const TurnScope &scope) { runner()._storePlanBodyAfterTurn(scope, reply); });
    }

    // A chat without an entry gives nullopt, so the cases can tell "nothing stored" from a body
    // that was stored empty.
    std::optional<QString> storedPlan() const
    {
        const auto &bodies = const_cast<PlanBuildTest *>(this)->assistant().delivery()._planBodiesByChatId;
        if (!bodies.contains(kPlanChat))
            return std::nullopt;
        return bodies.value(kPlanChat);
    }
};

} // namespace

TEST_F(PlanBuildTest, APlanModeReplyStoresItsPlanSectionOnlyWhenItHoldsEnough)
{
    const QString steps300 = QString(300, QLatin1Char('s'));
    const QString intro(180, QLatin1Char('i'));
    // The heading with 300 characters below it stores just those 300, without intro or heading.
    // The section of 20 is too short to stand alone, so the whole reply of 180 + 10 + 20 = 210
    // characters is stored instead. A reply of 60 stores nothing. In Agent mode the reply is not
    // searched at all: only a captured body counts, and it is trimmed.
    const struct {
        const char *name;
        AiAgentMode mode;
        QString reply;
        std::optional<QString> captured;
        std::optional<QString> stored;
    } cases[] = {
        {"60 characters", AiAgentMode::plan, QString(60, QLatin1Char('x')), std::nullopt, std::nullopt},
        {"a plan heading with 300 characters", AiAgentMode::plan,
         intro + QStringLiteral("\n## Implementation plan for the app\n") + steps300, std::nullopt, steps300},
        {"a plan heading with 20 characters", AiAgentMode::plan,
         intro + QStringLiteral("\n### Plan\n") + QString(20, QLatin1Char('t')), std::nullopt,
         intro + QStringLiteral("\n### Plan\n") + QString(20, QLatin1Char('t'))},
        {"Agent mode, a reply alone", AiAgentMode::agent, intro + QStringLiteral("\n## Plan\n") + steps300,
         std::nullopt, std::nullopt},
        {"Agent mode, the plan tool's body", AiAgentMode::agent, QStringLiteral("Done."),
         QStringLiteral("  - [ ] Ship it  "), QStringLiteral("- [ ] Ship it")},
    };
    for (const auto &c : cases) {
        // The cases share one chat: a body left by the case before would hide that this one stored
        // nothing.
        assistant().delivery()._planBodiesByChatId.clear();
        assistant().setAgentMode(c.mode);
        turn()->capturePlanBody(c.captured);
        storePlan(c.reply);
        EXPECT_EQ(storedPlan(), c.stored) << c.name;
    }
}

TEST_F(PlanBuildTest, TheFirstSealedReplyAfterAPlanTurnOwnsItUntilTheNextPlanTurn)
{
    // The captured body wins over the reply: "Planned." is never what a message gets back as its
    // plan.
    turn()->capturePlanBody(QStringLiteral("- [ ] One"));
    storePlan(QStringLiteral("Planned."));
    runner()._bindLastPlanMessageId(kPlanChat, QStringLiteral("m1"));
    // The owner is already m1, so this second bind has no effect.
    runner()._bindLastPlanMessageId(kPlanChat, QStringLiteral("m2"));
    EXPECT_TRUE(assistant().canBuildPlanForMessage(QStringLiteral("m1")));
    EXPECT_FALSE(assistant().canBuildPlanForMessage(QStringLiteral("m2")));

    // A new plan turn unbinds the owner until the next sealed reply.
    turn()->capturePlanBody(QStringLiteral("- [ ] Two"));
    storePlan(QStringLiteral("Planned again."));
    EXPECT_FALSE(assistant().canBuildPlanForMessage(QStringLiteral("m1")));
    runner()._bindLastPlanMessageId(kPlanChat, QStringLiteral("m3"));
    // The new owner gets the second body, so storing replaced the first one and did not append to
    // it.
    EXPECT_EQ(assistant().planBodyForMessage(QStringLiteral("m3")), QStringLiteral("- [ ] Two"));
}

TEST_F(PlanBuildTest, BuildingSwitchesTheModeAndSendsThePlanOrSaysWhyNot)
{
    turn()->capturePlanBody(QStringLiteral("- [ ] Ship"));
    storePlan(QStringLiteral("Planned."));
    runner()._bindLastPlanMessageId(kPlanChat, QStringLiteral("m1"));

    // A refusal comes back as the text to show, and success as nullopt. The refused build must
    // leave the queue untouched.
    EXPECT_EQ(runTask(assistant().buildPlanFromMessage(QStringLiteral("m2"), false)),
              QStringLiteral("No reviewable plan on this message."));
    EXPECT_TRUE(queuedTexts(kPlanChat).isEmpty());

    // The flag chooses between the two builds: true switches to multitask and asks for parallel
    // work, false switches to agent mode. Building does not use the plan up, so m1 can be built
    // twice.
    EXPECT_EQ(runTask(assistant().buildPlanFromMessage(QStringLiteral("m1"), true)), std::nullopt);
    EXPECT_EQ(assistant().agentMode(), AiAgentMode::multitask);
    EXPECT_EQ(runTask(assistant().buildPlanFromMessage(QStringLiteral("m1"), false)), std::nullopt);
    EXPECT_EQ(assistant().agentMode(), AiAgentMode::agent);
    EXPECT_EQ(queuedTexts(kPlanChat),
              QStringList({QStringLiteral("Build this plan in parallel. Split independent work into Task subagents "
                                          "and implement everything:\n\n- [ ] Ship"),
                           QStringLiteral("Build this plan now. Implement it completely:\n\n- [ ] Ship")}));

    // With no chat selected the answer is about the missing conversation, although m1 still owns a
    // plan in chat A.
    selectChat(assistant(), std::nullopt);
    EXPECT_EQ(runTask(assistant().buildPlanFromMessage(QStringLiteral("m1"), false)),
              QStringLiteral("Start a conversation first."));
}

TEST_F(PlanBuildTest, OpenToDosAreTheUnfinishedStepsAndTheCheckpointIsClearedOnlyWhenItHoldsOne)
{
    ParsedAiChatDisplay display;
    // Labels are trimmed before they are compared, so " Build " and "Build" count once, and the
    // blank label is dropped. "Explore" and "Polish" are left out by their second and third flags.
    // The first flag alone keeps a step open, which leaves Build and Verify.
    display.statusSteps = {AiStatusStep{QStringLiteral("Explore"), false, true, false},
                           AiStatusStep{QStringLiteral(" Build "), true, false, false},
                           AiStatusStep{QStringLiteral("Polish"), false, false, true},
                           AiStatusStep{QStringLiteral("Build"), false, false, false},
                           AiStatusStep{QStringLiteral("  "), false, false, false},
                           AiStatusStep{QStringLiteral("Verify"), false, false, false}};
    turn()->replaceStreamDisplay(display);
    QStringList open;
    assistant().core()._runWithTurnSync(kPlanChat,
                                        [&](const TurnScope &scope) { open = runner()._openHarnessTodosForTurn(scope); });
    EXPECT_EQ(open, QStringList({QStringLiteral("Build"), QStringLiteral("Verify")}));

    // The chat has no checkpoint yet, so the write must be skipped and its time of update must
    // stay as it is.
    const PreciseDateTime before = assistant().chat()._chats.first().updatedAt;
    runTask(runner()._persistHarnessCheckpointAfterTurn(kPlanChat, open));
    EXPECT_EQ(assistant().chat()._chats.first().updatedAt, before) << "an empty checkpoint is not written";

    AiHarnessCheckpoint checkpoint;
    checkpoint.goal = QStringLiteral("Add login");
    checkpoint.openTodos = {QStringLiteral("Verify")};
    assistant().chat()._chats.first().harnessCheckpoint = checkpoint.toMap();
    runTask(runner()._persistHarnessCheckpointAfterTurn(kPlanChat, open));
    // The stored checkpoint is emptied even though two open labels were passed in, and this time
    // the chat is marked as updated.
    EXPECT_TRUE(assistant().chat()._chats.first().harnessCheckpoint.isEmpty());
    EXPECT_NE(assistant().chat()._chats.first().updatedAt, before);
}
