/*
 * Checks how a prompt is handled around an agent run: instant replies to stray input, the
 * conversation text, summary and working memory gathered for the agent's prompt, and the choice of
 * agent mode. The fixture stores two chat records, lets the listing load them and opens A; the
 * tests then overwrite the controller's transcript list directly and call its parts either
 * unbound, which here reads the open chat, or inside a turn scope bound to A. Turn state sits in a
 * session per chat, while the store, the snapshot cache and the fake clock are shared, so each
 * test prepares these before it delivers anything.
 */
#include "app/ai/composer/ai_context_history_file_helper.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_turn_context_preparation.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/core/clock.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/query.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/scripted_context_work.h"

#include <QDir>
#include <QFile>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kRouteChat = QStringLiteral("A");
const QString kRouteOtherChat = QStringLiteral("B");
// Compared character for character with what the controller produces, so a change of wording there
// has to be made here too.
const QString kRouteCutOff = QStringLiteral("Looks like that message got cut off — what did you want to do next?");
const QString kRouteSaveFailed = QStringLiteral("Could not save the assistant reply. Check your connection.");

// The chat defaults to A; a message meant for B has to name its chat, or it will count as part of
// A's conversation.
MessageModel routeTestMessage(const QString &id, MessageRole role, const QString &text,
                             const QString &chatId = kRouteChat)
{
    return AssistantFixture::chatMessage(id, role, text, chatId);
}

// Gives the collection without a trailing slash; callers append a slash and the message id to
// reach one document.
QString routeTestMessagesPath(const QString &chatId)
{
    return AppConstant::projectDocumentPath(AssistantFixture::kProjectId) + QStringLiteral("/")
           + AppConstant::chatsSubcollection + QStringLiteral("/") + chatId + QStringLiteral("/")
           + AppConstant::chatMessagesSubcollection;
}

QString routeTestChatPath(const QString &chatId)
{
    return AppConstant::projectDocumentPath(AssistantFixture::kProjectId) + QStringLiteral("/")
           + AppConstant::chatsSubcollection + QStringLiteral("/") + chatId;
}

// A coroutine, because the scripted route hook has to return a task. It never suspends: the
// outcome is ready as soon as it is awaited, with the given mode pinned and the second field left
// empty.
QCoro::Task<AiTurnModeRouteOutcome> routeTestOutcome(AiAgentMode mode)
{
    co_return AiTurnModeRouteOutcome{AiTurnModeRouteResult::pinned(mode), std::nullopt};
}

// Chat A of project P selected, with its record in the chat list.
class AssistantTurnRoutingTest : public AssistantFixture {
public:
    // Both records are put in the store before the project is loaded, and A is selected only once
    // that load has settled, so the selection finds a chat that is already listed.
    AssistantTurnRoutingTest()
    {
        for (const QString &id : {kRouteChat, kRouteOtherChat}) {
            ChatSessionModel chat;
            chat.uid = id;
            chat.projectId = kProjectId;
            chat.title = QStringLiteral("Chat ") + id;
            store.put(routeTestChatPath(id), chat.toMap(false));
        }
        // The chats come from the project's listing; A is opened as the
        // user opens it.
        assistant().loadForProject();
        settleWrites();
        assistant().selectChat(kRouteChat);
        pumpFrames();
        settleWrites();
    }

    AiAssistantToolsCore &tools() { return assistant().toolsCore(); }
    AiAssistantSend &send() { return assistant().send(); }
    AiAssistantChat &chats() { return assistant().chat(); }
    AiAssistantCore &core() { return assistant().core(); }
    // A mutable reference to the controller's own list. Assigning to it replaces what is shown
    // without writing to the store or the snapshot cache, which is why some tests fill those
    // separately.
    QList<MessageModel> &transcript() { return assistant().transcript()._messages; }

    // The chat's record changes in the store; the listing brings it in.
    void setChat(const ChatSessionModel &chat)
    {
        store.put(routeTestChatPath(chat.uid), chat.toMap(false));
        settleWrites();
    }

    // Chat A's turn for its user message "a1", streaming for 1.5 s.
    std::shared_ptr<TurnSession> beginTurnOfChatA()
    {
        // The caller keeps this shared pointer, so it can still read the session's record after
        // the turn has ended.
        std::shared_ptr<TurnSession> turn = core().ensureTurnSession(kRouteChat);
        turn->setStreaming(true);
        turn->setActiveTurn(true);
        turn->bindPrompt(QStringLiteral("a1"));
        // The start is stamped before the clock moves on by 1500 ms, so a reply delivered straight
        // afterwards has a duration of exactly 1500.
        turn->markStreamStarted(clock.nowMs());
        turn->setPhaseLabel(QStringLiteral("Preparing turn…"));
        // One earlier message is captured, so a delivered reply makes this list two long and a
        // refused one leaves it at one.
        turn->captureContextMessages(QList<MessageModel>{
            routeTestMessage(QStringLiteral("a0"), MessageRole::assistant, QStringLiteral("Hello."))});
        clock.advance(1500);
        return turn;
    }

    void deliverInstantReplyForChatA(const QString &text)
    {
        // Runs the delivery under a scope bound to A whichever chat is on screen. The lambda only
        // passes on the task it gets, and the task is drained before this helper returns.
        AiAssistantSend &tools = send();
        auto out = observe(core()._runWithTurn<void>(kRouteChat, [&tools, text](TurnScope scope) {
            return tools._deliverInstantComposerReply(scope, kRouteChat, kProjectId, text);
        }));
        drain(out, 1000);
        // Holds for the failing save as well: delivery reports that through the log and the
        // prompt's delivery error, not by letting an exception out of the task.
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        settleWrites();
    }
};

} // namespace

// Pins the length limit from both sides. At 320 characters the quoted reply ends in its own Z; at
// 321 it becomes 317 letters and an ellipsis, 318 characters in all, so the cut goes below the
// limit and not just down to it.
TEST_F(AssistantTurnRoutingTest, ARecentReplyOf320CharactersIsRepeatedWholeAndOneOf321IsCut)
{
    struct Case {
        qsizetype length;
        QString shown;
    };
    const Case cases[] = {
        {320, QString(319, QLatin1Char('a')) + QLatin1Char('Z')},
        {321, QString(317, QLatin1Char('a')) + QStringLiteral("…")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        // The single Z at the very end shows whether the tail survived: length 320 gives 319 times
        // "a" and then Z, the same text the first case expects back.
        transcript() = {routeTestMessage(QStringLiteral("m0"), MessageRole::user, QStringLiteral("Make it blue")),
                        routeTestMessage(QStringLiteral("m1"), MessageRole::assistant,
                                         QString(c.length - 1, QLatin1Char('a')) + QLatin1Char('Z'))};
        const QString reply = send()._composerShortCircuitReply(TurnScope::unbound(), QStringLiteral("qwzx"));
        EXPECT_EQ(reply, QStringLiteral("`qwzx` doesn't read as a real request — likely a stray keystroke or a "
                                        "message that didn't finish.\n\n")
                             + c.shown + QStringLiteral("\n\nWhat do you want next?"));
    }
    // Two characters at most are a message cut off, whatever came before.
    EXPECT_EQ(send()._composerShortCircuitReply(TurnScope::unbound(), QStringLiteral("k")), kRouteCutOff);
}

// The quoted reply is reduced to its prose before it is repeated. When nothing is left after that,
// the quote and its blank line disappear and the closing question follows the opening directly.
TEST_F(AssistantTurnRoutingTest, TheReminderRepeatsTheLastRepliesProseWithoutItsWorkLog)
{
    // The 400 letters inside the write block are more than the 320 a quoted reply may have. If the
    // blocks were removed after the length check, or not at all, the prose would not come out
    // whole.
    const QString work = QStringLiteral("```orvane-thinking\nplan\n```\n```orvane-write path=\"lib/main.dart\"\n")
                         + QString(400, QLatin1Char('x')) + QStringLiteral("\n```\n");
    const QString prose = QStringLiteral("The cart now keeps its items after a restart.");
    const QString opening = QStringLiteral("`qwzx` doesn't read as a real request — likely a stray keystroke or a "
                                           "message that didn't finish.");
    const struct {
        const char *what;
        QString stored;
        QString reply;
    } cases[] = {
        {"a reply with its work log", work + prose, opening + QStringLiteral("\n\n") + prose
                                                        + QStringLiteral("\n\nWhat do you want next?")},
        {"a work log without prose", work, opening + QStringLiteral("\n\nWhat do you want next?")},
    };
    // Sending goes through the controller's public entry here, so the chat the prompt will land in
    // is confirmed first.
    ASSERT_EQ(chats().openChatTabIds(), QStringList{kRouteChat});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset in each round, since sending appends to the list: two seeded messages, the prompt
        // and the instant reply make the four checked below, with the reply at index 3.
        transcript() = {routeTestMessage(QStringLiteral("m0"), MessageRole::user, QStringLiteral("Make it blue")),
                        routeTestMessage(QStringLiteral("m1"), MessageRole::assistant, c.stored)};
        // Sent as the composer sends it, answered by the program itself.
        auto out = observe(assistant().sendPrompt(QStringLiteral("qwzx")));
        // Without this wait the checks could read the transcript before the reply has been
        // appended.
        ASSERT_TRUE(driveUntil([&out] { return out->done; }, 1000));
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
        settleWrites();
        ASSERT_EQ(transcript().size(), 4);
        EXPECT_EQ(transcript().at(3).content, c.reply);
    }
}

// Looking back for a reply to quote passes over entries that carry no real answer: blank text,
// error texts, an error in JSON form and the program's own instant replies. Otherwise a second
// stray keystroke would quote the answer to the first.
TEST_F(AssistantTurnRoutingTest, TheRecentReplySkipsErrorsAndEarlierInstantReplies)
{
    const QString real = QStringLiteral("The header is blue now.");
    // The last entry has a shorter opening sentence than the one sent in the tests above and is
    // still skipped, so recognising an instant reply does not depend on its full wording.
    const QString newest[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("Error: the run failed"),
        QStringLiteral(R"({"error":{"code":"gateway_error","message":"upstream"}})"),
        QStringLiteral("Service Unavailable"),
        kRouteCutOff,
        QStringLiteral("`qwzx` doesn't read as a real request — likely a stray keystroke.\n\nWhat do you want next?"),
    };
    for (const QString &text : newest) {
        SCOPED_TRACE(text.toStdString());
        // The real reply is stored with two leading spaces and expected without them, so the
        // result is trimmed. The user message after it must not stop the search either.
        transcript() = {routeTestMessage(QStringLiteral("m0"), MessageRole::assistant, QStringLiteral("  ") + real),
                        routeTestMessage(QStringLiteral("m1"), MessageRole::assistant, text),
                        routeTestMessage(QStringLiteral("m2"), MessageRole::user, QStringLiteral("qwzx"))};
        EXPECT_EQ(send()._recentAssistantPlainText(TurnScope::unbound()), real);
    }
    // When an instant reply is the only assistant message the result is nullopt, not an empty
    // string.
    transcript() = {routeTestMessage(QStringLiteral("m0"), MessageRole::user, QStringLiteral("hi")),
                    routeTestMessage(QStringLiteral("m1"), MessageRole::assistant, kRouteCutOff)};
    EXPECT_EQ(send()._recentAssistantPlainText(TurnScope::unbound()), std::nullopt);
}

TEST_F(AssistantTurnRoutingTest, AnInstantReplyForAnotherChatIsCachedAndSavedWhileTheShownTranscriptStays)
{
    // The turn starts while A is still open; moving to B afterwards gives the case of a reply
    // arriving for a chat that is no longer on screen.
    std::shared_ptr<TurnSession> turn = beginTurnOfChatA();
    assistant().selectChat(kRouteOtherChat);
    pumpFrames();
    settleWrites();
    // Replaces whatever the selection of B loaded with one known message, so a reply leaking into
    // the visible list would show as a second entry.
    transcript() = {routeTestMessage(QStringLiteral("b0"), MessageRole::user, QStringLiteral("Unrelated"),
                                     kRouteOtherChat)};
    MessageModel prompt = routeTestMessage(QStringLiteral("a1"), MessageRole::user, QStringLiteral("k"));
    prompt.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
    // The prompt exists in the store and in the snapshot cache before delivery, in the pending
    // state it has while waiting for an answer.
    store.put(routeTestMessagesPath(kRouteChat) + QStringLiteral("/a1"), prompt.toMap(false));
    AiChatMessageSnapshotCache::instance().put(kRouteChat, {prompt});
    // Read after all the preparation, so the difference of one found at the end comes from the
    // delivery alone.
    const qint64 revision = assistant().transcript().transcriptRevision();

    deliverInstantReplyForChatA(kRouteCutOff);

    // The reply is appended to the context the session captured, behind "a0". This is the turn's
    // own list and does not depend on which chat is shown.
    ASSERT_TRUE(turn->record().agentContextMessages);
    const MessageModel reply = turn->record().agentContextMessages->last();
    EXPECT_EQ(reply.role, MessageRole::assistant);
    EXPECT_EQ(reply.chatId, kRouteChat);
    EXPECT_EQ(reply.content, kRouteCutOff);
    // The 1500 ms the fake clock was moved between the start of the stream and the delivery.
    EXPECT_EQ(reply.durationMs, 1500);
    // Shown chat B is left as it was.
    ASSERT_EQ(transcript().size(), 1);
    EXPECT_EQ(transcript().first().uid, QStringLiteral("b0"));
    // Cached for A's next paint, parsed once, and saved under A.
    const std::optional<QList<MessageModel>> cached = AiChatMessageSnapshotCache::instance().peek(kRouteChat);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->last().uid, reply.uid);
    EXPECT_TRUE(AiMessageDisplayCache::instance().hasEntry(reply.uid));
    // Looked up under the same id as in the context and the cache, so all three copies are one
    // message and not three separately made ones.
    const std::optional<QVariantMap> stored = store.read(routeTestMessagesPath(kRouteChat) + QLatin1Char('/') + reply.uid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("content")).toString(), kRouteCutOff);
    EXPECT_EQ(stored->value(QStringLiteral("role")).toString(), QStringLiteral("assistant"));
    // The turn is over, and nothing was billed.
    EXPECT_FALSE(turn->record().isStreaming);
    EXPECT_FALSE(turn->record().isActiveTurn);
    // Ending the turn also clears the bound prompt, the start time and the phase label set at its
    // beginning; a leftover would make the session look as if it were still at work.
    EXPECT_EQ(turn->record().pendingTurnUserMessageId, std::nullopt);
    EXPECT_EQ(turn->record().streamStartedAt, std::nullopt);
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, std::nullopt);
    // The revision goes up by one even though the visible list is unchanged.
    EXPECT_EQ(assistant().transcript().transcriptRevision(), revision + 1);
    EXPECT_EQ(ledgerTurnCount(), 0);
    EXPECT_EQ(turn->record().turnBillingAccumulator.totalBilled(), 0);
    // The failing save logs under this name, so its absence shows that no error was swallowed on
    // the way.
    EXPECT_FALSE(logs.contains(QStringLiteral("ControllerAiAssistant._deliverInstantComposerReply")));
}

// Here A is the chat on screen. A failed save must not take the reply away again or leave the turn
// running: the text stays in the transcript, the error is attached to the prompt, and the session
// is closed as after a success.
TEST_F(AssistantTurnRoutingTest, AnInstantReplyThatCannotBeSavedStaysShownMarksThePromptFailedAndEndsTheTurn)
{
    std::shared_ptr<TurnSession> turn = beginTurnOfChatA();
    transcript() = {routeTestMessage(QStringLiteral("a1"), MessageRole::user, QStringLiteral("k"))};
    // Without an open project there is no collection to save the reply in.
    world.openProjectId.reset();
    // Given a value on purpose, so that finding it empty afterwards proves the delivery dropped
    // it.
    tools()._contextCaches.contextWindow = ConversationContextWindow{};

    deliverInstantReplyForChatA(kRouteCutOff);

    ASSERT_EQ(transcript().size(), 2);
    EXPECT_EQ(transcript().last().content, kRouteCutOff);
    // The shown transcript changed: its context window is computed afresh.
    EXPECT_FALSE(tools()._contextCaches.contextWindow);
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._deliverInstantComposerReply: ")), 1);
    // The error is kept under the id of the user message, because that is the prompt left without
    // a saved answer.
    EXPECT_EQ(assistant().delivery().deliveryErrorForUserMessage(QStringLiteral("a1")), kRouteSaveFailed);
    EXPECT_FALSE(turn->record().isStreaming);
    EXPECT_FALSE(turn->record().isActiveTurn);
    EXPECT_EQ(turn->record().pendingTurnUserMessageId, std::nullopt);
}

// The abort is checked before anything is changed. Transcript and context keep their single
// message, and the streaming flag stays set, because this path leaves the session exactly as it
// found it.
TEST_F(AssistantTurnRoutingTest, AbortedTurnsGetNoInstantReply)
{
    std::shared_ptr<TurnSession> turn = beginTurnOfChatA();
    transcript() = {routeTestMessage(QStringLiteral("a1"), MessageRole::user, QStringLiteral("k"))};
    // Marked after the turn has begun and before delivery, the order in which a user's stop
    // overtakes a reply that is about to be added.
    core()._markUserAbortedTurn(kRouteChat);

    deliverInstantReplyForChatA(kRouteCutOff);

    EXPECT_EQ(transcript().size(), 1);
    EXPECT_EQ(turn->record().agentContextMessages->size(), 1);
    EXPECT_TRUE(turn->record().isStreaming);
}

// Covers an empty chat, exactly twelve messages and one too many. With 13 the first kept index is
// 1, so "text 0" falls out; with 12 the bound is 0 and everything stays.
TEST_F(AssistantTurnRoutingTest, RelevanceReadsTheLastTwelveContextMessages)
{
    for (const int count : {0, 12, 13}) {
        SCOPED_TRACE(count);
        QList<MessageModel> messages;
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            // Roles alternate and the expected list takes both, so the limit counts messages of
            // either side and keeps them oldest first.
            messages.append(routeTestMessage(QStringLiteral("m%1").arg(i), i % 2 ? MessageRole::assistant
                                                                                : MessageRole::user,
                                             QStringLiteral("text %1").arg(i)));
            if (i >= count - 12)
                expected.append(QStringLiteral("text %1").arg(i));
        }
        transcript() = messages;
        EXPECT_EQ(assistant().turnContextPreparation()._conversationTextsForRelevance(TurnScope::unbound()), expected);
    }
}

// The limit is applied to the raw transcript and the filters run afterwards, so a limit of 4 can
// yield a single turn.
TEST_F(AssistantTurnRoutingTest, ConversationTurnsLeaveOutTheRunningPromptOtherChatsAndBlanks)
{
    transcript() = {
        routeTestMessage(QStringLiteral("m0"), MessageRole::user, QStringLiteral("Add a login screen")),
        routeTestMessage(QStringLiteral("m1"), MessageRole::assistant, QStringLiteral("Added lib/login.dart.")),
        routeTestMessage(QStringLiteral("x0"), MessageRole::user, QStringLiteral("Elsewhere"), kRouteOtherChat),
        routeTestMessage(QStringLiteral("m2"), MessageRole::assistant, QStringLiteral("   ")),
        routeTestMessage(QStringLiteral("m3"), MessageRole::user, QStringLiteral("Now a logout button")),
    };
    // Binding "m3" is what makes it the running prompt; it is left out of the turns because it is
    // the request being answered, not history.
    core().ensureTurnSession(kRouteChat)->bindPrompt(QStringLiteral("m3"));
    struct Case {
        std::optional<int> maxMessages;
        QList<AiConversationTurn> turns;
    };
    const AiConversationTurn user{QStringLiteral("Add a login screen"), QStringLiteral("User")};
    const AiConversationTurn assistantTurn{QStringLiteral("Added lib/login.dart."), QStringLiteral("Assistant")};
    // With 4 the window is m1, x0, m2 and m3, of which the other chat's, the blank one and the
    // running prompt go, leaving m1. With 2 it is m2 and m3, so nothing remains. Filtering first
    // would give both turns in either case. No limit at all differs from 0, which gives none.
    const Case cases[] = {
        {std::nullopt, {user, assistantTurn}},
        {4, {assistantTurn}},
        {2, {}},
        {0, {}},
    };
    for (const Case &c : cases) {
        // Only a label for the failure message: -1 stands for the case without a limit.
        SCOPED_TRACE(c.maxMessages.value_or(-1));
        EXPECT_EQ(tools().promptSections()._conversationTurnsFromContextWindow(TurnScope::unbound(), c.maxMessages), c.turns);
    }
}

TEST_F(AssistantTurnRoutingTest, TheSummaryAndItsHistoryPathNeedASummaryAndAHistoryToUpload)
{
    struct Case {
        const char *name;
        QString summary;
        bool historyFile;
        std::optional<QString> summarySection;
        std::optional<QString> path;
    };
    // The second case stores the summary with spaces around it and expects it trimmed. The last
    // one shows that a history file alone is not enough: the path is offered only beside a
    // summary.
    const Case cases[] = {
        {"neither", QString(), false, std::nullopt, std::nullopt},
        {"summary without history", QStringLiteral(" Login done. "), false, QStringLiteral("Login done."),
         std::nullopt},
        {"summary and history", QStringLiteral("Login done."), true, QStringLiteral("Login done."),
         QStringLiteral(".orvane/chat-history.md")},
        {"history without summary", QString(), true, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The history is a real file that outlives a round of the loop, so the one written by an
        // earlier case has to go first.
        QFile::remove(AiContextHistoryFileHelper::instance().historyPathForChat(kRouteChat));
        if (c.historyFile) {
            runTask(AiContextHistoryFileHelper::instance().appendFoldedTurns(
                kRouteChat, {routeTestMessage(QStringLiteral("m0"), MessageRole::user, QStringLiteral("Add login"))}));
        }
        // The record is taken from the listing again in every round and changed in one field, so
        // the rest of the chat stays as it is listed.
        ChatSessionModel chat = listedChat(kRouteChat).value();
        chat.conversationSummary = c.summary;
        setChat(chat);
        EXPECT_EQ(tools().promptSections()._conversationSummaryForAgentPrompt(TurnScope::unbound()), c.summarySection);
        EXPECT_EQ(tools().promptSections()._conversationHistoryPathForAgentPrompt(TurnScope::unbound()), c.path);
    }
    selectChat(assistant(), std::nullopt);
    EXPECT_EQ(tools().promptSections()._conversationSummaryForAgentPrompt(TurnScope::unbound()), std::nullopt);
    EXPECT_EQ(tools().promptSections()._conversationHistoryPathForAgentPrompt(TurnScope::unbound()), std::nullopt);
}

TEST_F(AssistantTurnRoutingTest, TheWorkingMemoryIsTheChatsStoredOne)
{
    ChatSessionModel chat = listedChat(kRouteChat).value();
    // A chat without stored memory gives an empty memory object, but no section at all for the
    // prompt, so the agent never sees a heading with nothing under it.
    EXPECT_EQ(tools().promptSections()._workingMemoryForChat(TurnScope::unbound()), AiContextWorkingMemory{});
    EXPECT_EQ(tools().promptSections()._workingMemoryForAgentPrompt(TurnScope::unbound()), std::nullopt);

    AiContextWorkingMemory memory;
    memory.activeGoal = QStringLiteral("Ship the login screen");
    memory.editedPaths = {QStringLiteral("lib/login.dart")};
    // The memory is stored in the record in its map form; comparing it with the original below
    // therefore also checks that it survives the way into the map and back.
    chat.contextWorkingMemory = memory.toMap();
    setChat(chat);

    EXPECT_EQ(tools().promptSections()._workingMemoryForChat(TurnScope::unbound()), memory);
    const std::optional<QString> section = tools().promptSections()._workingMemoryForAgentPrompt(TurnScope::unbound());
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->startsWith(QStringLiteral("## Working memory (this Orvane chat — binding)")))
        << section->toStdString();
    EXPECT_TRUE(section->contains(QStringLiteral("Ship the login screen")));
    // Another chat given by the caller is read instead.
    const ChatSessionModel other = listedChat(kRouteOtherChat).value();
    EXPECT_EQ(tools().promptSections()._workingMemoryForChat(TurnScope::unbound(), other), AiContextWorkingMemory{});
    // Without any chat the memory is empty.
    selectChat(assistant(), std::nullopt);
    EXPECT_EQ(tools().promptSections()._workingMemoryForChat(TurnScope::unbound()), AiContextWorkingMemory{});
}

// A notice needs a change from the chat's previous mode and a concrete mode to name. Its wording
// depends on the composer: with auto it reads as auto resolving to the mode, with a pinned mode as
// a switch. Routed auto says nothing, although the previous mode was ask.
TEST_F(AssistantTurnRoutingTest, RoutingMakesTheModeStickyAndAnnouncesOnlyARealSwitch)
{
    struct Case {
        const char *name;
        AiAgentMode composer;
        AiAgentMode previous;
        AiAgentMode routed;
        std::optional<QString> notice;
    };
    const Case cases[] = {
        {"auto to ask", AiAgentMode::auto_, AiAgentMode::plan, AiAgentMode::ask, QStringLiteral("Auto → Ask")},
        {"auto stays plan", AiAgentMode::auto_, AiAgentMode::plan, AiAgentMode::plan, std::nullopt},
        {"pinned agent", AiAgentMode::agent, AiAgentMode::ask, AiAgentMode::agent,
         QStringLiteral("Switched to Agent Mode")},
        {"routed auto", AiAgentMode::auto_, AiAgentMode::ask, AiAgentMode::auto_, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<AiAgentMode> sticky;
        ScriptedContextWork work;
        // The hook records the third argument, the mode the chat is handed over with, and answers
        // with the mode of the case. That mode is copied into the lambda, while the recorded one
        // is written through a reference.
        work.route = [&sticky, routed = c.routed](AiAgentMode, bool, std::optional<AiAgentMode> chatMode, QString) {
            sticky = chatMode;
            return routeTestOutcome(routed);
        };
        world.contextWork = &work;
        assistant().setAgentMode(c.composer);
        // Cleared so that a notice found later was set by this round's routing.
        chats()._effectiveModeNotice.reset();
        // The previous mode is planted both in the current-turn field and in the table by chat, as
        // routing has to update the two together.
        tools()._turnAgentMode = c.previous;
        tools()._agentModeByChatId.insert(kRouteChat, c.previous);
        core().ensureTurnSession(kRouteChat)->bindPrompt(QStringLiteral("a1"));

        AiTurnContextPreparation &routing = assistant().turnContextPreparation();
        auto out = observe(core()._runWithTurn<void>(kRouteChat, [&routing](TurnScope scope) {
            return routing._routeModeForTurn(scope, kRouteChat, QStringLiteral("What does the header do?"));
        }));
        drain(out, 100);

        // Routing must hand over the old mode before it stores the new one; in the other order the
        // router would be told its own answer.
        EXPECT_EQ(sticky, c.previous);
        EXPECT_EQ(tools()._agentModeByChatId.value(kRouteChat), c.routed);
        EXPECT_EQ(tools()._turnAgentMode, c.routed);
        // The session keeps the mode for this turn as well, apart from the table by chat.
        EXPECT_EQ(core().ensureTurnSession(kRouteChat)->record().effectiveAgentModeForTurn, c.routed);
        EXPECT_EQ(assistant().effectiveModeNotice(), c.notice);
        // The notice goes after three seconds.
        clock.advance(3000);
        pumpFrames();
        EXPECT_EQ(assistant().effectiveModeNotice(), std::nullopt);
        // The world holds a plain pointer to an object local to this round, so it is taken back
        // before that object is destroyed.
        world.contextWork = nullptr;
    }
}

TEST_F(AssistantTurnRoutingTest, AStrayKeystrokeIsAnsweredInTheChatWithoutARunOrBilling)
{
    ASSERT_EQ(chats().openChatTabIds(), QStringList{kRouteChat});
    transcript() = {routeTestMessage(QStringLiteral("m0"), MessageRole::user, QStringLiteral("Make it blue")),
                    routeTestMessage(QStringLiteral("m1"), MessageRole::assistant, QStringLiteral("It is blue now."))};

    // Opening the project and the chat has already caused requests; only those from this point on
    // are examined.
    const qsizetype requestsBefore = server.requests().size();
    auto out = observe(assistant().sendPrompt(QStringLiteral("k")));
    ASSERT_TRUE(driveUntil([&out] { return out->done; }, 1000));
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    // Two layers: the outer optional is set because the task finished with a value, and the value
    // itself is an empty optional.
    EXPECT_EQ(out->value, std::optional<std::optional<QString>>(std::optional<QString>()));
    settleWrites();

    ASSERT_EQ(transcript().size(), 4);
    EXPECT_EQ(transcript().at(2).content, QStringLiteral("k"));
    EXPECT_EQ(transcript().at(3).content, kRouteCutOff);
    EXPECT_EQ(transcript().at(3).role, MessageRole::assistant);
    // The two seeded messages exist only in the transcript list, so the two documents found are
    // the prompt and its instant reply.
    const QList<DocumentSnapshot> stored = runTask(store.shared()->get(Query(routeTestMessagesPath(kRouteChat)))).docs;
    ASSERT_EQ(stored.size(), 2);
    // Neither document may stay pending: a prompt stored that way would still count as waiting for
    // its answer.
    for (const DocumentSnapshot &doc : stored)
        EXPECT_NE(doc.data.value(QStringLiteral("assistantDeliveryStatus")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(ledgerTurnCount(), 0);
    // The queue may ask the machine for a run it started; nothing else goes out.
    // The selection also reads the chat's agent branches, in the background.
    const QList<FakeRequest> requests = server.requests();
    for (qsizetype i = requestsBefore; i < requests.size(); ++i) {
        const QByteArray path = requests.at(i).headers.value("x-orvane-workspace-path");
        EXPECT_TRUE(path == "/v1/prompt-queue" || path == "/v1/agent-branches") << path.toStdString();
    }
    EXPECT_FALSE(assistant().isTurnBusy(kRouteChat));
}
