/*
 * Checks how a chat decides whether to go on with an earlier checklist, start afresh or treat a
 * short reply as a yes to the assistant's last offer. The first tests call the two text helpers
 * directly: one recognises an accepted offer and builds its overlay, the other judges status
 * questions, unrelated goals and the age of a checkpoint. The last test runs them together through
 * the runner, which reads the chat's stored checkpoint and last reply, returns the section for the
 * prompt and clears a checkpoint that no longer applies.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/runner/ai_chat_freshness_helper.h"
#include "app/ai/runner/ai_suggestion_confirm_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The fenced block sits in the middle so that the excerpt has something to drop: overlayFor
// expects the two sentences joined by one space, with no CSS left.
const QString kOverlayDarkOffer =
    QStringLiteral("I can add dark mode next.\n\n```css\nbody { color: red; }\n```\nWant me to? Just say \"dark\".");

const QString kOverlayConfirmed = QStringLiteral(
    "## Confirmed prior suggestion\n"
    "The user accepted the offer in your last message. Treat their reply as a go-ahead for that work \u2014 not as an "
    "incomplete or cut-off message. Execute what you said you would do. Do not ask what they meant.");

// Builds the whole expected text for the dark-mode offer. The reply is put in as given, so callers
// pass it already trimmed.
QString overlayFor(const QString &reply)
{
    return kOverlayConfirmed + QStringLiteral("\n\nLast offer:\nI can add dark mode next. Want me to? Just say "
                                              "\"dark\".\n\nUser reply: ") + reply;
}

} // namespace

TEST(SuggestionConfirmOverlayTest, AnAcceptedOfferGetsTheOverlayWithItsPlainExcerptAndTheReply)
{
    // Matching ignores case, outer spaces and the exclamation mark, but the overlay quotes the
    // reply as typed apart from the spaces: "Dark!", not "dark".
    EXPECT_EQ(AiSuggestionConfirmHelper::overlayIfAccepting(kOverlayDarkOffer, QStringLiteral("  Dark! ")),
              overlayFor(QStringLiteral("Dark!")));
    EXPECT_EQ(AiSuggestionConfirmHelper::overlayIfAccepting(kOverlayDarkOffer, QStringLiteral("sure")),
              overlayFor(QStringLiteral("sure")));
    // A refusal, a different request, no last message, a blank one, and a message that offers
    // nothing. In the last three even a reply that could be a yes or a choice has nothing to
    // accept.
    for (const auto &[offer, reply] : std::initializer_list<std::pair<std::optional<QString>, QString>>{
             {kOverlayDarkOffer, QStringLiteral("no")},
             {kOverlayDarkOffer, QStringLiteral("make it blue instead")},
             {std::nullopt, QStringLiteral("yes")},
             {QStringLiteral("   "), QStringLiteral("yes")},
             {QStringLiteral("The build is green."), QStringLiteral("2")}})
        EXPECT_EQ(AiSuggestionConfirmHelper::overlayIfAccepting(offer, reply), std::nullopt)
            << reply.toStdString();

    // A long offer keeps its last 600 characters.
    const QString head(400, QLatin1Char('h'));
    const QString tail = QString(595, QLatin1Char('t')) + QStringLiteral(" go?");
    // With each run of white space made one space, this is 400 + 1 + 300 + 1 + 299 + 8 = 1009
    // characters. The last 600 begin inside the first run of t, so no h is left, and the closing
    // question survives because the cut is made at the front.
    const QString longOffer = head + QStringLiteral("\n\n") + tail.left(300) + QStringLiteral("\n") + tail.mid(300)
                              + QStringLiteral(" Shall I");
    const QString excerpt = AiSuggestionConfirmHelper::_plainOfferExcerpt(longOffer);
    EXPECT_EQ(excerpt.size(), 600);
    EXPECT_TRUE(excerpt.endsWith(QStringLiteral("go? Shall I")));
    EXPECT_EQ(AiSuggestionConfirmHelper::_plainOfferExcerpt(QStringLiteral("a\n\n b\t")), QStringLiteral("a b"));
}

TEST(ChatFreshnessTest, StatusAsksAndContinuingArePlainTextTests)
{
    // A status question wins over the word "continue" when a message has both, as in "continue —
    // is it production ready?". "continued work" matches neither test, since only the whole word
    // counts.
    const struct {
        const char *message;
        bool status;
        bool continues;
    } cases[] = {
        {"Is it production-ready?", true, false},
        {"ready for production", true, false},
        {"are we okay", true, false},
        {"any errors left", true, false},
        {"run tests", true, false},
        {"clean build please", true, false},
        {"shipping the button", false, false},
        {"continue", false, true},
        {"please continue with the form", false, true},
        {"continue \u2014 is it production ready?", true, false},
        {"yes please", false, true},
        {"continued work", false, false},
        {"   ", false, false},
    };
    for (const auto &c : cases) {
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(AiChatFreshnessHelper::looksLikeStatusOrVerifyAsk(message), c.status) << c.message;
        // Compared with the same column as the status test: in these cases a checkpoint is dropped
        // for a status question and kept for everything else, blank messages included.
        EXPECT_EQ(AiChatFreshnessHelper::shouldDropCheckpointForUserMessage(message), c.status) << c.message;
        EXPECT_EQ(AiChatFreshnessHelper::looksLikeContinuePriorWork(message), c.continues) << c.message;
    }
}

TEST(ChatFreshnessTest, AnUnrelatedGoalNeedsEightCharactersAndTokensOfThree)
{
    const QString goal = QStringLiteral("Add the login screen");
    const QStringList todos = {QStringLiteral("Wire login form")};
    const std::optional<QString> none;
    // Seven characters once normalised never clear, eight with nothing shared do.
    EXPECT_FALSE(AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(goal, none, todos, "Pricing"));
    EXPECT_TRUE(AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(goal, none, todos, "Pricings"));
    // Shares "login" and "form" with the open checklist item, so it counts as the same work
    // although the goal itself says nothing of a form.
    EXPECT_FALSE(AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(goal, none, todos, "fix the login form"));
    // With no goal and no checklist there is nothing to be unrelated to, so a long enough message
    // still clears nothing.
    EXPECT_FALSE(AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(QString(), none, {}, "Pricing table"));
    // Long enough and without a shared word, yet kept, because asking to continue refers to the
    // earlier work.
    EXPECT_FALSE(AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(goal, none, todos, "continue please"));
    // Tokens of one or two characters never count.
    EXPECT_EQ(AiChatFreshnessHelper::_tokenOverlap("a an to login", "login of at"), 1.0);
    // No token is left on either side. The result is 0 and not a full match, although the two
    // texts are equal.
    EXPECT_EQ(AiChatFreshnessHelper::_tokenOverlap("an to", "an to"), 0.0);
    // The fenced block goes with its content, while inline backticks lose only the marks. Letters
    // are lower-cased, exclamation marks dropped and spaces collapsed; the dot in main.dart stays.
    EXPECT_EQ(AiChatFreshnessHelper::_normalize("Fix `main.dart`!!\n```\ncode here\n```  now"),
              QStringLiteral("fix main.dart now"));
    // The plan's goal and a visual tweak of a harness-heavy checklist.
    EXPECT_TRUE(AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(
        goal, QStringLiteral("pricing table cards"), todos, "login screen pricing table"));
    // The same message as above without the plan's goal. On its own it shares "login" and "screen"
    // with the old goal and is kept; "pricing table cards" shares nothing with it, and that tips
    // the case above.
    EXPECT_FALSE(AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(goal, none, todos,
                                                                              "login screen pricing table"));
    EXPECT_TRUE(AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(
        goal, none, {QStringLiteral("Verify login screen")}, "make the login screen darker"));
    // Only the first word of the checklist item differs from the case above: "Verify" there,
    // "Wire" here. A checklist of real building work is kept through a visual tweak.
    EXPECT_FALSE(AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(
        goal, none, {QStringLiteral("Wire login screen")}, "make the login screen darker"));
}

TEST(ChatFreshnessTest, ACheckpointExpiresAfterTwentyMinutes)
{
    FakeClock clock;
    clock.setNowMs(10'000'000);
    // The limit itself still counts as fresh: an age of exactly 1,200,000 ms is kept, and the next
    // line's 1,260,000 ms is not.
    EXPECT_FALSE(AiChatFreshnessHelper::isCheckpointExpired(10'000'000 - 20 * 60'000));
    EXPECT_TRUE(AiChatFreshnessHelper::isCheckpointExpired(10'000'000 - 21 * 60'000));
    // Zero stands for no recorded time. Taken as a real time it would be 10,000,000 ms old and
    // long expired.
    EXPECT_FALSE(AiChatFreshnessHelper::isCheckpointExpired(0));
}

TEST(ChatFreshnessTest, TheFreshOverlaysNameTheRequestWhenThereIsOne)
{
    EXPECT_EQ(AiChatFreshnessHelper::freshDistinctGoalOverlay(QStringLiteral("  Add pricing  ")),
              QStringLiteral("## Fresh task (stale checklist cleared)\n"
                             "The user started a different request. Do NOT resume open checklist items from an earlier "
                             "turn in this chat. Build a short checklist for **this** request only (typically 2\u20135 "
                             "steps), make the edit, then verify if needed.\n\n### User request\nAdd pricing"));
    // A blank request leaves out the request heading altogether, so the text ends with the general
    // instruction.
    EXPECT_EQ(AiChatFreshnessHelper::freshBaselineOverlay(QStringLiteral(" ")),
              QStringLiteral("## Fresh turn (stale checklist cleared)\n"
                             "Do not resume an old explore/fix checklist from this chat. Treat this like a new "
                             "conversation: run baseline verify, fix every Analyzer/PROBLEMS error with "
                             "```orvane-str-replace``` if dirty, then answer or implement what the user asked below."));
}

namespace {

// Chat A on screen, its last reply the dark-mode offer, its checkpoint set
// by each case.
class ResumeSectionTest : public AssistantFixture {
public:
    ResumeSectionTest()
    {
        world.openProjectId = kProjectId;
        assistant().chat()._projectId = kProjectId;
        // The helpers below reach the checkpoint through the first chat in this list, so A has to
        // stay in front.
        assistant().chat()._chats = {projectChat(QStringLiteral("A"))};
        selectChat(assistant(), QStringLiteral("A"));
        AiAssistantTranscript &transcript = assistant().transcript();
        transcript._messages = {chatMessage(QStringLiteral("u1"), MessageRole::user, QStringLiteral("Add login"),
                                            QStringLiteral("A")),
                                chatMessage(QStringLiteral("a1"), MessageRole::assistant, kOverlayDarkOffer,
                                            QStringLiteral("A"))};
        // The messages were assigned directly, past the transcript's own methods, so the revision
        // is raised by hand to mark the change.
        transcript._transcriptRevision += 1;
    }

    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }

    // Takes A's scope from the synchronous call and runs the lookup to its end. It can clear the
    // stored checkpoint as a side effect, which is why each case sets one first.
    std::optional<QString> resolve(const QString &request)
    {
        TurnScope scope;
        assistant().core()._runWithTurnSync(QStringLiteral("A"), [&](const TurnScope &bound) { scope = bound; });
        return runTask(runner()._resolveHarnessResumeSection(scope, std::nullopt, request));
    }

    void setCheckpoint(qint64 updatedAtMs)
    {
        AiHarnessCheckpoint checkpoint;
        checkpoint.goal = QStringLiteral("Add the login screen");
        checkpoint.openTodos = {QStringLiteral("Wire login form")};
        checkpoint.updatedAtMs = updatedAtMs;
        assistant().chat()._chats.first().harnessCheckpoint = checkpoint.toMap();
    }

    // A cleared checkpoint is an empty map, so emptiness is the whole test.
    bool checkpointKept() { return !assistant().chat()._chats.first().harnessCheckpoint.isEmpty(); }
};

} // namespace

TEST_F(ResumeSectionTest, TheCheckpointDecidesBetweenTheConfirmationAndAFreshSection)
{
    // Read from the shared clock, so that the ages in the table do not depend on the time of the
    // run.
    const qint64 now = Clock::instance().nowMs();
    // An expired checkpoint is cleared, but the offer can still be accepted. In "the same work"
    // the reply "dark" shares no word with the checkpoint, yet it is under eight characters and so
    // never counts as another goal. The last request shares "login" and "form" with the checklist
    // and accepts nothing, so the checkpoint stays and no section is returned.
    const struct {
        const char *name;
        qint64 updatedAtMs;
        QString request;
        std::optional<QString> section;
        bool kept;
    } cases[] = {
        {"expired", now - 21 * 60'000, QStringLiteral("dark"), overlayFor(QStringLiteral("dark")), false},
        {"a status ask", now, QStringLiteral("is it production ready?"),
         AiChatFreshnessHelper::freshBaselineOverlay(QStringLiteral("is it production ready?")), false},
        {"another goal", now, QStringLiteral("Build a pricing table"),
         AiChatFreshnessHelper::freshDistinctGoalOverlay(QStringLiteral("Build a pricing table")), false},
        {"the same work", now, QStringLiteral("dark"), overlayFor(QStringLiteral("dark")), true},
        {"the same work, no offer taken", now, QStringLiteral("fix the login form layout"), std::nullopt, true},
    };
    for (const auto &c : cases) {
        // Set anew for each case, since the case before may have cleared it.
        setCheckpoint(c.updatedAtMs);
        EXPECT_EQ(resolve(c.request), c.section) << c.name;
        EXPECT_EQ(checkpointKept(), c.kept) << c.name;
    }
    // Without a checkpoint only the confirmation counts.
    assistant().chat()._chats.first().harnessCheckpoint.clear();
    EXPECT_EQ(resolve(QStringLiteral("dark")), overlayFor(QStringLiteral("dark")));
}
