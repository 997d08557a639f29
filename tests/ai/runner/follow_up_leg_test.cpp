// The follow-up leg: an editing turn that stopped before it changed the
// project, or changed it and ended with a weak summary, gets one more leg
// on the same reply, at most one per turn.

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/platform/cloud_workspace_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/ai/runner/open_turn_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kFollowUpSummaryLeg = QStringLiteral(
    "The project changes already landed. Do not edit files. Write a complete `### User-facing summary` in full "
    "sentences: what changed, what the user can do or see now, and anything still missing. Never stop mid-sentence "
    "or mid-word.");
const QString kFollowUpEditLegOpening = QStringLiteral(
    "You stopped before the project changed. Edit it now and finish the request. Do not plan or ask what they want "
    "next.");

// Chat A's turn in project P's cloud workspace has run its first leg; the
// gateway answers a new leg with a closing summary. Chat B is on screen.
class FollowUpLegTest : public OpenTurnFixture {
public:
    FollowUpLegTest()
    {
        turn->pinProjectRoot(CloudWorkspaceHelper::virtualRoot(kProjectId));
        turn->bindPrompt(user.uid);
        turn->setStreaming(true);
        turn->setActiveTurn(true);
        turn->routeAgentMode(AiAgentMode::agent);
        scriptRun(QStringLiteral("run-F"),
                  {R"({"seq":1,"event":"run","payload":{"runId":"run-F"}})",
                   R"({"seq":2,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"\n\nThe login screen now checks the address first."}]}}})",
                   R"({"seq":3,"event":"done","payload":{"status":"finished","runId":"run-F"}})"});
    }
    ~FollowUpLegTest() override
    {
        observe(turn->cancelStreamSubscription());
        pumpFrames(3);
    }

    void setLeg(const QString &text)
    {
        turn->replaceLegText(text);
        turn->materializeWholeStreamingLegText();
    }
    void markChanged()
    {
        assistant().editedFiles()._conversationEditedPaths.insert(QStringLiteral("A"), {QStringLiteral("lib/login.dart")});
    }

    // The follow-up decision and, when it sends one, its leg to the end.
    bool continueTurn(const QList<AiChatContent> &contents = {AiChatContent::user(QStringLiteral("Add a login screen"))})
    {
        AiAssistantCursorStream &stream = runner();
        std::function<QCoro::Task<bool>(TurnScope)> body = [&stream, contents](TurnScope scope) {
            return stream._runDeliveryContinuationsIfNeeded(std::move(scope), contents, QStringLiteral("model-x"),
                                                            kProjectId, CloudWorkspaceHelper::virtualRoot(kProjectId));
        };
        auto out = observe(assistant().core()._runWithTurn<bool>(QStringLiteral("A"), std::move(body)));
        EXPECT_TRUE(driveUntil([&out] { return out->done; }, 1000));
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        return out->value.value_or(false);
    }
};

} // namespace

TEST_F(FollowUpLegTest, AChangedProjectWithATruncatedSummaryGetsExactlyOneSummaryLegOnTheSameReply)
{
    markChanged();
    setLeg(QStringLiteral("I added the login screen and"));
    EXPECT_FALSE(continueTurn());
    EXPECT_EQ(runStartMessages(), QStringList{kFollowUpSummaryLeg});
    EXPECT_EQ(turn->record().deliveryRetryCount, 1);
    turn->materializeWholeStreamingLegText();
    EXPECT_TRUE(turn->record().streamingLegText.startsWith(QStringLiteral("I added the login screen and")));
    EXPECT_TRUE(
        turn->record().streamingLegText.contains(QStringLiteral("The login screen now checks the address first.")));

    // A second weak summary gets no further leg.
    setLeg(QStringLiteral("Still cut off and"));
    EXPECT_FALSE(continueTurn());
    EXPECT_EQ(runStartMessages().size(), 1);
}

TEST_F(FollowUpLegTest, AnUnchangedProjectGetsOneEditLegNamingThePlansGoalElseTheRequest)
{
    struct Case {
        const char *name;
        std::optional<QString> goal;
        QList<AiChatContent> contents;
        QString request;
    };
    const QList<Case> cases = {
        {"plan goal", QStringLiteral(" Add a login screen with e-mail "),
         {AiChatContent::user(QStringLiteral("something else"))}, QStringLiteral("Add a login screen with e-mail")},
        {"request after its heading", std::nullopt,
         {AiChatContent::user(QStringLiteral("## Context\nnotes\n\n## User request\n Add a logout button \n")),
          AiChatContent::user(QStringLiteral("  "))},
         QStringLiteral("Add a logout button")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = runStartMessages().size();
        turn->resetRetryCounts();
        turn->forgetPlanAndReferences();
        if (c.goal) {
            AiTurnPlan plan;
            plan.goal = *c.goal;
            plan.intent = AiTurnIntent::newFeature;
            turn->adoptPlan(plan);
        }
        setLeg(QStringLiteral("I looked at the screens first."));
        EXPECT_FALSE(continueTurn(c.contents));
        EXPECT_EQ(runStartMessages().mid(before), QStringList{kFollowUpEditLegOpening + QStringLiteral("\n\nRequest: ") + c.request});
    }
}

TEST_F(FollowUpLegTest, NoLegForAskOrPlanAGoodSummaryAQuestionOrATurnThatDidNothing)
{
    const QString question = QStringLiteral("Which one?\n\n```orvane-question\n")
        + QString::fromUtf8(R"J({"id":"screen","prompt":"Which screen?","options":["Login (recommended)","Signup"]})J")
        + QStringLiteral("\n```\n");
    struct Case {
        const char *name;
        AiAgentMode mode;
        bool changed;
        QString leg;
        bool questionPlan;
    };
    const QList<Case> cases = {
        {"ask", AiAgentMode::ask, true, QStringLiteral("I added the login screen and"), false},
        {"plan", AiAgentMode::plan, true, QStringLiteral("I added the login screen and"), false},
        {"good summary", AiAgentMode::agent, true, QStringLiteral("The login screen is in place."), false},
        {"question for the user", AiAgentMode::agent, false, question, false},
        {"question turn", AiAgentMode::agent, false, QStringLiteral("It uses a form."), true},
        {"nothing said or done", AiAgentMode::agent, false, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        assistant().editedFiles()._conversationEditedPaths.insert(QStringLiteral("A"), {});
        if (c.changed)
            markChanged();
        turn->routeAgentMode(c.mode);
        turn->forgetPlanAndReferences();
        if (c.questionPlan) {
            AiTurnPlan plan;
            plan.intent = AiTurnIntent::question;
            turn->adoptPlan(plan);
        }
        turn->resetRetryCounts();
        setLeg(c.leg);
        EXPECT_FALSE(continueTurn());
        EXPECT_EQ(turn->record().deliveryRetryCount, 0);
    }
    EXPECT_TRUE(runStartMessages().isEmpty());
}

TEST_F(FollowUpLegTest, TheLegStartsUnderAKeyOfItsOwnSoAGatewayHonouringKeysRunsIt)
{
    // The gateway hands a start under a key it has seen the run it started
    // for that key: the turn's first run, long finished.
    const QString firstKey = QStringLiteral("orvane-msg-") + user.uid;
    server.setHandler([firstKey](const FakeRequest &request) {
        const QByteArray method = request.headers.value("x-orvane-workspace-method");
        const QByteArray path = request.headers.value("x-orvane-workspace-path");
        if (method == "POST" && path == "/v1/turns") {
            const QString key =
                QJsonDocument::fromJson(request.body).object().value(QStringLiteral("idempotencyKey")).toString();
            return json(200, key == firstKey ? R"({"runId":"run-first"})" : R"({"runId":"run-F"})");
        }
        if (method == "GET" && path.startsWith("/v1/runs/run-first/events?"))
            return json(200, R"({"events":[{"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"I added the login screen and"}]}}},)"
                             R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-first"}}]})");
        if (method == "GET" && path.startsWith("/v1/runs/run-F/events?"))
            return json(200, R"({"events":[{"seq":1,"event":"run","payload":{"runId":"run-F"}},)"
                             R"({"seq":2,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"\n\nThe login screen now checks the address first."}]}}},)"
                             R"({"seq":3,"event":"done","payload":{"status":"finished","runId":"run-F"}}]})");
        return json(404, R"({"error":"not_found"})");
    });
    markChanged();
    setLeg(QStringLiteral("I added the login screen and"));
    EXPECT_FALSE(continueTurn());

    QStringList keys;
    for (const FakeRequest &request : server.requests()) {
        if (request.headers.value("x-orvane-workspace-path") == "/v1/turns")
            keys << QJsonDocument::fromJson(request.body).object().value(QStringLiteral("idempotencyKey")).toString();
    }
    ASSERT_EQ(keys.size(), 1);
    EXPECT_NE(keys.front(), firstKey);
    EXPECT_TRUE(keys.front().startsWith(firstKey + QStringLiteral("-r"))) << keys.front().toStdString();
    turn->materializeWholeStreamingLegText();
    EXPECT_TRUE(
        turn->record().streamingLegText.contains(QStringLiteral("The login screen now checks the address first.")))
        << turn->record().streamingLegText.toStdString();
    EXPECT_EQ(turn->record().streamingLegText.count(QStringLiteral("I added the login screen and")), 1);
    // The leg's fresh start is over with the leg: the next turn starts as usual.
    EXPECT_FALSE(runner()._freshSendChatIds.contains(QStringLiteral("A")));
}

TEST_F(FollowUpLegTest, ALegWhoseStreamBreaksEndsTheTurnThereAndSendsNoOther)
{
    // The leg starts and says something; then its stream times out while
    // the run goes on in the cloud.
    server.setHandler([](const FakeRequest &request) {
        const QByteArray method = request.headers.value("x-orvane-workspace-method");
        const QByteArray path = request.headers.value("x-orvane-workspace-path");
        if (method == "POST" && path == "/v1/turns")
            return json(200, R"({"runId":"run-F"})");
        if (method == "GET" && path == "/v1/runs/run-F")
            return json(200, R"({"status":"running"})");
        if (method == "GET" && path.startsWith("/v1/runs/run-F/events?")) {
            if (path.contains("after=0"))
                return json(200, R"({"events":[{"seq":1,"event":"run","payload":{"runId":"run-F"}},)"
                                 R"({"seq":2,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"\n\nThe login screen now"}]}}}]})");
            return json(400, R"({"error":"agent_stream_idle_timed_out"})");
        }
        return json(404, R"({"error":"not_found"})");
    });
    markChanged();
    setLeg(QStringLiteral("I added the login screen and"));

    EXPECT_TRUE(continueTurn());
    EXPECT_EQ(runStartMessages(), QStringList{kFollowUpSummaryLeg});
    EXPECT_EQ(turn->record().deliveryRetryCount, 1);
}
