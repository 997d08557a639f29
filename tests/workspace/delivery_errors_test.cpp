/*
 * Checks how raw error texts from providers, the workspace and the runner become a support code
 * and a sentence for the user. The same classification drives the later decisions: whether to show
 * an error, keep an older one, or seal a partial answer. A separate rule tells an error text from
 * a normal reply, and the last test covers the tidying of sentences before they are shown. All of
 * it works on plain values, so no test needs another to run first.
 */
#include "app/ai/markup/ai_user_facing_brand_policy.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "tests/fixtures/log_capture.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {
using D = AiCursorDeliveryHelper;
}

TEST(DeliveryErrorsTest, ErrorTextsMapToOneCodeAndSentence)
{
    struct Case {
        const char *text;
        int code;
        const char *message;
    };
    // Several rows pin which match wins. A bare missing_api_key gives 45651, but with
    // "unauthorized" in front it gives 45655; a timeout that names the unreachable gateway gets
    // the workspace sentence, not the one about a slow start. The number 429 counts only when it
    // stands alone, not inside run_74291 or a3f429bc. Case does not matter, as WORKSPACE_BUSY
    // shows.
    const Case cases[] = {
        {"", 45650, "The assistant couldn't finish. Tap Retry to try again."},
        {"Provider said 429 Too Many Requests", 45654,
         "AI usage limit reached. Switch this chat to Auto, or try again later."},
        {"Bad state: workspace_http_429:{}", 45654,
         "AI usage limit reached. Switch this chat to Auto, or try again later."},
        {"upstream status 429", 45654, "AI usage limit reached. Switch this chat to Auto, or try again later."},
        {"run_74291 failed oddly", 45650, "The assistant couldn't finish. Tap Retry to try again."},
        {"object a3f429bc missing", 45650, "The assistant couldn't finish. Tap Retry to try again."},
        {"unauthorized: missing_api_key", 45655,
         "The assistant stopped unexpectedly. Tap Retry to continue in this chat."},
        {"missing_api_key", 45651,
         "AI assistant isn't ready. Check your connection and Retry. If you are an admin or developer, you can add a "
         "personal API key in IDE Settings."},
        {"WORKSPACE_BUSY", 45655, "The AI is at capacity right now. Tap Retry in a minute."},
        {"project_runner_busy", 45655, "Another prompt is still running on this project. Tap Retry in a moment."},
        {"FATAL: JavaScript heap out of memory", 45650, "This project ran out of memory."},
        {"TimeoutException after 0:00:30.000000", 45655, "The assistant took too long to start. Tap Retry."},
        {"invalid api key", 45652,
         "AI sign-in failed. If you use a personal API key (admin/dev), check IDE Settings. Otherwise Retry in a "
         "moment."},
        {"gateway_empty_response", 45656, "The assistant returned an empty reply. Tap Retry."},
        {"Verify still failing", 45657, "Verify still has issues. Check Problems and try again."},
        {"TimeoutException: workspace_gateway_unreachable", 45655, "The workspace dropped. Tap Retry when it is back."},
        {"Bad state: workspace_http_404:{\"error\":\"runner_asleep\"}", 45650,
         "This project's machine is asleep. Tap Retry to wake it."},
        {"quota_exceeded", 45655, "This project is out of storage (200 MB). Delete unused files, then tap Retry."},
        {"grpc: received message larger than max", 45655,
         "The attached image was too large to send. Try a smaller photo, then tap Retry."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(D::supportCodeFor(c.text), c.code) << c.text;
        // The sentence is chosen from the text and not from the code alone: 45655 goes with
        // several different sentences, and 45650 with three.
        EXPECT_EQ(D::userMessageFor(c.text), QString(c.message)) << c.text;
    }
    // None of the rows above yields this code, and on its own it leads to the general sentence.
    EXPECT_EQ(D::userMessageForCode(45653), "The assistant couldn't finish. Tap Retry to try again.");
}

TEST(DeliveryErrorsTest, DecisionsFollowTheClass)
{
    EXPECT_TRUE(D::isRecoverableInChat(""));
    EXPECT_TRUE(D::isBlockingProviderError("too many requests"));
    // The first argument is the error on display, the second the new one. A usage limit stays when
    // a dropped connection follows, but a dropped connection gives way to a usage limit.
    EXPECT_TRUE(D::shouldKeepExistingComposerError("rate limit", "connection reset"));
    EXPECT_FALSE(D::shouldKeepExistingComposerError("connection reset", "rate limit"));
    // With the flag set, a timeout is held back while running out of memory is still shown.
    // Without the flag the timeout is shown too.
    EXPECT_TRUE(D::shouldSurfaceTransportComposerError("javascript heap out of memory", true));
    EXPECT_FALSE(D::shouldSurfaceTransportComposerError("TimeoutException", true));
    EXPECT_TRUE(D::shouldSurfaceTransportComposerError("TimeoutException", false));
    // Empty texts and notes about verification raise no snack bar, an ordinary connection error
    // does.
    EXPECT_FALSE(D::shouldShowComposerSnackBar(""));
    EXPECT_FALSE(D::shouldShowComposerSnackBar("post-verify checks"));
    EXPECT_FALSE(D::shouldShowComposerSnackBar("Play will still show errors"));
    EXPECT_TRUE(D::shouldShowComposerSnackBar("connection reset"));

    // Has to exist before the calls whose output it collects.
    LogCapture logs;
    D::logInternalError("  connection reset token=abc ");
    D::logInternalError("");
    // The detail is trimmed and the token's value is masked before it is written. An empty error
    // logs its code with no detail part.
    EXPECT_EQ(logs.lines(), QStringList({"AiCursorDeliveryHelper: code=45655 detail=connection reset token=REDACTED",
                                         "AiCursorDeliveryHelper: code=45650"}));
}

TEST(DeliveryErrorsTest, ErrorTextsAreToldFromReplies)
{
    struct Case {
        const char *text;
        bool error;
    };
    // For JSON, an error given as a string counts, null does not, and an object counts only for a
    // code that is recognised. JSON is also found after other text, and bold marks are ignored.
    // One status line repeated is still an error, but two different ones are taken as a reply.
    const Case cases[] = {
        {"Error: something", true},
        {R"({"error":{"code":"rate_limited","message":"x"}})", true},
        {R"({"error":{"code":"other"}})", false},
        {R"({"error":"plain"})", true},
        {R"({"error":null})", false},
        {R"(prefix {"code": "gateway_error"})", true},
        {"**502 Bad Gateway**", true},
        {"HTTP 404 Not Found\n  HTTP 404 Not Found  \n\n", true},
        {"Not Found\nBad Gateway", false},
        {"Here is your fix.", false},
        {"  ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiDeliveryErrorHelper::isDeliveryErrorText(c.text), c.error) << c.text;

    // Facts left at their defaults mean that no run started; a single output token is enough to
    // say that one did.
    AiCursorTurnFailureHelper::TurnFacts facts;
    EXPECT_FALSE(AiCursorTurnFailureHelper::startedProviderRun(facts));
    facts.outputTokens = 1;
    EXPECT_TRUE(AiCursorTurnFailureHelper::startedProviderRun(facts));
    // Sealing needs both the flag and real partial text. An error text must not be kept as if it
    // were an answer.
    EXPECT_TRUE(AiCursorTurnFailureHelper::shouldSealInFlightStream(true, " partial "));
    EXPECT_FALSE(AiCursorTurnFailureHelper::shouldSealInFlightStream(true, "Error: x"));
    EXPECT_FALSE(AiCursorTurnFailureHelper::shouldSealInFlightStream(false, "partial"));
    // That is 510 seconds, or eight and a half minutes.
    EXPECT_EQ(AiCursorTurnFailureHelper::startAttachTimeoutMs(), 510000);
}

TEST(BrandPolicyTest, UserSentencesAreTidied)
{
    // The product words are taken out, the spaces before punctuation are closed up and the first
    // letter is made a capital.
    EXPECT_EQ(AiUserFacingBrandPolicy::sanitizeUiCopy("the Cursor agent stopped , retry ."), "The stopped, retry.");
    // Only a comma would remain here, so the general sentence is used instead.
    EXPECT_EQ(AiUserFacingBrandPolicy::sanitizeUiCopy(" , Cursor "),
              "The assistant couldn't finish. Tap Retry to try again.");
    EXPECT_EQ(AiUserFacingBrandPolicy::sanitizeUiCopy("ok"), "Ok");
    // A single letter is returned as it is, while two letters already get the capital.
    EXPECT_EQ(AiUserFacingBrandPolicy::sanitizeUiCopy("k"), "k");
}
