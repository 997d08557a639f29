/*
 * Runs saving, loading, deleting and sorting of chat messages against a test store, with messages
 * that span several documents. A save writes the primary document and its "_ov" parts, then
 * removes parts of the earlier chain that are no longer used; the caller names that chain by
 * passing its first part id. Loading and deleting start at the primary document or the first part
 * and follow the links as written. Progressive loading first reports what the primary documents
 * hold and joins the chains only in its final result.
 */
#include "app/remote/message_firestore_persistence_helper.h"

#include "app/remote/message_firestore_overflow_helper.h"
#include "tests/remote/crud_test_store.h"

#include <QCoreApplication>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kMessages = QStringLiteral("Projects/p1/Chats/c1/Messages");

MessageModel reply(const QString &uid, const QString &content, qint64 micros = 1767323045123456LL)
{
    MessageModel m;
    m.uid = uid;
    m.projectId = QStringLiteral("p1");
    m.chatId = QStringLiteral("c1");
    m.role = MessageRole::assistant;
    m.content = content;
    m.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(micros);
    return m;
}

// Escaped newlines double in the document's JSON, so n pieces of newlines
// need n documents.
QString piecesOfNewlines(int pieces)
{
    // Taking 1000 off leaves room for a test to append a short ending without starting another
    // piece: 3 gives 767,000 newlines, cut into 256,000, 256,000 and 255,000. A full piece takes
    // 512,000 bytes once escaped, so two of them do not fit in one document.
    return QString(pieces * MessageFirestoreOverflowHelper::pieceMaxBytes - 1000, QLatin1Char('\n'));
}

// Without a time the createdAt key is left out altogether, not stored as null. The content repeats
// the uid, so a list of contents shows the order of the messages.
QVariantMap primaryDoc(const QString &uid, std::optional<qint64> createdAtMicros)
{
    QVariantMap doc{{"uid", uid}, {"projectId", "p1"}, {"chatId", "c1"}, {"role", "user"}, {"content", uid}};
    if (createdAtMicros)
        doc.insert("createdAt", QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(*createdAtMicros)));
    return doc;
}

QStringList contentsOf(const QList<MessageModel> &messages)
{
    QStringList contents;
    for (const MessageModel &m : messages)
        contents << m.content;
    return contents;
}

} // namespace

class MessagePersistenceTest : public CrudTestBase {
protected:
    // The second argument is the first part id of the chain stored by an earlier save. Left empty,
    // it tells saveMessage of no old chain to clean up.
    MessageFirestoreSaveResult save(const MessageModel &message, std::optional<QString> previous = {})
    {
        return runTask(MessageFirestorePersistenceHelper::saveMessage(kMessages, message, previous));
    }
    // A document that does not exist gives an empty map, so lookups on the result yield empty
    // values instead of failing.
    QVariantMap stored(const QString &id) { return fixture.read(kMessages + '/' + id).value_or(QVariantMap()); }
    // Loads in two steps: the primary document is read first, then loadMergedMessage follows its
    // link. Setting uid makes sure the map carries the document id whatever was stored.
    MessageModel loadBack(const QString &uid)
    {
        QVariantMap primary = stored(uid);
        primary.insert("uid", uid);
        return runTask(MessageFirestorePersistenceHelper::loadMergedMessage(kMessages, primary));
    }
};

TEST_F(MessagePersistenceTest, ChainedMessageIsStoredAndReadsBackIdentical)
{
    // The ending fits into the spare room of the third piece, so the message still needs three
    // documents: msg and two parts.
    const MessageModel m = reply("msg", piecesOfNewlines(3) + "end");
    const MessageFirestoreSaveResult result = save(m);

    EXPECT_EQ(result, (MessageFirestoreSaveResult{true, QStringLiteral("msg_ov0")}));
    EXPECT_EQ(idsIn(kMessages), (QStringList{"msg", "msg_ov0", "msg_ov1"}));
    MessageModel expected = m;
    expected.overflowNextPartId = QStringLiteral("msg_ov0");
    EXPECT_EQ(loadBack("msg"), expected);

    // A small message needs one document and reports no chain.
    EXPECT_EQ(save(reply("small", "hi")), (MessageFirestoreSaveResult{true, std::nullopt}));
    EXPECT_FALSE(stored("small").contains("overflowNextPartId"));
}

TEST_F(MessagePersistenceTest, ResavingDeletesWhatTheNewChainNoLongerUses)
{
    struct Case {
        const char *name;
        // The value 0 stands for a short text that needs no part at all.
        int piecesAfter; // pieces of the re-saved message
        QStringList idsAfter;
        std::optional<QString> firstPartAfter;
    };
    const Case cases[] = {
        // The chain keeps its first id but gets shorter: its old tail goes.
        {"shorter chain", 2, {"msg", "msg_ov0"}, QStringLiteral("msg_ov0")},
        {"same length", 3, {"msg", "msg_ov0", "msg_ov1"}, QStringLiteral("msg_ov0")},
        // Small enough for one document again: the whole chain goes.
        {"no chain", 0, {"msg"}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same ids, so parts left over from the case before would distort the
        // list of ids.
        ASSERT_TRUE(runTask(crud().deleteCollectionDocuments(kMessages)));
        ASSERT_EQ(save(reply("msg", piecesOfNewlines(3))).overflowNextPartId, QStringLiteral("msg_ov0"));

        const MessageModel resaved = reply("msg", c.piecesAfter ? piecesOfNewlines(c.piecesAfter) : "short");
        // The new chain reuses the ids of the old one, so the cleanup must not simply delete the
        // old chain. With two pieces msg_ov0 has just been written again and has to stay, and only
        // msg_ov1 is removed.
        const MessageFirestoreSaveResult result = save(resaved, QStringLiteral("msg_ov0"));

        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.overflowNextPartId, c.firstPartAfter);
        EXPECT_EQ(idsIn(kMessages), c.idsAfter);
        EXPECT_EQ(loadBack("msg").content, resaved.content);
    }
}

TEST_F(MessagePersistenceTest, FailedCommitKeepsTheOldChain)
{
    ASSERT_TRUE(save(reply("msg", piecesOfNewlines(3))).ok);
    // Makes the next commit touching the primary document fail. The short message would need no
    // parts, so a cleanup that ran before the commit, or in spite of its failure, would remove
    // both parts while the stored primary still links to them.
    store().faults().failNext(StoreOperation::Commit, kMessages + "/msg", StoreCode::PermissionDenied);

    EXPECT_EQ(save(reply("msg", "short"), QStringLiteral("msg_ov0")), MessageFirestoreSaveResult::failed());
    EXPECT_EQ(idsIn(kMessages), (QStringList{"msg", "msg_ov0", "msg_ov1"}));
    EXPECT_EQ(stored("msg").value("overflowNextPartId"), QStringLiteral("msg_ov0"));
}

TEST_F(MessagePersistenceTest, MessageThatCannotBeLaidOutIsRefusedBeforeAnyWrite)
{
    MessageModel m = reply("msg", "x");
    // A baseline path is a fixed key of the primary document; one too long
    // for the budget leaves no room.
    m.fileBaselines.insert(QString(1000000, QLatin1Char('p')), "x");
    // A message that cannot be split throws, whereas a commit the store refuses comes back as a
    // failed result, so callers have two kinds of failure to handle.
    EXPECT_ANY_THROW(save(m));
    EXPECT_TRUE(idsIn(kMessages).isEmpty());
}

TEST_F(MessagePersistenceTest, DeletesFollowTheChainAndStopAtRepeatedIds)
{
    ASSERT_TRUE(save(reply("msg", piecesOfNewlines(3))).ok);
    ASSERT_TRUE(save(reply("plain", "hi")).ok);
    // Not linked to either message, so it must survive both deletions.
    fixture.put(kMessages + "/other", primaryDoc("other", 1));

    EXPECT_TRUE(runTask(MessageFirestorePersistenceHelper::deleteMessageCascade(kMessages, "msg", "msg_ov0")));
    EXPECT_EQ(idsIn(kMessages), (QStringList{"other", "plain"}));
    // With no part id there is no chain to follow, and only the message itself is deleted.
    EXPECT_TRUE(runTask(MessageFirestorePersistenceHelper::deleteMessageCascade(kMessages, "plain", std::nullopt)));
    EXPECT_EQ(idsIn(kMessages), QStringList{"other"});

    // Parts linking back to each other end the walk instead of looping.
    fixture.put(kMessages + "/a", {{"overflowNextPartId", "b"}});
    fixture.put(kMessages + "/b", {{"overflowNextPartId", "a"}});
    // Starting at a, the walk goes to b and finds a again, which it has already seen. Both
    // documents are still deleted.
    runTask(MessageFirestorePersistenceHelper::deleteOverflowChain(kMessages, "a"));
    EXPECT_EQ(idsIn(kMessages), QStringList{"other"});
}

// Part ids are the message id followed by "_ov<n>", blanks and all: saving,
// loading and deleting must follow the links exactly as written, and must
// never touch the chain of the message whose id is the same without blanks.
TEST_F(MessagePersistenceTest, ChainsOfIdsWithBlanksAreSavedLoadedAndDeletedWhole)
{
    for (const QString &uid : {QStringLiteral(" msg"), QStringLiteral("  msg"), QStringLiteral("msg "),
                              QStringLiteral(" m s g "), QStringLiteral("\tmsg")}) {
        SCOPED_TRACE(uid.toStdString());
        ASSERT_TRUE(runTask(crud().deleteCollectionDocuments(kMessages)));
        // Owns msg and msg_ov0, the ids that trimmed links would point to. Trimming " msg_ov0",
        // for example, would make a load read the neighbour's text or a delete remove its part.
        const MessageModel neighbour = reply("msg", piecesOfNewlines(2) + "neighbour");
        ASSERT_TRUE(save(neighbour).ok);
        const QStringList neighbourIds{"msg", "msg_ov0"};

        const MessageModel m = reply(uid, piecesOfNewlines(3) + "end");
        const MessageFirestoreSaveResult saved = save(m);
        EXPECT_EQ(saved, (MessageFirestoreSaveResult{true, uid + "_ov0"}));
        EXPECT_EQ(stored(uid).value("overflowNextPartId"), uid + "_ov0");
        EXPECT_EQ(MessageFirestoreOverflowHelper::overflowNextPartIdFromMap(stored(uid)), uid + "_ov0");
        EXPECT_EQ(loadBack(uid).content, m.content);
        // An empty callback is allowed; the result is then the only output, and it must hold the
        // chain already merged.
        const QList<MessageModel> listed =
            runTask(MessageFirestorePersistenceHelper::loadMessagesProgressive(kMessages, {}, {stored(uid)}));
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed.first().content, m.content);

        // Re-saved shorter: its own tail goes, the neighbour keeps its chain.
        const MessageModel shorter = reply(uid, piecesOfNewlines(2) + "shorter");
        EXPECT_EQ(save(shorter, saved.overflowNextPartId).overflowNextPartId, uid + "_ov0");
        EXPECT_EQ(loadBack(uid).content, shorter.content);
        // Sorted to compare with the stored ids, because where the blank stands changes the order:
        // " msg" comes before "msg", while "msg " falls between "msg" and "msg_ov0".
        QStringList expected = neighbourIds + QStringList{uid, uid + "_ov0"};
        expected.sort();
        EXPECT_EQ(idsIn(kMessages), expected);

        // The link from the first save is still valid here, since the shorter save returned the
        // same first part id.
        EXPECT_TRUE(runTask(
            MessageFirestorePersistenceHelper::deleteMessageCascade(kMessages, uid, saved.overflowNextPartId)));
        EXPECT_EQ(idsIn(kMessages), neighbourIds);
        EXPECT_EQ(loadBack("msg").content, neighbour.content);
    }
    // A blank link is no link.
    EXPECT_EQ(MessageFirestoreOverflowHelper::overflowNextPartIdFromMap({{"overflowNextPartId", "  "}}), std::nullopt);
}

TEST_F(MessagePersistenceTest, ChainWithAMissingPartMergesWhatIsThere)
{
    const MessageModel m = reply("msg", piecesOfNewlines(3));
    ASSERT_TRUE(save(m).ok);
    const QString firstPiece = stored("msg").value("content").toString();
    const QString secondPiece = stored("msg_ov0").value("contentPart").toMap().value("text").toString();
    // An empty piece would make the prefix check below prove less than it seems to.
    ASSERT_FALSE(secondPiece.isEmpty());
    // Removes the end of the chain, so the link in msg_ov0 now points to nothing. The load has to
    // end there and return the two pieces it found, without failing.
    ASSERT_TRUE(runTask(crud().deleteDocument(kMessages, "msg_ov1")));

    const MessageModel merged = loadBack("msg");
    EXPECT_TRUE(merged.content.startsWith(firstPiece + secondPiece));
    EXPECT_LT(merged.content.size(), m.content.size());
}

TEST_F(MessagePersistenceTest, ProgressiveLoadReportsTheFirstTwelveThenAll)
{
    struct Case {
        int documents;
        QList<int> progressSizes;
    };
    // The callback runs once for the first batch of up to 12 and once for all, even if the first
    // batch was already everything: 5 documents report 5 twice. With no documents it does not run
    // at all.
    const Case cases[] = {{0, {}}, {5, {5, 5}}, {12, {12, 12}}, {30, {12, 30}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.documents);
        QList<QVariantMap> docs;
        for (int i = 0; i < c.documents; ++i)
            docs << primaryDoc(QStringLiteral("m%1").arg(i), 1000 - i);
        QList<int> sizes;
        QList<QStringList> reported;
        const QList<MessageModel> result = runTask(MessageFirestorePersistenceHelper::loadMessagesProgressive(
            kMessages, [&](const QList<MessageModel> &messages) {
                sizes << messages.size();
                reported << contentsOf(messages);
            },
            docs));
        EXPECT_EQ(sizes, c.progressSizes);
        QStringList expected;
        for (const QVariantMap &doc : docs)
            expected << doc.value("uid").toString();
        EXPECT_EQ(contentsOf(result), expected);
        // Guards last(), which must not be called on an empty list, as in the case without
        // documents.
        if (!reported.isEmpty()) {
            EXPECT_EQ(reported.last(), expected);
        }
    }
}

TEST_F(MessagePersistenceTest, ProgressiveLoadLetsTheEventLoopRunAndMergesChainsLast)
{
    const MessageModel chained = reply("msg", piecesOfNewlines(2) + "tail");
    ASSERT_TRUE(save(chained).ok);
    QVariantMap chainedDoc = stored("msg");
    chainedDoc.insert("uid", "msg");

    QList<QVariantMap> docs;
    for (int i = 0; i < 29; ++i)
        docs << primaryDoc(QStringLiteral("m%1").arg(i), 1000 - i);
    // Index 3 lies within the first 12, so the chained message is part of the first report. Its
    // creation time is far newer than the others, yet it is expected to stay at index 3: the
    // loader keeps the given order and leaves sorting to the caller.
    docs.insert(3, chainedDoc);

    bool queuedEventRan = false;
    // Queued events run only when control returns to the event loop, so the flag shows whether the
    // load yields between its batches.
    QMetaObject::invokeMethod(qApp, [&] { queuedEventRan = true; }, Qt::QueuedConnection);
    QList<int> sizes;
    bool eventRanBeforeLastProgress = false;
    QString chainedContentAtProgress;
    const QList<MessageModel> result = runTask(MessageFirestorePersistenceHelper::loadMessagesProgressive(
        kMessages, [&](const QList<MessageModel> &messages) {
            sizes << messages.size();
            // Overwritten by each report, so after the run it tells whether the event had run by
            // the last one. The content below is kept in the same way.
            eventRanBeforeLastProgress = queuedEventRan;
            chainedContentAtProgress = messages.value(3).content;
        },
        docs));

    EXPECT_EQ(sizes, (QList<int>{12, 30}));
    EXPECT_TRUE(eventRanBeforeLastProgress);
    // Progress shows what the primary document holds; the result is whole.
    EXPECT_EQ(chainedContentAtProgress, chainedDoc.value("content").toString());
    EXPECT_EQ(result.at(3).content, chained.content);
    EXPECT_EQ(result.at(3).overflowNextPartId, QStringLiteral("msg_ov0"));
    EXPECT_EQ(result.at(4).content, "m3");
}

TEST_F(MessagePersistenceTest, PrimaryDocumentsMapWithoutPartFields)
{
    QVariantMap doc = primaryDoc("m1", 5);
    // The link keeps its blanks because it is an exact document id. The two keys that only parts
    // should have are ignored, so a primary document carrying them still reads as an ordinary
    // message.
    doc.insert("overflowNextPartId", "  m1_ov0 ");
    doc.insert("isOverflowPart", true);
    doc.insert("parentMessageId", "someone");
    const QList<MessageModel> messages = MessageFirestorePersistenceHelper::mapPrimaryMessages({doc});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].overflowNextPartId, QStringLiteral("  m1_ov0 "));
    EXPECT_FALSE(messages[0].isOverflowPart);
    EXPECT_EQ(messages[0].parentMessageId, std::nullopt);

    // A document that cannot be read as a message reaches the caller.
    QVariantMap broken = primaryDoc("m2", 5);
    broken.insert("createdAt", "yesterday");
    // One unreadable document fails the entire call, although the other one in the list is fine;
    // it is not skipped.
    EXPECT_ANY_THROW(MessageFirestorePersistenceHelper::mapPrimaryMessages({doc, broken}));
    EXPECT_ANY_THROW(runTask(MessageFirestorePersistenceHelper::loadMessagesProgressive(kMessages, {}, {broken})));
}

TEST(MessagePersistenceSortTest, NewestFirstAndDocumentsWithoutTimestampLastInGivenOrder)
{
    QList<QVariantMap> docs{primaryDoc("old", 10),           primaryDoc("none1", std::nullopt),
                            primaryDoc("new", 30),           primaryDoc("mid", 20),
                            primaryDoc("none2", std::nullopt), primaryDoc("text", std::nullopt),
                            primaryDoc("tie", 20)};
    // A createdAt stored as text counts as no timestamp, so this document joins the last group.
    // Documents with equal times keep their given order, which is why "mid" stays ahead of "tie".
    docs[5].insert("createdAt", "2026-01-01");
    EXPECT_EQ(uidsOf(MessageFirestorePersistenceHelper::sortPrimaryMessageDocsByCreatedAtDesc(docs)),
              (QStringList{"new", "mid", "tie", "old", "none1", "none2", "text"}));

    // Many documents, every third without a timestamp: the order must still
    // be total (timestamps descending, then the rest as given).
    QList<QVariantMap> many;
    QStringList withoutTimestamp;
    for (int i = 0; i < 300; ++i) {
        const QString uid = QStringLiteral("d%1").arg(i);
        const bool missing = i % 3 == 0;
        // The product modulo 1000 scatters the times, so 1 gives 919 and 2 gives 838. As 7919
        // shares no factor with 1000, no two of these indexes get the same time.
        many << primaryDoc(uid, missing ? std::nullopt : std::optional<qint64>((i * 7919) % 1000));
        if (missing)
            withoutTimestamp << uid;
    }
    // A comparison that treated a missing time as equal to any other would be inconsistent,
    // because two different times would both equal it, and sorting could then leave dated
    // documents out of order.
    const QList<QVariantMap> sorted = MessageFirestorePersistenceHelper::sortPrimaryMessageDocsByCreatedAtDesc(many);
    ASSERT_EQ(sorted.size(), many.size());
    const qsizetype dated = many.size() - withoutTimestamp.size();
    // Of the 300 documents 200 have a time. Comparing neighbours among them is enough to prove the
    // order, and the last 100 must match the order in which they were given.
    for (qsizetype i = 1; i < dated; ++i) {
        EXPECT_GE(sorted[i - 1].value("createdAt").value<Timestamp>(), sorted[i].value("createdAt").value<Timestamp>());
    }
    EXPECT_EQ(uidsOf(sorted.mid(dated)), withoutTimestamp);
}
