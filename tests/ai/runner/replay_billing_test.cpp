// A run whose stream broke after its usage report goes on in the cloud; the
// chat follows it again from its resume point and the gateway replays the
// run's events. The run is debited once.

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/ai/activity/user_token_billing_helper.h"
#include "tests/ai/runner/open_turn_fixture.h"

#include <mutex>

using namespace orvane;
using namespace orvane::test;

namespace {

const QByteArray kReplayRun = "run-D";

QByteArray replayBillingEvents(bool whole)
{
    QByteArray events = R"({"events":[)"
                        R"({"seq":1,"event":"run","payload":{"runId":"run-D"}},)"
                        R"({"seq":2,"event":"message","payload":{"type":"tool_call","name":"edit","status":"completed","call_id":"e1","args":{"path":"lib/login.dart"}}},)"
                        R"({"seq":3,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The login screen"}]}}},)"
                        R"({"seq":4,"event":"message","payload":{"type":"usage","usage":{"inputTokens":1200,"outputTokens":300}}})";
    if (whole)
        events += R"(,{"seq":5,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":" is in place."}]}}},)"
                  R"({"seq":6,"event":"done","payload":{"status":"finished","runId":"run-D","usage":{"inputTokens":1200,"outputTokens":300}}})";
    return events + "]}";
}

class ReplayBillingTest : public OpenTurnFixture {
public:
    ReplayBillingTest()
    {
        turn->bindPrompt(user.uid);
        server.setHandler([this](const FakeRequest &request) { return answer(request); });
    }
    ~ReplayBillingTest() override
    {
        // The handler reads this fixture's members: it goes before they do.
        server.release();
        settleBackgroundWork();
        server.setHandler([](const FakeRequest &) { return json(404, R"({"error":"not_found"})"); });
    }

    FakeResponse answer(const FakeRequest &request)
    {
        const QByteArray method = request.headers.value("x-orvane-workspace-method");
        const QByteArray path = request.headers.value("x-orvane-workspace-path");
        std::lock_guard<std::mutex> lock(mutex);
        if (method == "POST" && path == "/v1/turns") {
            ++starts;
            return json(200, R"({"runId":"run-D"})");
        }
        if (method == "GET" && path == "/v1/runs/" + kReplayRun)
            return json(200, broke ? R"({"status":"running"})" : R"({"status":"finished"})");
        if (method == "GET" && path.startsWith("/v1/runs/" + kReplayRun + "/events?")) {
            if (!broke && path.contains("after=0"))
                return json(200, replayBillingEvents(false));
            if (!broke) {
                // The stream breaks after the usage report; the run goes on.
                broke = true;
                return json(400, R"({"error":"sidecar exited"})");
            }
            // The follow reads the run's log again: it replays from the start.
            return json(200, replayBillingEvents(true));
        }
        return json(404, R"({"error":"not_found"})");
    }

    std::mutex mutex;
    bool broke = false;
    int starts = 0;
};

} // namespace

TEST_F(ReplayBillingTest, ARunFollowedAgainAfterItsUsageReportIsDebitedOnce)
{
    auto out = observe(assistant().turnRunner().startAgentStream(QStringLiteral("A"), {AiChatContent::user(user.content)},
                                                                 {}, kProjectId));
    ASSERT_TRUE(driveUntil([&] { return out->done; }, 1000));
    ASSERT_TRUE(driveUntil([&] { return storedUser().assistantDeliveryStatus == MessageAssistantDeliveryStatus::none
                                        && !assistant().core().isTurnBusy(QStringLiteral("A")); },
                           1000));
    settleBackgroundWork();

    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(broke);
        EXPECT_EQ(starts, 1);
    }
    // The follow delivered the rest of the run's reply after what streamed
    // before the break, short as that was.
    QString reply;
    for (const MessageModel &message :
         AiChatMessageSnapshotCache::instance().peek(QStringLiteral("A")).value_or(QList<MessageModel>())) {
        if (message.role == MessageRole::assistant)
            reply = message.content;
    }
    // The edit's card, then the text, each once.
    EXPECT_TRUE(reply.endsWith(QStringLiteral("\nThe login screen is in place."))) << reply.toStdString();
    EXPECT_EQ(reply.count(QStringLiteral("The login screen")), 1) << reply.toStdString();
    EXPECT_EQ(reply.count(QStringLiteral("```orvane-file path=\"lib/login.dart\"")), 1) << reply.toStdString();
    const AiModelOption model =
        AiModelCatalog::findByFirebaseModelId(assistant().chat()._resolvedFirebaseModelId())
            .value_or(AiModelCatalog::resolveModel(assistant().chat()._autoModel, assistant().chat()._selectedModelId));
    const qint64 usageTokens = UserTokenBillingHelper::billingTokensForVertexUsage(
        1200, 300, AiModelCatalog::effectiveInputTokenPerCentForModel(world.billingSettings, model, false),
        AiModelCatalog::effectiveOutputTokenPerCentForModel(world.billingSettings, model, false));
    ASSERT_GT(usageTokens, 0);
    EXPECT_EQ(ledgerTurnCount(), 1);
    EXPECT_EQ(ledgerBalance(), 1'000'000 - usageTokens);
}
