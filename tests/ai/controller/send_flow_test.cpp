/*
 * Sends a first prompt through the controller from a new chat to the end of its turn, once against
 * a scripted gateway run and once with no gateway set, and checks what is left in the document
 * store, the token ledger, the analytics log and the controller. The fixture class collects status
 * labels from its construction on and remembers where the analytics log stood, so a test counts
 * only events logged after that point. Each test creates its chat first and takes the chat's turn
 * session before it sends, because that pointer is its way to the turn's record once the turn has
 * ended.
 */
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/core/app_container.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/query.h"
#include "app/platform/product_analytics_helper.h"
#include "app/remote/services.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kFlowPrompt = QStringLiteral("Add a login screen");
// The same sentence stands inside a raw JSON literal in flowRunEvents(), which cannot use this
// constant. Change both together, or the read-back at the end of the first test no longer finds
// the reply.
const QString kFlowReply = QStringLiteral("The login screen is in place.");

// The usage of 1000 input and 250 output tokens arrives twice, in its own event and again in the
// closing one, so the run also covers a total that is reported more than once.
QList<QByteArray> flowRunEvents()
{
    return {
        R"({"seq":1,"event":"message","payload":{"type":"thinking","text":"Reading the routes"}})",
        R"({"seq":2,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The login screen is in place."}]}}})",
        R"({"seq":3,"event":"message","payload":{"type":"usage","usage":{"inputTokens":1000,"outputTokens":250}}})",
        R"({"seq":4,"event":"done","payload":{"status":"finished","runId":"run-F1","usage":{"inputTokens":1000,"outputTokens":250}}})",
    };
}

// The panel's road: a new chat, then the first prompt, with the embedded
// back end answering the billing calls and the loopback gateway the run.
class SendFlowTest : public AssistantFixture {
public:
    SendFlowTest()
    {
        // The label is asked for on each change of the stream surface. A change without a label
        // adds no line, while an unchanged label is added again, so the list may hold repeats.
        QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, [this] {
            if (const std::optional<QString> label = assistant().streamDisplay().streamingStatusLabel())
                statusLines << *label;
        });
        eventsBefore = analytics().loggedEventCount();
    }

    QString newChat()
    {
        // An empty result is reported by EXPECT, not ASSERT, because ASSERT needs a function that
        // returns void. The helper then goes on with an empty id.
        const std::optional<QString> chatId = runTask(assistant().chat().createChat());
        EXPECT_TRUE(chatId);
        return chatId.value_or(QString());
    }

    // Gives nullopt for a prompt that went through, or the sentence the user would see. A send
    // that never finished gives a marker text instead, so it cannot pass for a success.
    std::optional<QString> send(const QString &prompt)
    {
        auto out = observe(assistant().sendPrompt(prompt));
        // Waits of the turn (polls, frames) pass; a request's own time limit
        // does not.
        driveUntil([&out] { return out->done; }, 15000);
        EXPECT_TRUE(out->done);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        return out->value.value_or(QStringLiteral("<not finished>"));
    }

    // Reads the stored documents directly, without the controller. The query asks for no order, so
    // callers must not rely on which message comes first.
    QList<QVariantMap> messageDocs(const QString &chatId)
    {
        const QString path = QStringLiteral("Projects/P/Chats/") + chatId + QStringLiteral("/Messages");
        QList<QVariantMap> docs;
        for (const DocumentSnapshot &doc : runTask(store.shared()->get(Query(path))).docs) {
            QVariantMap data = doc.data;
            // The document id goes in as "uid", which is the key the delivery errors are looked up
            // by in the second test.
            data.insert(QStringLiteral("uid"), doc.id);
            docs << data;
        }
        return docs;
    }

    QString turnRequestMessage() const
    {
        for (const FakeRequest &request : server.requests()) {
            // The gateway route is read from this header. The first match wins, and with no match
            // the empty result makes the caller's contains() check fail.
            if (request.headers.value("x-orvane-workspace-path") != "/v1/turns")
                continue;
            return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("message")).toString();
        }
        return QString();
    }

    static ProductAnalyticsHelper &analytics() { return appContainer().read<ProductAnalyticsHelper>(); }
    // The product events of this test, by name.
    QList<ProductAnalyticsEvent> events() const
    {
        return analytics().eventsSince(eventsBefore);
    }

    QStringList statusLines;
    qint64 eventsBefore = 0;
};

} // namespace

TEST_F(SendFlowTest, TheFirstPromptIsStoredBilledRunAndReadBackByANewController)
{
    scriptRun(QStringLiteral("run-F1"), flowRunEvents());
    const QString chatId = newChat();
    // The chat must start with a default title, or the rename checked further down would prove
    // nothing.
    ASSERT_EQ(assistant().chat()._findChatSession(chatId)->title, QStringLiteral("Conversation 1"));
    // The ended turn leaves the table; its session keeps what it ended with.
    const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);

    EXPECT_EQ(send(kFlowPrompt), std::nullopt);

    // The user message, stored and answered.
    const QList<QVariantMap> docs = messageDocs(chatId);
    ASSERT_EQ(docs.size(), 2);
    // Picks the user message by its role, as either document may come first. With exactly two
    // documents, the second is taken when the first is not the user's.
    const MessageModel user = MessageModel::fromMap(
        docs.at(0).value(QStringLiteral("role")) == QStringLiteral("user") ? docs.at(0) : docs.at(1), false);
    EXPECT_EQ(user.content, kFlowPrompt);
    // The message id has to be a random UUID, not a counter or a value built from the chat.
    EXPECT_EQ(QUuid::fromString(user.uid).version(), QUuid::Random);
    // The chat is a stored chat named from the prompt.
    EXPECT_FALSE(assistant().chat().isDraftChat(chatId));
    const QString title = AiChatDisplayHelper::chatTitleFromMessage(kFlowPrompt);
    EXPECT_EQ(assistant().chat()._findChatSession(chatId)->title, title);
    // The listing in memory was checked above; this reads the stored chat, so a rename that was
    // never written would fail here.
    EXPECT_EQ(store.read(QStringLiteral("Projects/P/Chats/") + chatId)->value(QStringLiteral("title")).toString(),
              title);

    // One billed turn: its floor held by the ledger, so never debited; the
    // usage debited once, and the account's balance is the ledger's.
    EXPECT_EQ(ledgerTurnCount(), 1);
    const QString turns = QStringLiteral("Users/") + kUserId + QStringLiteral("/AiTurns");
    // value(0) yields an empty snapshot when the ledger has no turn, so a missing turn shows up as
    // failed checks below and not as a crash.
    const QVariantMap ledgerTurn = runTask(store.shared()->get(Query(turns))).docs.value(0).data;
    EXPECT_GE(ledgerTurn.value(QStringLiteral("reservedBillable")).toLongLong(), 1);
    EXPECT_EQ(turn->record().reservedTokens, ledgerTurn.value(QStringLiteral("reservedBillable")).toLongLong());
    const qint64 charged = ledgerTurn.value(QStringLiteral("charged")).toLongLong();
    EXPECT_GT(charged, 0);
    // The finish forgot the turn's pending billing once it was settled.
    EXPECT_EQ(turn->record().turnBillingAccumulator.totalBilled(), 0);
    // Only the charge may leave the starting 1,000,000: were it 1,250, the balance would have to
    // read 998,750. A reserved floor debited on top of the usage would make the balance lower and
    // fail here.
    EXPECT_EQ(ledgerBalance(), 1'000'000 - charged);
    EXPECT_EQ(assistant().billing().tokenBalance(), ledgerBalance());
    EXPECT_EQ(user.assistantDeliveryStatus, MessageAssistantDeliveryStatus::none);
    QStringList named;
    for (const ProductAnalyticsEvent &event : events())
        named << event.name;
    // Comparing whole lists fixes the order and the count too, so a repeated or extra event fails.
    EXPECT_EQ(named, QStringList({QStringLiteral("ai_prompt_sent"), QStringLiteral("ai_run_finished")}));
    ASSERT_EQ(events().size(), 2);
    EXPECT_EQ(events().at(1).params.value(QStringLiteral("success")), QVariant(true));
    EXPECT_TRUE(turnRequestMessage().contains(QStringLiteral("## User request\n") + kFlowPrompt))
        << turnRequestMessage().toStdString();
    EXPECT_FALSE(statusLines.isEmpty());
    EXPECT_FALSE(assistant().anyTurnBusy());

    // A new controller over the same store reads both messages back.
    AiChatMessageSnapshotCache::instance().clear();
    // With the snapshot cache cleared above, the messages can only come from the store.
    ControllerAiAssistant &again = makeController();
    const QString path = again.core()._messagesPathForChat(chatId).value_or(QString());
    QList<QVariantMap> found;
    for (const DocumentSnapshot &doc : runTask(BackendApp::documentStore()->get(Query(path))).docs)
        found << doc.data;
    const QList<MessageModel> stored = runTask(MessageFirestorePersistenceHelper::loadMessagesProgressive(
        path, {}, MessageFirestorePersistenceHelper::sortPrimaryMessageDocsByCreatedAtDesc(found)));
    ASSERT_EQ(stored.size(), 2);
    QStringList contents;
    for (const MessageModel &message : stored)
        contents << message.content;
    EXPECT_TRUE(contents.contains(kFlowPrompt));
    // Searches the joined text, so the reply may stand next to other content in its message.
    EXPECT_TRUE(contents.join(QLatin1Char('\n')).contains(kFlowReply));
}

TEST_F(SendFlowTest, WithoutAGatewayTheRunStartEndsTheTurnWithTheChatsComposerError)
{
    // Has to come before the send, since the turn looks for the gateway when its run starts.
    unsetGateway();
    const QString chatId = newChat();
    // The ended turn leaves the table; its session keeps what it ended with.
    const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);
    // The ledger meets the user first here and grants the starting balance.
    runTask(Services::instance().recoverAiTurns());
    const qint64 balanceBefore = ledgerBalance();
    ASSERT_GT(balanceBefore, 0);

    // The send itself still counts as done: the prompt was stored and the turn began. The failure
    // is reported through the turn's record, not through this result.
    EXPECT_EQ(send(kFlowPrompt), std::nullopt);

    EXPECT_EQ(turn->record().composerError,
              QStringLiteral("No workspace gateway is configured. Set workspaceGatewayEndpoint to run the AI agent."));
    EXPECT_TRUE(logs.contains(QStringLiteral("workspace_gateway_not_configured")));
    // Recovery runs once more before the balance is read, so an equal balance means that neither
    // the ended turn nor its recovery charged anything.
    runTask(Services::instance().recoverAiTurns());
    EXPECT_EQ(ledgerBalance(), balanceBefore);
    const QList<QVariantMap> docs = messageDocs(chatId);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.at(0).value(QStringLiteral("content")).toString(), kFlowPrompt);
    EXPECT_FALSE(assistant().anyTurnBusy());
    // The ended turn's session is gone; the message carries the failure.
    EXPECT_EQ(docs.at(0).value(QStringLiteral("assistantDeliveryStatus")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(
        assistant().delivery()._deliveryErrorsByUserMessageId.value(docs.at(0).value(QStringLiteral("uid")).toString()),
        *turn->record().composerError);
}
