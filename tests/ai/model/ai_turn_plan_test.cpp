/*
 * Checks the small value types around one agent turn: the plan and its JSON text, the signals
 * picked by mode and reduced by budget, and the critic, delivery, chat and queue records. Plan
 * variants are derived from AiTurnPlan::empty() through copyWith, which takes a struct of
 * overrides, so a test names just the fields it cares about. No state is shared between the tests.
 */
#include "app/ai/model/ai_skill_records.h"
#include "app/ai/model/ai_turn_plan.h"
#include "app/ai/model/ai_turn_records.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiTurnPlanTest, UsabilityAndTheEmptyPlan)
{
    const AiTurnPlan empty = AiTurnPlan::empty();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.reason, QStringLiteral("empty user message"));
    // A design brief, a known intent or a single skill is each enough to make a plan usable. A new
    // reason is not, since it only explains the plan and adds nothing to act on.
    EXPECT_TRUE(empty.copyWith({.designBriefRequired = true}).isUsable());
    EXPECT_TRUE(empty.copyWith({.intent = AiTurnIntent::bugfix}).isUsable());
    EXPECT_TRUE(empty.copyWith({.skills = QList<AiTurnPlanSkill>{{"web", {}}}}).isUsable());
    EXPECT_FALSE(empty.copyWith({.reason = QStringLiteral("x")}).isUsable());
}

TEST(AiTurnPlanTest, JsonKeepsTheAgentsKeyOrder)
{
    // Designated initialisers have to follow the declaration order of the overrides, which differs
    // from the JSON order. The comparison is on text, so moving a key in the writer fails the test
    // even if the values stay right.
    AiTurnPlan plan = AiTurnPlan::empty().copyWith({.todo = QStringList{"t"},
                                                    .intent = AiTurnIntent::uiPolish,
                                                    .reason = QStringLiteral("r"),
                                                    .goal = QStringLiteral("Polish"),
                                                    .skills = QList<AiTurnPlanSkill>{{"ui", {"colors"}}}});
    // The expected text still has "files":[], so paths held by the plan do not reach the JSON.
    plan.files = {"ignored.dart"};
    EXPECT_EQ(plan.toJsonText(),
              QStringLiteral("{\"goal\":\"Polish\",\"intent\":\"ui_polish\",\"files\":[],\"skills\":[{\"id\":\"ui\","
                             "\"sections\":[\"colors\"]}],\"todo\":[\"t\"],\"acceptance\":[],"
                             "\"designBriefRequired\":false,\"source\":\"deterministicFallback\",\"reason\":\"r\"}"));
    for (const auto intent : {AiTurnIntent::newFeature, AiTurnIntent::commentOnly, AiTurnIntent::question})
        EXPECT_EQ(aiTurnIntentFromWire(toWire(intent)), intent);
    // An unrecognised wire name reads as unknown instead of failing.
    EXPECT_EQ(aiTurnIntentFromWire(QStringLiteral("nonsense")), AiTurnIntent::unknown);
}

TEST(AiSkillTurnSignalsTest, MaxSurvivesOnlyRoomyBudgets)
{
    AiSkillTurnSignals signalsWithMax = AiSkillTurnSignals::forMode(QStringLiteral("auto"));
    EXPECT_EQ(signalsWithMax.mode, AiAgentMode::agent);
    EXPECT_TRUE(signalsWithMax.writesCode);
    EXPECT_FALSE(AiSkillTurnSignals::forMode(QStringLiteral("ask")).writesCode);
    signalsWithMax.maxMode = signalsWithMax.maxContextMode = true;
    struct Case {
        qint64 skillBudget;
        qint64 contextBudget;
        bool keepsMax;
    };
    // The skill budget has to exceed 4000, so 4001 passes and 4000 does not. The context budget
    // has to reach 40000, with one exception: 0 does not count as too small, although 1 does.
    for (const Case c : {Case{4001, 0, true}, Case{4001, 40000, true}, Case{4001, 120000, true},
                         Case{4000, 0, false}, Case{4001, 39999, false}, Case{4001, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.skillBudget << " / " << c.contextBudget);
        const AiSkillTurnSignals sized = signalsWithMax.forBudget(c.skillBudget, c.contextBudget);
        EXPECT_EQ(sized.maxMode, c.keepsMax);
        EXPECT_EQ(sized.maxContextMode, c.keepsMax);
        // Sizing takes away the max flags only; the ability to write code stays whatever the
        // budget.
        EXPECT_TRUE(sized.writesCode);
    }
}

TEST(AiTurnRecordsTest, CriticDeliveryAndContentRules)
{
    AiTurnCriticResult critic;
    // The status alone is not enough: with an empty issue list, hasIssues is still false.
    critic.status = AiTurnCriticStatus::issues;
    EXPECT_FALSE(critic.hasIssues());
    // Two of the three entries have severity "error"; the warning makes hasIssues true but is not
    // counted by errorCount.
    critic.issues = {{"warning", "w"}, {"error", "e"}, {"error", "f"}};
    EXPECT_TRUE(critic.hasIssues());
    EXPECT_EQ(critic.errorCount(), 2);
    EXPECT_TRUE(critic.hasBlockingIssues());

    AiUserMessageDeliveryUi a = AiUserMessageDeliveryUi::empty();
    EXPECT_FALSE(a.failed);
    EXPECT_TRUE(a.errorText.isEmpty());
    AiUserMessageDeliveryUi b = a;
    // Equal values must hash alike to work as hash keys. After the change only inequality is
    // checked, because unequal values may share a hash.
    EXPECT_EQ(qHash(a), qHash(b));
    b.idleForSecondaryActions = true;
    EXPECT_NE(a, b);

    const AiChatContent content = AiChatContent::user(QStringLiteral("hi"));
    EXPECT_EQ(content.role, QStringLiteral("user"));
    // An assertion is needed here, since first() on an empty list is not allowed.
    ASSERT_EQ(content.parts.size(), 1);
    EXPECT_EQ(content.parts.first().text, QStringLiteral("hi"));
}

TEST(AiTurnRecordsTest, QueuedPromptCopyKeepsItsIdentity)
{
    AiPromptQueueItemOf<QString> item{"q1", "chat", "first", 42, {"a.png"}};
    // copyWith takes the attachments first and the text second. Id, chat and creation time come
    // from the source item, so an edited prompt remains the same queue entry.
    const auto copy = item.copyWith({"b.png", "c.png"}, QStringLiteral("second"));
    EXPECT_EQ(copy.id, QStringLiteral("q1"));
    EXPECT_EQ(copy.chatId, QStringLiteral("chat"));
    EXPECT_EQ(copy.createdAtMs, 42);
    EXPECT_EQ(copy.text, QStringLiteral("second"));
    EXPECT_EQ(copy.attachments, (QStringList{"b.png", "c.png"}));
}
