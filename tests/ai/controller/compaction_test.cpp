/*
 * Tests how a chat's turns that no longer fit the model's context window are folded into a stored
 * summary, on a fake clock, an in-memory chat store and a stubbed model call. The fixture puts a
 * transcript and a chat record in place, runs the compaction, then compares the listed chat, the
 * stored document, the history file, the recorded model calls and the log. The summary text comes
 * from the stub when a root and credentials are at hand and no turn streams, and otherwise from a
 * fixed digest of the turns. Later tests cover billing, failed writes, the eight-second limit, and
 * the delayed compaction that a near-limit usage report sets off. Tests with a table of cases
 * rebuild the state a case depends on before running it, since the fixture object is shared by the
 * whole loop.
 */
#include "app/ai/activity/ai_cursor_context_estimator.h"
#include "app/ai/composer/ai_context_history_file_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_context_budget.h"
#include "app/ai/controller/ai_conversation_compaction.h"
#include "app/ai/markup/ai_conversation_summary_helper.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/model/cursor_model_definition.h"
#include "app/core/clock.h"
#include "app/platform/app_constant.h"
#include "app/remote/embedded_functions.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kFoldChat = QStringLiteral("A");
const QString kFoldOtherChat = QStringLiteral("B");
// Given to the user as a personal key by the tests that want a model call; its text is distinctive
// so that a search of the log for it is meaningful.
const QString kFoldKey = QStringLiteral("pk-secret-summary-key");
// Long enough that the context estimate caps it at 55 % of the 32K window:
// of two such replies only the newer fits.
const qsizetype kFoldLongReplyLength = 61600;

MessageModel foldTestMessage(const QString &id, MessageRole role, const QString &text,
                            const QString &chatId = kFoldChat)
{
    return AssistantFixture::chatMessage(id, role, text, chatId);
}

// Pads the lead with ten-letter blocks until the limit is reached, so the result can run slightly
// past it: with the four-character lead "One " it is 4 + 6160 * 10 = 61604 characters. The
// differing leads keep the two long replies apart in assertions.
QString foldTestLongReply(const QString &lead)
{
    QString text = lead;
    while (text.size() < kFoldLongReplyLength)
        text += QStringLiteral("abcdefghij");
    return text;
}

// Builds the same document path for seeding and for reading back, so a test that compares stored
// state looks at the record putChat wrote.
QString foldTestChatPath(const QString &chatId)
{
    return AppConstant::projectDocumentPath(AssistantFixture::kProjectId) + QStringLiteral("/")
           + AppConstant::chatsSubcollection + QStringLiteral("/") + chatId;
}

// Chat A of project P selected with four messages, on a 32K context budget,
// the fixed context counted one token per character. The summary's model
// call is a fake that records what it was asked and answers as told.
class CompactionTest : public AssistantFixture {
public:
    CompactionTest()
    {
        // One token per character makes the sizes countable by hand: the four short messages come
        // to 18 + 21 + 19 + 23 = 81 tokens, far below the budget.
        AiCursorContextEstimator::setTokenCounterForTest([](const QString &text) { return qint64(text.size()); });
        AiCursorContextEstimator::setMcpEstimator([](const QString &) { return qint64(0); });
        // The stub captures this fixture, so it must not outlive it; the destructor takes it out
        // again.
        AiConversationSummaryHelper::setMetaGenerate(
            [this](AiConversationSummaryMetaCall call) { return answerMeta(std::move(call)); });
        assistant().chat()._selectedModelId = QStringLiteral("claude-haiku-4-5");
        contextBudget().restoreContextBudgetTierId(QStringLiteral("low"));
        selectChat(assistant(), kFoldChat);
    }
    ~CompactionTest() override
    {
        // Background work has to finish while the stub and the counters are still installed,
        // because a task still running could otherwise call into a fixture that is being
        // destroyed. The three hooks are static, so they are emptied here to keep them from
        // reaching the next test.
        settleBackgroundWork();
        AiConversationSummaryHelper::setMetaGenerate({});
        AiCursorContextEstimator::setTokenCounterForTest({});
        AiCursorContextEstimator::setMcpEstimator({});
    }

    AiAssistantToolsCore &tools() { return assistant().toolsCore(); }
    AiContextBudget &contextBudget() { return assistant().toolsCore().contextBudget(); }
    AiConversationCompaction &compaction() { return assistant().compaction(); }
    AiAssistantChat &chats() { return assistant().chat(); }

    // Stands in for the model. The call is recorded before any waiting, so a test sees it even
    // when the answer comes too late to be used.
    QCoro::Task<AiConversationSummaryMetaAnswer> answerMeta(AiConversationSummaryMetaCall call)
    {
        metaCalls.append(call);
        // A copy: the task takes what it returns.
        AiConversationSummaryMetaAnswer answer = metaReply;
        if (metaDelayMs > 0)
            co_await Clock::delay(metaDelayMs);
        co_return answer;
    }

    // Two short messages that fit next to each other: only the manual
    // exclusion keeps them out of the window.
    void useShortTranscript(const QStringList &excluded = {QStringLiteral("m0"), QStringLiteral("m1")})
    {
        assistant().transcript()._messages = {
            foldTestMessage(QStringLiteral("m0"), MessageRole::user, QStringLiteral("Add a login screen")),
            foldTestMessage(QStringLiteral("m1"), MessageRole::assistant, QStringLiteral("Added lib/login.dart.")),
            foldTestMessage(QStringLiteral("m2"), MessageRole::user, QStringLiteral("Now a logout button")),
            foldTestMessage(QStringLiteral("m3"), MessageRole::assistant, QStringLiteral("Added it to the header.")),
        };
        putChat(kFoldChat, excluded);
    }

    // Two long replies: the older one and the prompt before it no longer fit.
    void useLongTranscript(const QString &summary = QString(), const QString &throughId = QString())
    {
        assistant().transcript()._messages = {
            foldTestMessage(QStringLiteral("m0"), MessageRole::user, QStringLiteral("Add a login screen")),
            foldTestMessage(QStringLiteral("m1"), MessageRole::assistant, foldTestLongReply(QStringLiteral("One "))),
            foldTestMessage(QStringLiteral("m2"), MessageRole::user, QStringLiteral("Now a logout button")),
            foldTestMessage(QStringLiteral("m3"), MessageRole::assistant, foldTestLongReply(QStringLiteral("Two "))),
        };
        // The exclusions already name what does not fit, as the budget's
        // synchronisation stores them.
        putChat(kFoldChat, {QStringLiteral("m0"), QStringLiteral("m1")}, summary, throughId);
    }

    // Seeds the chat in both places the code under test may look, the store and the controller's
    // loaded list. Writing just one of them would let the two disagree before the test begins.
    void putChat(const QString &id, const QStringList &excluded, const QString &summary = QString(),
                 const QString &throughId = QString())
    {
        ChatSessionModel chat;
        chat.uid = id;
        chat.projectId = kProjectId;
        chat.title = QStringLiteral("Chat ") + id;
        chat.excludedFromContextMessageIds = excluded;
        chat.conversationSummary = summary;
        chat.conversationSummaryThroughMessageId = throughId;
        // A fixed time, one second after the epoch, so that seeded documents do not depend on when
        // the test runs.
        chat.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1000 * 1000);
        chat.updatedAt = chat.createdAt;
        store.put(foldTestChatPath(id), chat.toMap(false));
        QList<ChatSessionModel> &list = chats()._chats;
        // Replaces a chat already listed instead of appending a second one with the same id, since
        // lookups by id would then be ambiguous. This is what lets a test reseed chat A
        // repeatedly.
        for (ChatSessionModel &known : list) {
            if (known.uid == id) {
                known = chat;
                return;
            }
        }
        list.append(chat);
    }

    // An unknown chat yields an empty model, so an empty summary alone does not prove that the
    // chat exists. storedChat behaves the same way for a document that is not there.
    ChatSessionModel chatNamed(const QString &id) { return listedChat(id).value_or(ChatSessionModel{}); }
    QVariantMap storedChat(const QString &id) { return store.read(foldTestChatPath(id)).value_or(QVariantMap{}); }
    QString storedSummary(const QString &id)
    {
        return storedChat(id).value(QStringLiteral("conversationSummary")).toString();
    }
    // Returns an empty string when the file cannot be opened, which is how tests check that no
    // turns were written to the history.
    QString historyText(const QString &chatId)
    {
        QFile file(AiContextHistoryFileHelper::instance().historyPathForChat(chatId));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    // Starts the compaction without waiting for it, so that a test can control how far time moves
    // and look at the state in between.
    std::shared_ptr<Observed<void>> startCompaction(const QString &chatId = kFoldChat)
    {
        return observe(compaction().prepareContextCompactionForSend(chatId));
    }
    // Runs a compaction to its end, allowing 1000 ms of clock time, and then lets pending writes
    // land. The last step matters because the save may still be under way when the compaction
    // itself returns. An error that escapes fails the test, so failures the code handles itself
    // have to be looked for in the log.
    void compact(const QString &chatId = kFoldChat)
    {
        auto out = startCompaction(chatId);
        drain(out, 1000);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        settleWrites();
    }

    QList<AiConversationSummaryMetaCall> metaCalls;
    // The default answer carries no usage; the billing test fills that in for each case.
    AiConversationSummaryMetaAnswer metaReply{QStringLiteral("Login screen added in lib/login.dart."), std::nullopt};
    qint64 metaDelayMs = 0;
};

} // namespace

// The through id names the last turn the summary already covers. Turns after it are folded, and if
// it is empty or not found among the outside turns, all of them are. With a, b, c outside, "a"
// leaves b and c, while "c" leaves nothing.
TEST_F(CompactionTest, TheTurnsToFoldFollowTheSummarysThroughId)
{
    const QList<MessageModel> outside{foldTestMessage(QStringLiteral("a"), MessageRole::user, QStringLiteral("1")),
                                      foldTestMessage(QStringLiteral("b"), MessageRole::assistant, QStringLiteral("2")),
                                      foldTestMessage(QStringLiteral("c"), MessageRole::user, QStringLiteral("3"))};
    struct Case {
        const char *name;
        QList<MessageModel> outside;
        QString throughId;
        QStringList folded;
    };
    const Case cases[] = {
        {"nothing outside", {}, QStringLiteral("a"), {}},
        {"no through id", outside, QString(), {"a", "b", "c"}},
        {"through id gone", outside, QStringLiteral("x"), {"a", "b", "c"}},
        {"through id first", outside, QStringLiteral("a"), {"b", "c"}},
        {"through id last", outside, QStringLiteral("c"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList folded;
        for (const MessageModel &message : AiConversationCompaction::_messagesToFoldForSummary(c.outside, c.throughId))
            folded.append(message.uid);
        EXPECT_EQ(folded, c.folded);
    }
}

TEST_F(CompactionTest, AChatWhoseMessagesAllFitHasItsSummaryCleared)
{
    useShortTranscript({});
    // Must follow useShortTranscript, which has just stored the chat with an empty summary.
    putChat(kFoldChat, {}, QStringLiteral("Earlier: the login screen."), QStringLiteral("m1"));

    compact();

    EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, QString());
    // The through id has to go together with the text: left behind, it would mark turns as covered
    // by a summary that no longer exists.
    EXPECT_EQ(chatNamed(kFoldChat).conversationSummaryThroughMessageId, QString());
    EXPECT_EQ(storedSummary(kFoldChat), QString());
    EXPECT_EQ(storedChat(kFoldChat).value(QStringLiteral("conversationSummaryThroughMessageId")).toString(), QString());
    EXPECT_TRUE(metaCalls.isEmpty());
}

TEST_F(CompactionTest, AnUpToDateSummaryMakesNoCallAndNoWrite)
{
    // With the key set a model call would be possible, so the absence of one shows that the
    // up-to-date through id prevented it.
    world.user->personalCursorApiKey = kFoldKey;
    useLongTranscript(QStringLiteral("Login screen added."), QStringLiteral("m1"));
    // Confirms the setup: m2 and m3 are in the window, so m0 and m1 are outside, and the through
    // id m1 is the last of them. That leaves no turn to fold.
    ASSERT_EQ(assistant().contextWindow().messages.size(), 2);
    const QVariantMap before = storedChat(kFoldChat);

    compact();

    EXPECT_TRUE(metaCalls.isEmpty());
    // Compares the whole document, so a write that changed another field, such as the update time,
    // would be noticed too.
    EXPECT_EQ(storedChat(kFoldChat), before);
    EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, QStringLiteral("Login screen added."));
    EXPECT_EQ(historyText(kFoldChat), QString());
}

// Each case seeds a different earlier summary and expects the same end state: the model's answer
// replaces the old text and the through id moves to m1, the last turn outside the window. In "one
// new turn" the through id m0 means that just the assistant reply m1 is sent.
TEST_F(CompactionTest, TurnsOutsideTheWindowAreFoldedThroughTheModelWithTheUsersKey)
{
    world.user->personalCursorApiKey = kFoldKey;
    struct Case {
        const char *name;
        QString summary;
        QString throughId;
        // What the model is asked to fold, after its heading.
        QString userMessage;
    };
    // Ends right after the reply's lead and is compared as a prefix, so the test does not fix how
    // much of the 61604-character reply is passed on.
    const QString both = QStringLiteral("## New turns to fold in\nUser:\nAdd a login screen\n\nAssistant:\nOne ");
    const Case cases[] = {
        {"first summary", QString(), QString(), both},
        // Re-included messages moved the through id out of reach: all of
        // them are folded again into what the summary holds.
        {"through id gone", QStringLiteral("Old summary."), QStringLiteral("m-gone"),
         QStringLiteral("## Existing summary\nOld summary.\n\n") + both},
        {"one new turn", QStringLiteral("Old summary."), QStringLiteral("m0"),
         QStringLiteral("## Existing summary\nOld summary.\n\n## New turns to fold in\nAssistant:\nOne ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        metaCalls.clear();
        // Reseeding also overwrites the summary the previous case stored; without it the next case
        // would start from that one.
        useLongTranscript(c.summary, c.throughId);

        compact();

        ASSERT_EQ(metaCalls.size(), 1);
        const AiConversationSummaryMetaCall &call = metaCalls.first();
        EXPECT_EQ(call.mode, QStringLiteral("ask"));
        EXPECT_EQ(call.modelId, chats()._resolvedFirebaseModelId());
        EXPECT_EQ(call.projectRoot, QStringLiteral("cloud://P"));
        EXPECT_EQ(call.credentials.apiKey, kFoldKey);
        EXPECT_EQ(call.credentials.runToken, std::nullopt);
        EXPECT_TRUE(call.userMessage.startsWith(c.userMessage)) << call.userMessage.left(200).toStdString();
        EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, QStringLiteral("Login screen added in lib/login.dart."));
        EXPECT_EQ(chatNamed(kFoldChat).conversationSummaryThroughMessageId, QStringLiteral("m1"));
        EXPECT_EQ(storedSummary(kFoldChat), QStringLiteral("Login screen added in lib/login.dart."));
    }
    EXPECT_FALSE(logs.contains(kFoldKey));
}

// The summary is asked of the model the composer resolves to, with that
// model's own parameters: under Auto that is not the model last picked.
TEST_F(CompactionTest, TheSummaryGoesWithTheParametersOfTheModelItIsAskedOf)
{
    world.user->personalCursorApiKey = kFoldKey;
    const QString picked = assistant().selectedModelId();
    const std::optional<CursorModelDefinition> pickedDefinition = CursorModelCatalogHelper::definitionFor(picked);
    // The picked model needs a thinking parameter of its own, as otherwise there would be nothing
    // to mix up with that of the model asked.
    ASSERT_TRUE(pickedDefinition && pickedDefinition->thinkingParameter());
    assistant().setAutoModel(true);
    useLongTranscript();

    compact();

    ASSERT_EQ(metaCalls.size(), 1);
    const AiConversationSummaryMetaCall &call = metaCalls.first();
    ASSERT_NE(call.modelId, picked);
    const std::optional<CursorModelDefinition> asked = CursorModelCatalogHelper::definitionFor(call.modelId);
    ASSERT_TRUE(asked && asked->thinkingParameter());
    // Both models must name their parameter differently. If the ids were equal, the final check
    // would pass even with the picked model's parameters sent.
    ASSERT_NE(asked->thinkingParameter()->id, pickedDefinition->thinkingParameter()->id);
    ASSERT_TRUE(call.modelParams);
    EXPECT_EQ(call.modelParams->thinkingParameterId, asked->thinkingParameter()->id);
}

TEST_F(CompactionTest, TheFoldedTurnsAreKeptInTheRecoverableHistoryUnderHome)
{
    useShortTranscript();

    compact();

    const QString path = AiContextHistoryFileHelper::instance().historyPathForChat(kFoldChat);
    // The file lies under the home directory in a folder named after the chat id, so the histories
    // of different chats stay apart.
    EXPECT_EQ(path, QDir(homePath()).filePath(QStringLiteral(".orvane/rezerer/context/chats/A/history.md")));
    const QString text = historyText(kFoldChat);
    EXPECT_TRUE(text.startsWith(QStringLiteral("# Orvane conversation history (recoverable)\n\nThis file is outside "
                                               "the project export.")))
        << text.toStdString();
    // Just the fixed start of the heading is matched, because what follows it varies with the run.
    EXPECT_TRUE(text.contains(QStringLiteral("\n## Folded at ")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("### User\nAdd a login screen\n\n### Assistant\nAdded lib/login.dart.")))
        << text.toStdString();
    // m2 is still in the window, so it must not show up among the folded turns.
    EXPECT_FALSE(text.contains(QStringLiteral("Now a logout button")));
}

// Each case fails exactly one of the conditions for a model call while the other two hold, so each
// is shown to be enough to bring in the digest. The digest has one line per turn, with the role in
// front, and advances the through id just as a model summary does.
TEST_F(CompactionTest, WithoutRootOrCredentialsOrWhileATurnStreamsTheDigestIsDeterministic)
{
    const QString digest = QStringLiteral("- User: Add a login screen\n- Assistant: Added lib/login.dart.");
    struct Case {
        const char *name;
        bool key;
        bool root;
        bool streaming;
    };
    const Case cases[] = {
        {"no credentials", false, true, false},
        {"no root", true, false, false},
        {"streaming turn", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        metaCalls.clear();
        world.user->personalCursorApiKey = c.key ? std::optional<QString>(kFoldKey) : std::nullopt;
        world.ide.root = c.root ? std::optional<QString>(QStringLiteral("cloud://P")) : std::nullopt;
        // The session is created before the compaction so that its streaming flag is already set
        // when the compaction looks at it.
        std::shared_ptr<TurnSession> session = assistant().core().ensureTurnSession(kFoldChat);
        session->setStreaming(c.streaming);
        useShortTranscript();

        compact();

        EXPECT_TRUE(metaCalls.isEmpty());
        EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, digest);
        EXPECT_EQ(chatNamed(kFoldChat).conversationSummaryThroughMessageId, QStringLiteral("m1"));
        // While a turn streams the save runs on without being waited for;
        // it lands all the same.
        EXPECT_EQ(storedSummary(kFoldChat), digest);
        // A digest costs no model tokens, so nothing may be added to the turn's bill.
        EXPECT_EQ(session->record().turnBillingAccumulator.metaBilled(), 0);
        // Cleared so that no session is left streaming when the fixture settles its background
        // work.
        session->setStreaming(false);
    }
}

TEST_F(CompactionTest, LongRepliesAreCutInTheDigest)
{
    useLongTranscript();

    compact();

    // A cut reply is 400 characters long in the digest: 399 of its own, here "One " and 395
    // letters, plus the ellipsis. No key is set, so the digest is used rather than the model.
    const QString expected = QStringLiteral("- User: Add a login screen\n- Assistant: ")
                             + foldTestLongReply(QStringLiteral("One ")).left(399) + QStringLiteral("…");
    EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, expected);
}

// The summary is made in all three cases; just the charge differs. Billing needs both usage above
// zero and an open project, and when either is missing neither the turn's total nor the usage
// reports may change.
TEST_F(CompactionTest, TheSummaryIsBilledOnlyWithPositiveUsageAndAnOpenProject)
{
    EmbeddedFunctions::registerFunction(QStringLiteral("beginAiTurn"), [](QVariantMap request, QString)
                                                                           -> QCoro::Task<QVariantMap> {
        const QString chat = request.value(QStringLiteral("chatId")).toString();
        co_return QVariantMap{{QStringLiteral("turnId"), QStringLiteral("t-") + chat},
                              {QStringLiteral("runToken"), QStringLiteral("rt-secret-") + chat},
                              {QStringLiteral("reservedBillable"), 0},
                              {QStringLiteral("balanceAfter"), 50'000}};
    });
    // Declared outside the loop because the registered function holds a reference to it; each case
    // empties it before running.
    QList<QVariantMap> reports;
    EmbeddedFunctions::registerFunction(QStringLiteral("reportAiTurnUsage"),
                                        [&reports](QVariantMap request, QString) -> QCoro::Task<QVariantMap> {
                                            reports.append(request);
                                            co_return QVariantMap{{QStringLiteral("balanceAfter"), 40'000}};
                                        });
    struct Case {
        const char *name;
        AiVertexUsage usage;
        bool projectOpen;
        qint64 metaBilled;
    };
    const Case cases[] = {
        {"usage and project", {300, 200, 0, 0}, true, 500},
        {"no usage", {0, 0, 0, 0}, true, 0},
        {"no open project", {300, 200, 0, 0}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        metaCalls.clear();
        // Drops the previous case's session, whose accumulated total would otherwise carry over:
        // after the first case it already stands at 500.
        assistant().core()._removeTurnSession(kFoldChat);
        // The project is open while the billed turn begins in every case, and is closed afterwards
        // where the case asks for it. The test is then about the project being closed at billing
        // time, not about a turn that could not start.
        world.openProjectId = kProjectId;
        ASSERT_TRUE(openBilledTurn(kFoldChat));
        std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kFoldChat);
        // One billing token per model token.
        turn->bindInputTokenRate(100);
        turn->bindOutputTokenRate(100);
        ASSERT_TRUE(turn->record().runToken);
        world.openProjectId = c.projectOpen ? std::optional<QString>(kProjectId) : std::nullopt;
        metaReply.usage = c.usage;
        useShortTranscript();

        compact();

        // The billed turn's run token carries the call.
        ASSERT_EQ(metaCalls.size(), 1);
        // No personal key is set in this test, so the run token is what allows the call to be
        // made.
        EXPECT_EQ(metaCalls.first().credentials.runToken, turn->record().runToken);
        EXPECT_EQ(turn->record().turnBillingAccumulator.metaBilled(), c.metaBilled);
        if (c.metaBilled > 0) {
            ASSERT_EQ(reports.size(), 1);
            EXPECT_EQ(reports.first().value(QStringLiteral("note")).toString(),
                      QStringLiteral("Orvane AI — conversation summary"));
        } else {
            EXPECT_TRUE(reports.isEmpty());
        }
        EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, QStringLiteral("Login screen added in lib/login.dart."));
    }
    // The fake tokens start with this text, so a single search covers the token of any chat.
    EXPECT_FALSE(logs.contains(QStringLiteral("rt-secret")));
}

// The folded turns must be on disk before the summary replaces them, otherwise they could not be
// recovered. When that write fails, the chat stays as it was, and the error is logged once instead
// of reaching the caller, which compact checks.
TEST_F(CompactionTest, AFailedHistoryWriteKeepsTheSummaryUnstored)
{
    // Where the history folder should go, a file is in the way.
    QTemporaryDir blockedHome;
    QFile blocker(QDir(blockedHome.path()).filePath(QStringLiteral(".orvane")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Home is redirected after the blocking file is in place, so the history path now leads
    // through a regular file and its folders cannot be created.
    ScopedEnv home("HOME", blockedHome.path().toUtf8());
    useShortTranscript();
    const QVariantMap before = storedChat(kFoldChat);

    compact();

    EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, QString());
    EXPECT_EQ(storedChat(kFoldChat), before);
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant.prepareContextCompactionForSend summary: "
                                        "FileSystemException")),
              1)
        << logs.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(CompactionTest, ASummaryPastItsEightSecondsIsLoggedAndStillLandsOnItsOwnChat)
{
    world.user->personalCursorApiKey = kFoldKey;
    // Two seconds beyond the eight the caller is willing to wait, so the limit is reached first
    // and the answer still arrives later.
    metaDelayMs = 10000;
    putChat(kFoldOtherChat, {});
    useShortTranscript();

    const qint64 startedAt = clock.nowMs();
    auto out = startCompaction();
    drain(out, 8000);
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    // The caller is released exactly at the limit: it neither returns early nor waits for the slow
    // answer.
    EXPECT_EQ(clock.nowMs() - startedAt, 8000);
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant.prepareContextCompactionForSend summary: "
                                        "TimeoutException: Future not completed after 0:00:08.000000")),
              1)
        << logs.lines().join(QLatin1Char('\n')).toStdString();
    // Giving up on the wait stores nothing by itself, no digest either; the summary comes with the
    // late answer.
    EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, QString());

    // The user moves on to chat B before the summary arrives.
    selectChat(assistant(), kFoldOtherChat);
    // Chat A's messages are no longer in the transcript when the answer comes. The result must
    // therefore go by the chat the request was made for, not by the one on screen.
    assistant().transcript()._messages = {
        foldTestMessage(QStringLiteral("b0"), MessageRole::user, QStringLiteral("Unrelated"), kFoldOtherChat)};
    // Brings the clock to 10000 ms after the start, the moment the stub answers.
    clock.advance(2000);
    settleWrites();
    ASSERT_TRUE(pumpUntil([this] { return !chatNamed(kFoldChat).conversationSummary.isEmpty(); }));
    settleWrites();

    EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, QStringLiteral("Login screen added in lib/login.dart."));
    EXPECT_EQ(storedSummary(kFoldChat), QStringLiteral("Login screen added in lib/login.dart."));
    EXPECT_EQ(chatNamed(kFoldOtherChat).conversationSummary, QString());
    EXPECT_EQ(storedSummary(kFoldOtherChat), QString());
}

TEST_F(CompactionTest, ASummaryOfAChatWhoseMessagesAreNotAtHandChangesNoChat)
{
    world.user->personalCursorApiKey = kFoldKey;
    useShortTranscript();
    // A through id of m0 leaves m1 to be folded, and a key is set. If A's transcript were used by
    // mistake, there would be work to do and a model call would be recorded.
    putChat(kFoldChat, {QStringLiteral("m0"), QStringLiteral("m1")}, QStringLiteral("A's summary."),
            QStringLiteral("m0"));
    putChat(kFoldOtherChat, {});
    const QVariantMap beforeA = storedChat(kFoldChat);
    const QVariantMap beforeB = storedChat(kFoldOtherChat);

    // B is neither shown nor bound, and "gone" is no loaded chat: B is not
    // summarised from A's transcript, and A does not stand in for "gone".
    for (const QString &chatId : {kFoldOtherChat, QStringLiteral("gone")}) {
        SCOPED_TRACE(chatId.toStdString());
        // Both steps are called directly, since each has to find the chat by its id on its own:
        // one must not write a summary to the wrong chat, the other must not clear A's.
        auto ensuring = observe(compaction()._ensureConversationSummary(chatId));
        drain(ensuring, 1000);
        EXPECT_FALSE(ensuring->error) << failureOf(ensuring).toStdString();
        auto clearing = observe(compaction()._clearConversationSummaryIfPresent(chatId));
        drain(clearing, 1000);
        EXPECT_FALSE(clearing->error) << failureOf(clearing).toStdString();
    }
    settleWrites();

    EXPECT_TRUE(metaCalls.isEmpty());
    EXPECT_EQ(storedChat(kFoldChat), beforeA);
    EXPECT_EQ(storedChat(kFoldOtherChat), beforeB);
    EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, QStringLiteral("A's summary."));
    EXPECT_EQ(chatNamed(kFoldOtherChat).conversationSummary, QString());
    EXPECT_EQ(historyText(kFoldChat), QString());
    EXPECT_EQ(historyText(kFoldOtherChat), QString());
}

// A second report restarts the 600 ms wait. Reports at 0 and 300 ms lead to one run at 900 ms:
// nothing has happened at 600 or 899, and the last millisecond sets it off.
TEST_F(CompactionTest, TwoNearLimitReportsWithin600MsCompactOnce)
{
    useShortTranscript();
    const AiContextUsageReport nearLimit =
        ConversationContextHelper::buildCursorUsageReport({0, 0, 0, 0, 0, 0, 0, 900, 0}, 1000, 1);
    ASSERT_TRUE(nearLimit.isNearLimit());
    int chipRedraws = 0;
    // Ties the connection to an object destroyed before the counter it updates, so a later signal
    // cannot reach a variable that is gone.
    QObject listener;
    QObject::connect(&assistant().usageChipSurface(), &ChangeNotifier::changed, &listener,
                     [&chipRedraws] { ++chipRedraws; });

    compaction()._maybeScheduleProactiveContextCompaction(nearLimit);
    clock.advance(300);
    compaction()._maybeScheduleProactiveContextCompaction(nearLimit);
    // The first report's 600 ms pass: the second one put the run off.
    for (const qint64 step : {300, 299}) {
        clock.advance(step);
        pumpFrames();
        EXPECT_EQ(chatNamed(kFoldChat).conversationSummary, QString());
        EXPECT_EQ(chipRedraws, 0);
    }

    clock.advance(1);
    // Both conditions are needed: before the run has begun it also counts as not running, and just
    // the summary shows that it took place.
    ASSERT_TRUE(pumpUntil([this] { return !compaction().isProactiveCompactionRunning()
                                          && !chatNamed(kFoldChat).conversationSummary.isEmpty(); }));
    settleWrites();
    EXPECT_EQ(chatNamed(kFoldChat).conversationSummaryThroughMessageId, QStringLiteral("m1"));
    EXPECT_EQ(chipRedraws, 1);
    // One heading means one fold; a second run would have appended the same turns again.
    EXPECT_EQ(historyText(kFoldChat).count(QStringLiteral("## Folded at ")), 1);
    // The recomputed chip is not near its limit: nothing more is scheduled.
    EXPECT_FALSE(compaction().isProactiveCompactionScheduled());
}

// The cases sit on both sides of the limit: 850 of 1000 counts as near it, 840 does not. Without a
// report or a selected chat nothing is scheduled, however full the window is.
TEST_F(CompactionTest, OnlyANearLimitReportOfAKnownChatSchedulesACompaction)
{
    useShortTranscript();
    struct Case {
        const char *name;
        std::optional<AiContextUsageReport> report;
        std::optional<QString> selected;
        bool scheduled;
    };
    const Case cases[] = {
        {"near limit", ConversationContextHelper::buildCursorUsageReport({0, 0, 0, 0, 0, 0, 0, 850, 0}, 1000, 0),
         kFoldChat, true},
        {"below", ConversationContextHelper::buildCursorUsageReport({0, 0, 0, 0, 0, 0, 0, 840, 0}, 1000, 0),
         kFoldChat, false},
        {"no report", std::nullopt, kFoldChat, false},
        {"no chat", ConversationContextHelper::buildCursorUsageReport({0, 0, 0, 0, 0, 0, 0, 900, 0}, 1000, 0),
         std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A run scheduled by the previous case would still be pending and make the next case look
        // scheduled.
        compaction().cancelProactiveCompaction();
        selectChat(assistant(), c.selected);
        compaction()._maybeScheduleProactiveContextCompaction(c.report);
        EXPECT_EQ(compaction().isProactiveCompactionScheduled(), c.scheduled);
    }
    compaction().cancelProactiveCompaction();
}

// Guards against a loop: if compaction cannot bring the window below its limit, each further
// report would otherwise start the same work again. A report is ignored until the window differs
// from the one last compacted.
TEST_F(CompactionTest, AWindowStillNearItsLimitAfterCompactionIsCompactedAgainOnlyOnceItChanged)
{
    useShortTranscript();
    const AiContextUsageReport nearLimit =
        ConversationContextHelper::buildCursorUsageReport({0, 0, 0, 0, 0, 0, 0, 900, 0}, 1000, 1);
    compaction()._maybeScheduleProactiveContextCompaction(nearLimit);
    clock.advance(600);
    ASSERT_TRUE(pumpUntil([this] { return !compaction().isProactiveCompactionRunning()
                                          && !chatNamed(kFoldChat).conversationSummary.isEmpty(); }));
    settleWrites();

    // The same window reported near its limit again: nothing new to fold.
    compaction()._maybeScheduleProactiveContextCompaction(nearLimit);
    EXPECT_FALSE(compaction().isProactiveCompactionScheduled());

    // The user types: the window changed, and it is looked at again.
    assistant().chat().setPromptText(QStringLiteral("And a footer"), false);
    compaction()._maybeScheduleProactiveContextCompaction(nearLimit);
    EXPECT_TRUE(compaction().isProactiveCompactionScheduled());
}
