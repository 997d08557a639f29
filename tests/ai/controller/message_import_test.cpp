/*
 * Runs the assistant's message import against a scripted document store and a hand-driven clock,
 * then compares what the transcript shows with what the store holds. Messages are built with fixed
 * times, saved under the chat's message path, and brought back through
 * _importMessagesFromFirestoreOnce, which merges them with the list on screen. The snapshot cache
 * and the local transcript store are shared singletons, so tests that loop over rows and import
 * take a new chat id per row. Other tests delete or save single messages and check the screen, the
 * store and the remembered deleted ids together. A chat has to be selected before messages are
 * stored or imported, because the path is derived from it.
 */
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/core/errors.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/backend/write_batch.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/remote/crud_test_store.h"

#include <QDateTime>
#include <QSignalSpy>

using namespace orvane;
using namespace orvane::test;

namespace {

// The counter lives as long as the process, so "imp-1" is followed by "imp-2" even across tests.
// Reusing an id would let a snapshot cached for one chat show up in another test.
QString importChatId()
{
    static int serial = 0;
    return QStringLiteral("imp-%1").arg(++serial);
}

// Reduces a list to its ids in order, so that one comparison checks membership, order and the
// absence of duplicates.
QStringList importIds(const QList<MessageModel> &messages)
{
    QStringList ids;
    for (const MessageModel &message : messages)
        ids << message.uid;
    return ids;
}

// Chat "imp-<n>" selected in project P; its message documents are written
// the way the application writes them.
class MessageImportTest : public AssistantFixture {
public:
    MessageImportTest() { useNewChat(); }
    // Pending local transcript writes are run to their end here, while the base fixture still
    // exists, since a derived destructor runs before the base one.
    ~MessageImportTest() override { runTask(AiChatLocalTranscriptStore::instance().flushPending()); }

    AiAssistantTranscript &transcript() { return assistant().transcript(); }

    // A chat of its own, selected, with nothing on screen.
    void useNewChat()
    {
        chatId = importChatId();
        selectChat(assistant(), chatId);
        path = QStringLiteral("Projects/P/Chats/") + chatId + QStringLiteral("/Messages");
        // Writes the list directly instead of going through a load, so a row starts without
        // messages left from the chat before it.
        transcript()._messages = QList<MessageModel>();
    }

    MessageModel message(const QString &id, MessageRole role, const QString &content, int second)
    {
        MessageModel m;
        m.uid = id;
        m.projectId = kProjectId;
        m.chatId = chatId;
        m.role = role;
        m.content = content;
        // The time is a fixed base plus whole seconds: second 1 gives 1767225601000 ms. Two
        // messages given the same second share one millisecond, which the turn-order test relies
        // on.
        m.createdAt = PreciseDateTime::fromDateTime(QDateTime::fromMSecsSinceEpoch(1767225600000 + second * 1000, Qt::UTC));
        return m;
    }
    MessageModel user(const QString &id, int second, const QString &content = QString())
    {
        // Empty content is replaced by a text made from the id, "Ask u1" for "u1", so an empty
        // prompt cannot be built through this helper.
        return message(id, MessageRole::user, content.isEmpty() ? QStringLiteral("Ask ") + id : content, second);
    }
    MessageModel reply(const QString &id, int second, const QString &content = QString())
    {
        return message(id, MessageRole::assistant, content.isEmpty() ? QStringLiteral("Answer ") + id : content,
                       second);
    }

    void storeMessages(const QList<MessageModel> &messages)
    {
        // Saves run one after another through the persistence helper, which also splits a large
        // message into parts. A failed ASSERT leaves only this helper; the calling test carries
        // on.
        for (const MessageModel &m : messages)
            ASSERT_TRUE(runTask(MessageFirestorePersistenceHelper::saveMessage(path, m)).ok);
    }
    QVariantMap storedDoc(const QString &id)
    {
        // A document that does not exist reads as an empty map, so callers test for absence with
        // isEmpty().
        return store.read(path + QLatin1Char('/') + id).value_or(QVariantMap());
    }

    // Runs an import to its end, heavy follow-up work included.
    void importNow()
    {
        // The import's own task can finish before its follow-up work does. The wait therefore also
        // requires that the clock has nothing due, and a few frames are pumped so that queued
        // notifications arrive before the caller checks anything.
        auto out = observe(transcript()._importMessagesFromFirestoreOnce(chatId, path));
        ASSERT_TRUE(driveUntil([&] { return out->done && clock.nextDueIn() < 0; }, 1000));
        pumpFrames(3);
        ASSERT_FALSE(out->error);
    }

    std::shared_ptr<ScriptedDocumentStore> scriptStore()
    {
        // Wraps the fixture's plain store, not whichever store is installed at the moment, so
        // calling this once per row does not stack wrappers and each result starts with its own
        // query list. Documents already stored stay readable through it.
        auto scripted = std::make_shared<ScriptedDocumentStore>(store.shared());
        BackendApp::installDocumentStore(scripted, store.shared());
        return scripted;
    }

    // Gives one list of order fields per query on this chat's messages, in the order the queries
    // were made. Queries on other collections are skipped; sort directions are not part of the
    // result.
    QList<QStringList> queryOrders(const std::shared_ptr<ScriptedDocumentStore> &scripted) const
    {
        QList<QStringList> orders;
        for (const Query &query : scripted->queries) {
            if (query.collectionPath() != path)
                continue;
            QStringList fields;
            for (const QueryOrder &order : query.orders())
                fields << order.field.canonical();
            orders << fields;
        }
        return orders;
    }

    QString chatId;
    QString path;
};

// One starting state of the collection and the queries it must lead to. With withCreatedAt false,
// the field is removed from the raw documents before they are put in the store.
struct FirstQueryRow {
    const char *name;
    bool withCreatedAt;
    int documents;
    QList<QStringList> orders;
};

// Firestore leaves documents without the ordered field out of an ordered query. An empty answer
// can therefore mean either no messages or messages without createdAt, and the second, less
// ordered query tells the two apart.
TEST_F(MessageImportTest, AnEmptyOrderedQueryIsAskedOnceMoreWithoutCreatedAt)
{
    const QStringList ordered{QStringLiteral("isOverflowPart"), QStringLiteral("createdAt")};
    const QStringList unordered{QStringLiteral("isOverflowPart")};
    const QList<FirstQueryRow> rows{
        {"documents with a creation time", true, 2, {ordered}},
        {"documents without one", false, 2, {ordered, unordered}},
        {"no documents", true, 0, {ordered, unordered}},
    };
    for (const FirstQueryRow &row : rows) {
        SCOPED_TRACE(row.name);
        useNewChat();
        // Set by hand so that the later check proves the import cleared the flag, instead of
        // finding it false from the start.
        transcript()._isLoadingMessages = true;
        for (int n = 1; n <= row.documents; ++n) {
            // Odd numbers become prompts and even ones replies, so two documents make one
            // exchange: m1 asks and m2 answers.
            QVariantMap doc = (n % 2 ? user(QStringLiteral("m%1").arg(n), n) : reply(QStringLiteral("m%1").arg(n), n))
                                  .toMap(false);
            if (!row.withCreatedAt)
                doc.remove(QStringLiteral("createdAt"));
            store.put(path + QStringLiteral("/m%1").arg(n), doc);
        }
        const std::shared_ptr<ScriptedDocumentStore> scripted = scriptStore();

        importNow();
        EXPECT_EQ(queryOrders(scripted), row.orders);
        EXPECT_EQ(transcript().messages().size(), row.documents);
        EXPECT_FALSE(transcript().isLoadingMessages());
        // The first load counts as done here just for the chat that proved empty. The load that
        // follows relies on this mark to show the empty chat without another query.
        EXPECT_EQ(transcript().isFirstLoadDone(chatId), row.documents == 0);

        // A chat known to hold nothing shows empty without asking again.
        scripted->queries.clear();
        transcript()._loadMessagesForSelectedChat();
        pumpFrames(2);
        if (row.documents == 0) {
            EXPECT_TRUE(queryOrders(scripted).isEmpty());
            EXPECT_FALSE(transcript().isLoadingMessages());
        }
    }
}

TEST_F(MessageImportTest, SplitMessagesAreJoinedAndEveryPageIsRead)
{
    // 25 messages take two pages; one reply is too large for one document.
    const QString large = QString(350000, QLatin1Char('\n')) + QString(250000, QLatin1Char('x'));
    // Ids are padded to two digits, m01 to m25, so that name order and time order agree. The large
    // text goes to m10, an even number and so a reply; an empty text for the others selects the
    // helper's default.
    QList<MessageModel> stored;
    for (int n = 1; n <= 25; ++n) {
        const QString id = QStringLiteral("m%1").arg(n, 2, 10, QLatin1Char('0'));
        stored << (n % 2 ? user(id, n) : reply(id, n, n == 10 ? large : QString()));
    }
    storeMessages(stored);
    // Checked before the import, because without a stored part the joining below would not be
    // exercised at all.
    ASSERT_FALSE(store.read(path + QStringLiteral("/m10_ov0")).value_or(QVariantMap()).isEmpty())
        << "the large reply is stored in parts";

    importNow();
    EXPECT_EQ(importIds(transcript().messages()), importIds(stored));
    const std::optional<MessageModel> joined = shownMessage(QStringLiteral("m10"));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->content, large);
    // The joined message keeps the link to its first part although its content is whole again,
    // while the part itself must not appear as a message of its own.
    EXPECT_EQ(joined->overflowNextPartId, QStringLiteral("m10_ov0"));
    EXPECT_EQ(shownMessage(QStringLiteral("m10_ov0")), std::nullopt);
    // The snapshot holds whole messages too: 25 entries, with the overflow parts not counted.
    EXPECT_EQ(AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>()).size(), 25);
}

TEST_F(MessageImportTest, AnUnreadableMessageDocumentIsSkippedAndNamedInTheLog)
{
    storeMessages({user(QStringLiteral("u1"), 1), reply(QStringLiteral("a2"), 2), user(QStringLiteral("u4"), 4)});
    QVariantMap broken = reply(QStringLiteral("bad3"), 3).toMap(false);
    // A number where the content text belongs makes the document unreadable. Its time lies between
    // a2 and u4, so u4 appearing shows that reading goes on after the bad document.
    broken.insert(QStringLiteral("content"), 42);
    store.put(path + QStringLiteral("/bad3"), broken);

    importNow();
    EXPECT_EQ(importIds(transcript().messages()),
              (QStringList{QStringLiteral("u1"), QStringLiteral("a2"), QStringLiteral("u4")}));
    EXPECT_TRUE(logs.contains(
        QStringLiteral("ControllerAiAssistant._rebuildMessageModelsFromFirestore: skipped unreadable message bad3")))
        << logs.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(transcript().isLoadingMessages());
}

TEST_F(MessageImportTest, TheMergeKeepsTheRicherCopyAndMessagesNotStoredYet)
{
    // Same length: the stored copy shows. Longer on screen: the screen's
    // copy stays. Sent but not stored yet: it stays.
    storeMessages({user(QStringLiteral("u1"), 1, QStringLiteral("Hallo")),
                   reply(QStringLiteral("a2"), 2, QStringLiteral("Short")), user(QStringLiteral("u3"), 3),
                   reply(QStringLiteral("a4"), 4)});
    // Each message covers one case. "Hello" and "Hallo" both have 5 characters, so the stored text
    // wins; "Short, then longer" has 18 against 5, so the screen's text stays. u5 exists on screen
    // only, and a4 in the store only.
    transcript()._messages = {user(QStringLiteral("u1"), 1, QStringLiteral("Hello")),
                              reply(QStringLiteral("a2"), 2, QStringLiteral("Short, then longer")),
                              user(QStringLiteral("u3"), 3), user(QStringLiteral("u5"), 5)};

    importNow();
    EXPECT_EQ(importIds(transcript().messages()),
              (QStringList{QStringLiteral("u1"), QStringLiteral("a2"), QStringLiteral("u3"), QStringLiteral("a4"),
                           QStringLiteral("u5")}));
    EXPECT_EQ(shownMessage(QStringLiteral("u1"))->content, QStringLiteral("Hallo"));
    EXPECT_EQ(shownMessage(QStringLiteral("a2"))->content, QStringLiteral("Short, then longer"));

    // Publishing what is already shown notifies only a chat that was loading.
    for (const bool loading : {false, true}) {
        SCOPED_TRACE(loading ? "loading" : "not loading");
        const QList<MessageModel> shown = transcript().messages();
        // Makes the restored list equal to the shown one, so that the merge has nothing new to
        // publish and the loading flag is the one difference between the two passes.
        transcript()._restoredMessages = shown;
        transcript()._isLoadingMessages = loading;
        QSignalSpy changed(&assistant(), &ChangeNotifier::changed);
        transcript()._publishMergedChatMessages(chatId, transcript().transcriptGeneration(), {}, false);
        pumpFrames(2);
        EXPECT_EQ(changed.count(), loading ? 1 : 0);
        // QList shares its data between copies, so equal data pointers prove that the list was
        // neither replaced nor detached. Comparing contents would miss a needless rebuild.
        EXPECT_EQ(transcript().messages().constData(), shown.constData()) << "the list object is kept";
    }
}

// stored is what the import reads, shown is what the screen holds beforehand, and order is the
// expected result as ids.
struct SameMillisecondRow {
    const char *name;
    QList<MessageModel> stored;
    QList<MessageModel> shown;
    QStringList order;
};

TEST_F(MessageImportTest, MessagesOfOneMillisecondKeepTheirTurnOrderWhateverTheStoreReturns)
{
    // An instant reply is stamped in its prompt's millisecond. The names are
    // chosen so that some rows list the reply first in the store's order.
    const QList<SameMillisecondRow> rows{
        {"prompt named before its reply", {user(QStringLiteral("m-a"), 1), reply(QStringLiteral("m-b"), 1)}, {},
         {QStringLiteral("m-a"), QStringLiteral("m-b")}},
        {"prompt named after its reply", {user(QStringLiteral("m-b"), 1), reply(QStringLiteral("m-a"), 1)}, {},
         {QStringLiteral("m-b"), QStringLiteral("m-a")}},
        {"a reply and the next exchange in one millisecond, as on screen",
         {user(QStringLiteral("u0"), 0), reply(QStringLiteral("z1"), 1), user(QStringLiteral("y2"), 1),
          reply(QStringLiteral("x3"), 1)},
         {user(QStringLiteral("u0"), 0), reply(QStringLiteral("z1"), 1), user(QStringLiteral("y2"), 1),
          reply(QStringLiteral("x3"), 1)},
         {QStringLiteral("u0"), QStringLiteral("z1"), QStringLiteral("y2"), QStringLiteral("x3")}},
    };
    // The third row's names fall from z1 to x3, so neither time nor name order can recover its
    // turns; the order already on screen has to decide. The first two rows start with an empty
    // screen, where the prompt must come before its reply.
    for (const SameMillisecondRow &row : rows) {
        SCOPED_TRACE(row.name);
        useNewChat();
        QList<MessageModel> stored;
        // The rows were built before this row's chat existed and still carry the earlier chat id.
        // Each message is copied and moved to the new chat before it is used.
        for (MessageModel m : row.stored) {
            m.chatId = chatId;
            stored << m;
        }
        storeMessages(stored);
        QList<MessageModel> shown;
        for (MessageModel m : row.shown) {
            m.chatId = chatId;
            shown << m;
        }
        transcript()._messages = shown;

        // The second pass merges the store with the first pass's own result, so an order that
        // flips on each import would be caught.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "first import" : "import again");
            importNow();
            EXPECT_EQ(importIds(transcript().messages()), row.order);
            // Each expected order ends in a prompt and its reply, so the last prompt is the second
            // id from the end: index 2 of 4, or 0 of 2.
            const QString lastPrompt = row.order.at(row.order.size() - 2);
            // A reply sorted before its prompt would leave that prompt looking unanswered at the
            // end, which is how a prompt comes to be marked failed. The status, the delivery view
            // and the reply lookup must all agree that it was answered.
            EXPECT_EQ(shownMessage(lastPrompt)->assistantDeliveryStatus,
                      MessageAssistantDeliveryStatus::none);
            EXPECT_FALSE(assistant().delivery().userMessageDeliveryUi(lastPrompt).failed);
            EXPECT_TRUE(assistant().delivery().hasAssistantReplyAfterUserMessage(lastPrompt));
        }
    }
}

TEST_F(MessageImportTest, AReadFinishingAfterASwitchChangesNothing)
{
    // Enough documents that the rebuild yields between its first paint and
    // the rest, where the user switches chats.
    QList<MessageModel> stored;
    for (int n = 1; n <= 30; ++n)
        stored << (n % 2 ? user(QStringLiteral("m%1").arg(n), n) : reply(QStringLiteral("m%1").arg(n), n));
    storeMessages(stored);
    transcript()._isLoadingMessages = true;

    auto out = observe(transcript()._importMessagesFromFirestoreOnce(chatId, path));
    ASSERT_FALSE(out->done);
    // Of 30 messages the even m30 is a reply, so the latest prompt is m29. Seeing it alone proves
    // that the import is stopped between its first paint and the rest.
    ASSERT_EQ(importIds(transcript().messages()), QStringList{QStringLiteral("m29")}) << "the latest prompt first";

    const QString other = importChatId();
    selectChat(assistant(), other);
    // Besides selecting the other chat, the switch raises the generation and resets the
    // pagination. The import still running was started under the earlier generation, so its
    // remaining work must be dropped.
    transcript()._transcriptGeneration += 1;
    transcript()._resetMessagePagination();
    ASSERT_TRUE(driveUntil([&] { return out->done && clock.nextDueIn() < 0; }, 1000));
    pumpFrames(3);

    EXPECT_TRUE(transcript().messages().isEmpty());
    EXPECT_TRUE(transcript().restoredMessages().isEmpty());
    // The late result may be filed neither under the chat it was read for nor under the one now
    // selected. The in-flight mark must still be taken back, although the result is thrown away.
    EXPECT_FALSE(AiChatMessageSnapshotCache::instance().contains(chatId));
    EXPECT_FALSE(AiChatMessageSnapshotCache::instance().contains(other));
    EXPECT_FALSE(transcript()._storeImportInFlightChatIds.contains(chatId));
}

TEST_F(MessageImportTest, ADeletedMessageStaysHiddenWhileTheStoreStillReturnsIt)
{
    storeMessages({user(QStringLiteral("u1"), 1), reply(QStringLiteral("a2"), 2)});
    importNow();
    ASSERT_EQ(transcript().messages().size(), 2);
    // Answers are keyed by message id and question id, "a2:q1", which lets deleting a2 take its
    // answers along.
    assistant().questions().mergeAnswers({{QStringLiteral("a2:q1"), QStringLiteral("Yes")}});

    // Something puts the document straight back.
    std::shared_ptr<ScriptedDocumentStore> scripted = scriptStore();
    scripted->ignoreDeletes = true;
    auto deleted = observe(assistant().deleteSingleChatMessage(QStringLiteral("a2")));
    ASSERT_TRUE(driveUntil([&] { return deleted->done; }, 1000));
    ASSERT_TRUE(deleted->value);
    // The outer optional says that the task delivered a value; the inner one holds an error text,
    // so nullopt means the delete succeeded.
    EXPECT_EQ(*deleted->value, std::nullopt);
    EXPECT_EQ(importIds(transcript().messages()), QStringList{QStringLiteral("u1")});
    EXPECT_FALSE(assistant().questions().answers().contains(QStringLiteral("a2:q1")));
    EXPECT_EQ(importIds(AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>())),
              QStringList{QStringLiteral("u1")});

    importNow();
    EXPECT_EQ(importIds(transcript().messages()), QStringList{QStringLiteral("u1")});
    // The id has to stay remembered as long as an import still finds the document; it is what
    // keeps a2 off the screen.
    EXPECT_TRUE(transcript().deletedMessageIds().contains(QStringLiteral("a2")));

    // Once the store no longer has it, the id is forgotten.
    scripted->ignoreDeletes = false;
    // Deletes the document directly in the store, without the assistant, so the next import is the
    // first to notice that it is gone.
    runTask(CRUDFirestore::instance().deleteDocument(path, QStringLiteral("a2")));
    importNow();
    EXPECT_EQ(importIds(transcript().messages()), QStringList{QStringLiteral("u1")});
    EXPECT_FALSE(transcript().deletedMessageIds().contains(QStringLiteral("a2")));
}

// The message leaves the screen even though the commit fails, but its id is not kept among the
// deleted ones. Nothing hides it then, and the next import brings it back from the store.
TEST_F(MessageImportTest, AFailedDeleteComesBackWithTheNextMerge)
{
    storeMessages({user(QStringLiteral("u1"), 1), reply(QStringLiteral("a2"), 2)});
    importNow();
    store.store().faults().failNext(StoreOperation::Commit, path + QStringLiteral("/a2"), StoreCode::Unavailable);

    auto deleted = observe(assistant().deleteSingleChatMessage(QStringLiteral("a2")));
    ASSERT_TRUE(driveUntil([&] { return deleted->done; }, 1000));
    ASSERT_TRUE(deleted->value);
    EXPECT_EQ(*deleted->value, QStringLiteral("Could not delete message."));
    EXPECT_EQ(importIds(transcript().messages()), QStringList{QStringLiteral("u1")});
    EXPECT_FALSE(transcript().deletedMessageIds().contains(QStringLiteral("a2")));

    importNow();
    EXPECT_EQ(importIds(transcript().messages()), (QStringList{QStringLiteral("u1"), QStringLiteral("a2")}));
}

// One refused delete: the chat selected (nullopt for none), the member's role, the message asked
// for, and the exact text that must come back.
struct DeleteRefusalRow {
    const char *name;
    std::optional<QString> selected;
    ProjectRole role;
    QString messageId;
    QString answer;
};

TEST_F(MessageImportTest, DeletesThatCannotRunChangeNothing)
{
    storeMessages({user(QStringLiteral("u1"), 1), reply(QStringLiteral("a2"), 2)});
    importNow();
    const QList<MessageModel> shown = transcript().messages();
    const QList<DeleteRefusalRow> rows{
        {"no conversation", std::nullopt, ProjectRole::owner, QStringLiteral("a2"),
         QStringLiteral("No active conversation.")},
        {"unknown message", chatId, ProjectRole::owner, QStringLiteral("zz"), QStringLiteral("Message not found.")},
        {"view-only member", chatId, ProjectRole::view, QStringLiteral("a2"),
         QStringLiteral("You are in view-only mode. Request edit access from the banner above.")},
    };
    for (const DeleteRefusalRow &row : rows) {
        SCOPED_TRACE(row.name);
        selectChat(assistant(), row.selected);
        world.ide.lockRole = row.role;
        auto deleted = observe(assistant().deleteSingleChatMessage(row.messageId));
        ASSERT_TRUE(driveUntil([&] { return deleted->done; }, 1000));
        ASSERT_TRUE(deleted->value);
        EXPECT_EQ(*deleted->value, row.answer);
        // Compares whole messages, not just ids, so a status or content changed by a refused
        // delete would show as well.
        EXPECT_EQ(transcript().messages(), shown);
        EXPECT_TRUE(transcript().deletedMessageIds().isEmpty());
        EXPECT_FALSE(storedDoc(QStringLiteral("a2")).isEmpty());
    }
    world.ide.lockRole = ProjectRole::owner;
}

// commitDelayMs is time on the test clock, not real time. error is a piece of the expected error
// text, and nullopt means that the save must succeed.
struct PersistRow {
    const char *name;
    qint64 commitDelayMs;
    bool failCommit;
    bool large;
    std::optional<QString> error;
};

TEST_F(MessageImportTest, SavingOneMessageIsLimitedToTwentySecondsAndKeepsItsOverflowLink)
{
    const QList<PersistRow> rows{
        {"a large message", 0, false, true, std::nullopt},
        {"a refused write", 0, true, false, QStringLiteral("Could not persist chat message ")},
        {"a save past 20 s", 30000, false, false, QStringLiteral("Firestore message persist exceeded 20s")},
    };
    int serial = 0;
    for (const PersistRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString id = QStringLiteral("s%1").arg(++serial);
        const MessageModel sent = user(id, serial, row.large ? QString(350000, QLatin1Char('\n')) + QString(250000, QLatin1Char('y')) : QString());
        // The saved message is also put on screen, because a successful save writes its overflow
        // link back into the shown copy.
        transcript()._messages = {sent};
        std::shared_ptr<ScriptedDocumentStore> scripted = scriptStore();
        scripted->commitDelayMs = row.commitDelayMs;
        if (row.failCommit)
            store.store().faults().failNext(StoreOperation::Commit, path + QLatin1Char('/') + id, StoreCode::Unavailable);

        auto saved = observe(transcript()._persistMessageModelToFirestore(sent));
        if (row.commitDelayMs > 0) {
            // The commit takes 30000 ms. At 19999 ms the save must still be waiting, and the one
            // further millisecond reaches the limit of 20000 while the commit itself has 10000 ms
            // to go.
            clock.advance(19999);
            pumpFrames();
            EXPECT_FALSE(saved->done) << "still within the limit";
            clock.advance(1);
        }
        ASSERT_TRUE(driveUntil([&] { return saved->done; }, 0));
        if (row.error) {
            ASSERT_TRUE(saved->error);
            EXPECT_TRUE(errorText(saved->error).contains(*row.error)) << errorText(saved->error).toStdString();
            if (row.failCommit) {
                EXPECT_TRUE(errorText(saved->error).endsWith(id));
            }
        } else {
            ASSERT_FALSE(saved->error) << errorText(saved->error).toStdString();
            // The large row is the one row that succeeds, so this branch can expect a link: "s1"
            // leads to "s1_ov0". A small message added as a successful row would need its own
            // expectation here.
            EXPECT_EQ(transcript().messages().first().overflowNextPartId, id + QStringLiteral("_ov0"));
        }
        // A save given up on lands later without touching the transcript.
        driveUntil([this] { return clock.nextDueIn() < 0; }, 15000);
        // The plain store is put back after the delayed commit has had time to land: 10000 ms
        // remain and up to 15000 are allowed.
        BackendApp::installDocumentStore(store.shared(), store.shared());
    }
}

// storedAfter is the status text expected for u1 in the store after the import; an empty string
// stands for no status.
struct ViewOnlyMergeRow {
    const char *name;
    ProjectRole role;
    QString storedAfter;
};

TEST_F(MessageImportTest, AViewOnlyMemberSeesReconciledStatusesWithoutWritingThem)
{
    // "u1" has its answer but is still stored as pending; "u3" is an orphan
    // at the end. The statuses change on screen for everyone, in the store
    // only for a member who may edit.
    const QList<ViewOnlyMergeRow> rows{
        {"view-only member", ProjectRole::view, QStringLiteral("pending")},
        {"owner", ProjectRole::owner, QString()},
    };
    for (const ViewOnlyMergeRow &row : rows) {
        SCOPED_TRACE(row.name);
        useNewChat();
        world.ide.lockRole = row.role;
        MessageModel pending = user(QStringLiteral("u1"), 1);
        pending.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
        // a2 answers u1 although u1 is saved as pending, and u3 has no message after it. The
        // import must therefore correct one status to none and the other to failed.
        storeMessages({pending, reply(QStringLiteral("a2"), 2), user(QStringLiteral("u3"), 3)});

        importNow();
        EXPECT_EQ(shownMessage(QStringLiteral("u1"))->assistantDeliveryStatus,
                  MessageAssistantDeliveryStatus::none);
        EXPECT_EQ(shownMessage(QStringLiteral("u3"))->assistantDeliveryStatus,
                  MessageAssistantDeliveryStatus::failed);
        EXPECT_EQ(storedDoc(QStringLiteral("u1")).value(QStringLiteral("assistantDeliveryStatus")).toString(),
                  row.storedAfter);
        // u3 was stored without a failed status, so a view-only import must leave the field empty,
        // while the owner's import writes "failed".
        EXPECT_EQ(storedDoc(QStringLiteral("u3")).value(QStringLiteral("assistantDeliveryStatus")).toString(),
                  row.role == ProjectRole::view ? QString() : QStringLiteral("failed"));
    }
    world.ide.lockRole = ProjectRole::owner;
}

} // namespace
