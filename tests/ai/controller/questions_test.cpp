#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kAskChat = QStringLiteral("A");
// The message id that addresses the reply still being streamed. An answer to its question q1 is
// held under "streaming:q1" until the reply is sealed.
const QString kLive = QStringLiteral("streaming");
// The refusal returned when neither the typed text nor the picked options yield an answer.
const QString kChooseAnswer = QStringLiteral("Choose an option or type your own answer.");

// Option ids are the lower-cased labels, so the label "Blue" gets the id "blue". Tests pick by id
// and expect the label back, which keeps the two from being confused.
AiQuestionPrompt askedQuestion(const QString &id, const QString &prompt, const QStringList &labels)
{
    AiQuestionPrompt question;
    question.id = id;
    question.prompt = prompt;
    for (const QString &label : labels)
        question.options.append(AiQuestionOption{label.toLower(), label, std::nullopt, false});
    return question;
}

const AiQuestionPrompt &colourQuestion()
{
    static const AiQuestionPrompt question =
        askedQuestion(QStringLiteral("q1"), QStringLiteral("Q1"), {QStringLiteral("A1"), QStringLiteral("Blue")});
    return question;
}

const AiQuestionPrompt &layoutQuestion()
{
    static const AiQuestionPrompt question =
        askedQuestion(QStringLiteral("q2"), QStringLiteral("Q2"), {QStringLiteral("Grid"), QStringLiteral("List")});
    return question;
}

// The order of the list becomes the order of the blocks in the reply, and the combined answer
// prompt is expected to follow it.
QString replyAsking(const QList<AiQuestionPrompt> &questions)
{
    QString text = QStringLiteral("Before I build it:");
    for (const AiQuestionPrompt &question : questions)
        text += QStringLiteral("\n\n") + AiAskBridgeHelper::fence(question);
    return text;
}

// Chat A open and on screen, its transcript loaded by the test; the chat's
// turn is busy unless a test says otherwise, so a sent answer waits in the
// chat's queue where the test can read it.
class QuestionsTest : public AssistantFixture {
public:
    QuestionsTest()
    {
        useAppStorage();
        world.openProjectId = kProjectId;
        ChatSessionModel chat;
        chat.uid = kAskChat;
        chat.projectId = kProjectId;
        chat.title = QStringLiteral("Colours");
        // The chat has to be in the store before loadForProject runs, because the project's
        // listing is where the assistant finds it.
        store.put(QStringLiteral("Projects/P/Chats/") + kAskChat, chat.toMap(false));
        // The chat comes from the project's listing and is opened as the
        // user opens it.
        assistant().loadForProject();
        settleWrites();
        assistant().selectChat(kAskChat);
        pumpFrames();
        settleWrites();
        turn()->setActiveTurn(true);
    }

    AiAssistantQuestions &questions() { return assistant().questions(); }
    // Tests call this repeatedly and count on getting the same session for the chat each time:
    // text streamed through one call is read back through another.
    std::shared_ptr<TurnSession> turn() { return assistant().core().ensureTurnSession(kAskChat); }

    // The message goes straight into the transcript's list, so the revision is raised by hand to
    // mark the change.
    void addReply(const QString &id, const QString &content)
    {
        AiAssistantTranscript &transcript = assistant().transcript();
        transcript._messages.append(chatMessage(id, MessageRole::assistant, content, kAskChat));
        transcript._transcriptRevision += 1;
    }

    // The live reply of the turn on screen now reads `text`.
    void streamLive(const QString &text)
    {
        // The leg text is emptied first because a chunk is appended to what is there. Without
        // that, a second call in one test would leave both replies in the live text.
        std::shared_ptr<TurnSession> session = turn();
        session->replaceLegText(QString());
        session->appendStreamingChunk(text);
        session->materializeStreamingLegText();
    }

    // Returns nullopt when there is no error, otherwise the message for the user. Nullopt does not
    // prove that a prompt was sent or even that this answer was stored: it also comes back while
    // other questions are open and for a repeated answer. Tests therefore check the stored answer
    // or the queue as well.
    std::optional<QString> answer(const QString &messageId, const AiQuestionPrompt &question,
                                  const std::optional<QString> &typed, const QStringList &picked = {})
    {
        return runTask(assistant().submitQuestionAnswer(messageId, typed, question, picked));
    }
};

} // namespace

TEST_F(QuestionsTest, TwoQuestionsSendNothingUntilBothAreAnsweredThenOnePromptInQuestionOrder)
{
    addReply(QStringLiteral("r1"), replyAsking({colourQuestion(), layoutQuestion()}));
    // Both blocks must parse before the rest means anything: with a single question found, the
    // first answer would already complete the message.
    ASSERT_EQ(questions()._questionsForAssistantMessage(QStringLiteral("r1")).size(), 2);

    EXPECT_EQ(answer(QStringLiteral("r1"), colourQuestion(), std::nullopt, {QStringLiteral("a1")}), std::nullopt);
    EXPECT_TRUE(queuedTexts(kAskChat).isEmpty());
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("r1"), QStringLiteral("q1")), QStringLiteral("A1"));
    EXPECT_TRUE(questions()._assistantMessageHasUnansweredQuestions(QStringLiteral("r1")));
    // An answer is given once: a second one changes nothing.
    EXPECT_EQ(answer(QStringLiteral("r1"), colourQuestion(), QStringLiteral("Blue")), std::nullopt);
    // The repeated submission also returned nullopt, so the unchanged "A1" is what shows that
    // "Blue" was ignored.
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("r1"), QStringLiteral("q1")), QStringLiteral("A1"));

    // Typed text wins over a picked option.
    EXPECT_EQ(answer(QStringLiteral("r1"), layoutQuestion(), QStringLiteral("  A2 "), {QStringLiteral("grid")}),
              std::nullopt);
    // One queued prompt holds both answers, each as its question and an arrow line, with a blank
    // line between. The typed "  A2 " arrives trimmed, and the picked "grid" leaves no trace.
    EXPECT_EQ(queuedTexts(kAskChat), QStringList({QStringLiteral("[Answer] Q1\n\u2192 A1\n\n[Answer] Q2\n\u2192 A2")}));
    EXPECT_FALSE(questions()._assistantMessageHasUnansweredQuestions(QStringLiteral("r1")));
    // The answers are stored with the chat's transcript.
    EXPECT_EQ(assistant().transcript()._questionAnswersForMessages(assistant().transcript().messages()).size(), 2);
}

TEST_F(QuestionsTest, TheAnswerIsTheTypedTextElseThePickedLabelsInPickOrder)
{
    struct Case {
        const char *name;
        std::optional<QString> typed;
        QStringList picked;
        // Empty when the submission must be refused and nothing stored.
        std::optional<QString> stored;
    };
    // " Teal " is trimmed and beats the picked option. Blank text counts as none, so picking blue
    // then a1 gives "Blue, A1", although the question lists A1 first. An unknown id such as
    // "green" adds no label and is refused just like an empty submission.
    const QList<Case> cases = {
        {"typed text and an option", QStringLiteral(" Teal "), {QStringLiteral("blue")}, QStringLiteral("Teal")},
        {"blank text, two options", QStringLiteral("  "), {QStringLiteral("blue"), QStringLiteral("a1")},
         QStringLiteral("Blue, A1")},
        {"an option the question lacks", std::nullopt, {QStringLiteral("green")}, std::nullopt},
        {"nothing", std::nullopt, {}, std::nullopt},
    };
    // Gives each case a reply of its own, r1 to r4. An answer is given once per message and
    // question, so on a shared reply the first case's "Teal" would block the later ones.
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString replyId = QStringLiteral("r") + QString::number(++index);
        addReply(replyId, replyAsking({colourQuestion()}));
        const std::optional<QString> result = answer(replyId, colourQuestion(), c.typed, c.picked);
        EXPECT_EQ(result, c.stored ? std::nullopt : std::optional<QString>(kChooseAnswer));
        EXPECT_EQ(assistant().questionAnswerFor(replyId, QStringLiteral("q1")), c.stored);
    }
}

TEST_F(QuestionsTest, AFailedSendWithdrawsEveryAnswerOfTheMessageSoTheUserCanAnswerAgain)
{
    addReply(QStringLiteral("r1"), replyAsking({colourQuestion(), layoutQuestion()}));
    // An idle chat with a waiting prompt refuses a new one.
    turn()->setActiveTurn(false);
    AiPromptQueueItem waiting;
    waiting.id = QStringLiteral("w1");
    waiting.chatId = kAskChat;
    waiting.text = QStringLiteral("earlier");
    holdQueuedPrompts(kAskChat, {waiting});

    // Accepted without trouble because the second question is still open, so no send is attempted
    // yet.
    EXPECT_EQ(answer(QStringLiteral("r1"), colourQuestion(), QStringLiteral("A1")), std::nullopt);
    EXPECT_EQ(answer(QStringLiteral("r1"), layoutQuestion(), QStringLiteral("A2")),
              QStringLiteral("Wait for queued messages to send first."));
    // This answer was accepted by an earlier call, yet it goes too. Left in place it could not be
    // given again, since a second answer to the same question is ignored.
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("r1"), QStringLiteral("q1")), std::nullopt);
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("r1"), QStringLiteral("q2")), std::nullopt);
    EXPECT_TRUE(questions().streamingAnswers().isEmpty());
    EXPECT_TRUE(assistant().transcript()._questionAnswersForMessages(assistant().transcript().messages()).isEmpty());

    // A different text from the first attempt shows that this is a newly stored answer. The second
    // question is open again, so nothing is sent and no refusal comes back.
    EXPECT_EQ(answer(QStringLiteral("r1"), colourQuestion(), QStringLiteral("Blue")), std::nullopt);
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("r1"), QStringLiteral("q1")), QStringLiteral("Blue"));
}

TEST_F(QuestionsTest, AnAnswerOnTheLiveReplyFollowsItsSealButNeverAnswersALaterQuestionOfTheSameId)
{
    const QString asking = replyAsking({colourQuestion(), layoutQuestion()});
    streamLive(asking);
    // Stored under the live id. The layout question stays open, which keeps the answer from being
    // sent.
    EXPECT_EQ(answer(kLive, colourQuestion(), QStringLiteral("Red")), std::nullopt);
    EXPECT_TRUE(questions()._assistantMessageHasUnansweredQuestions(kLive));

    // Sealed as r1, which already holds an answer of its own for q2.
    addReply(QStringLiteral("r1"), asking);
    // Keys have the form message id, colon, question id, so this entry belongs to r1 alone.
    questions().mergeAnswers({{QStringLiteral("r1:q2"), QStringLiteral("Grid")}});
    // Carries "Red" from the live reply over to r1 and leaves the "Grid" that r1 already holds
    // untouched.
    questions()._rebindStreamingQuestionAnswers(QStringLiteral("r1"));
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("r1"), QStringLiteral("q1")), QStringLiteral("Red"));
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("r1"), QStringLiteral("q2")), QStringLiteral("Grid"));

    // The next reply asks "q1" again: the old answer is not its answer.
    const QString askingAgain = replyAsking({colourQuestion()});
    streamLive(askingAgain);
    // Rebinding must have cleared the live key. A leftover "Red" would pass for the answer to this
    // new question, which has the same id.
    EXPECT_EQ(assistant().questionAnswerFor(kLive, QStringLiteral("q1")), std::nullopt);
    EXPECT_TRUE(questions()._assistantMessageHasUnansweredQuestions(kLive));
    // Answering the old reply's question meanwhile does not answer it either.
    addReply(QStringLiteral("r0"), replyAsking({layoutQuestion(), colourQuestion()}));
    // r0 asks two questions so that this answer leaves one open and sends nothing.
    EXPECT_EQ(answer(QStringLiteral("r0"), colourQuestion(), QStringLiteral("Blue")), std::nullopt);
    addReply(QStringLiteral("r2"), askingAgain);
    questions()._rebindStreamingQuestionAnswers(QStringLiteral("r2"));
    // The second rebind had no live answer to move, and the "Blue" given to r0 stays with r0.
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("r2"), QStringLiteral("q1")), std::nullopt);
    EXPECT_TRUE(questions()._assistantMessageHasUnansweredQuestions(QStringLiteral("r2")));
    // r1 ended up with both answers, but through merging and rebinding, which do not send a prompt
    // the way a submitted answer does.
    EXPECT_TRUE(queuedTexts(kAskChat).isEmpty());
}

TEST_F(QuestionsTest, TheAskToolsQuestionIsWrittenIntoTheLiveReplyOnce)
{
    streamLive(QStringLiteral("Let me check one thing."));
    questions()._injectOrvaneAskFence(colourQuestion());
    questions()._injectOrvaneAskFence(colourQuestion());

    const QString text = turn()->record().currentStreamText;
    // Counts the opening marker of the block, so a second injection of the same question would
    // give 2.
    EXPECT_EQ(text.count(QStringLiteral("```orvane-question")), 1) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Let me check one thing.\n\n```orvane-question")));
    const QList<AiQuestionPrompt> asked = questions()._questionsForAssistantMessage(kLive);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().prompt, QStringLiteral("Q1"));
}

TEST_F(QuestionsTest, ParsedQuestionsAreCachedPerContentAndTheCacheEmptiesAtSixtyFourReplies)
{
    for (int i = 0; i < 64; ++i) {
        const QString id = QStringLiteral("r") + QString::number(i);
        addReply(id, replyAsking({colourQuestion()}));
        // Asking for the questions is what fills the cache, so each reply is parsed here once, r0
        // to r63.
        ASSERT_EQ(questions()._questionsForAssistantMessage(id).size(), 1);
    }
    EXPECT_EQ(questions().parsedQuestionMessageCount(), 64);
    addReply(QStringLiteral("r64"), replyAsking({layoutQuestion()}));
    // The earlier replies all ask q1, so getting q2 shows that this result was parsed from r64's
    // own text.
    EXPECT_EQ(questions()._questionsForAssistantMessage(QStringLiteral("r64")).first().id, QStringLiteral("q2"));
    // With 64 replies held, the 65th empties the cache and is then stored itself, leaving 1.
    EXPECT_EQ(questions().parsedQuestionMessageCount(), 1);

    // A changed reply is parsed again; a user message and an unknown id ask nothing.
    assistant().transcript()._messages.last().content = replyAsking({colourQuestion(), layoutQuestion()});
    // The text changed under the same id and without a new revision, so the cached result has to
    // be matched against the content.
    EXPECT_EQ(questions()._questionsForAssistantMessage(QStringLiteral("r64")).size(), 2);
    assistant().transcript()._messages.append(
        chatMessage(QStringLiteral("u1"), MessageRole::user, replyAsking({colourQuestion()}), kAskChat));
    // The user message carries a well-formed question block, so its role is the sole reason for
    // the empty result.
    EXPECT_TRUE(questions()._questionsForAssistantMessage(QStringLiteral("u1")).isEmpty());
    EXPECT_TRUE(questions()._questionsForAssistantMessage(QStringLiteral("nowhere")).isEmpty());
    EXPECT_FALSE(questions()._assistantMessageHasUnansweredQuestions(QStringLiteral("nowhere")));
}

namespace {

// Spliced into the tool events below, so they all describe the same question.
const QByteArray kAskArgs = R"({"id":"q1","prompt":"Which colour?","options":[{"id":"red","label":"Red"}]})";

// A run whose agent calls the ask tool: still open, then completed.
QList<QByteArray> askingRunEvents()
{
    // The raw strings of the tool events stop right after "args":, then kAskArgs supplies the
    // object and the closing braces end payload and event. The same call c1 is reported three
    // times, twice running and once completed, yet must produce one question block.
    return {
        R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"One question first."}]}}})",
        R"({"seq":2,"event":"message","payload":{"type":"tool_call","name":"orvane_ask","status":"running","call_id":"c1","args":)"
            + kAskArgs + "}}",
        R"({"seq":3,"event":"message","payload":{"type":"tool_call","name":"orvane_ask","status":"running","call_id":"c1","args":)"
            + kAskArgs + "}}",
        R"({"seq":4,"event":"message","payload":{"type":"tool_call","name":"orvane_ask","status":"completed","call_id":"c1","args":)"
            + kAskArgs + "}}",
        R"({"seq":5,"event":"done","payload":{"status":"finished","runId":"run-Q1"}})",
    };
}

// Starts without the seeded chat and busy turn of QuestionsTest, so the prompt can run instead of
// waiting in the queue.
class AskToolRunTest : public AssistantFixture {};

} // namespace

// The panel's road: a new chat's prompt runs on the loopback gateway, and the
// user answers the question while the reply still streams.
TEST_F(AskToolRunTest, TheAskToolsQuestionStreamsOnceAndItsLiveAnswerStaysWithTheSealedReply)
{
    scriptRun(QStringLiteral("run-Q1"), askingRunEvents());
    const std::optional<QString> chatId = runTask(assistant().chat().createChat());
    ASSERT_TRUE(chatId);
    AiAssistantQuestions &questions = assistant().questions();
    bool answered = false;
    // Ends the connection below when the test returns, since the handler refers to local variables
    // of the test.
    QObject context;
    const std::shared_ptr<TurnSession> live = assistant().core().ensureTurnSession(*chatId);
    // Connected before the prompt is sent, so that the moment the block appears is not missed. The
    // handler writes the answer directly into the map: submitting it would complete the reply's
    // single question and send a prompt of its own.
    QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, &context, [&] {
        // The card shows once the live reply holds the question block.
        if (answered || !live->record().currentStreamText.contains(QStringLiteral("```orvane-question")))
            return;
        // What the question card stores for the live reply.
        questions._questionAnswers.insert(QStringLiteral("streaming:q1"), QStringLiteral("Red"));
        // Limits the handler to one insertion. A later change could otherwise put "streaming:q1"
        // back after the answer has moved to the sealed reply.
        answered = true;
    });

    auto out = observe(assistant().sendPrompt(QStringLiteral("Paint the header")));
    driveUntil([&out] { return out->done; }, 15000);
    // Driving can also end on its limit, so completion is checked before the result is read.
    ASSERT_TRUE(out->done);
    // The result is an optional inside an optional. An empty outer one means the task gave no
    // value and turns into "<failed>", so it cannot be mistaken for the inner nullopt that means
    // no error.
    EXPECT_EQ(out->value.value_or(QStringLiteral("<failed>")), std::nullopt);
    EXPECT_TRUE(answered);

    std::optional<MessageModel> reply;
    // Keeps the last assistant message in the transcript, which is the sealed reply.
    for (const MessageModel &message : assistant().transcript().messages()) {
        if (message.role == MessageRole::assistant)
            reply = message;
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->content.count(QStringLiteral("```orvane-question")), 1) << reply->content.toStdString();
    EXPECT_EQ(assistant().questionAnswerFor(reply->uid, QStringLiteral("q1")), QStringLiteral("Red"));
    // The answer was moved, not copied: the live id no longer holds it, so the next streamed reply
    // starts unanswered.
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("streaming"), QStringLiteral("q1")), std::nullopt);
    EXPECT_FALSE(questions._assistantMessageHasUnansweredQuestions(reply->uid));
}
