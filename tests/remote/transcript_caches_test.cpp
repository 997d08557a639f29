/*
 * Checks how chat transcripts are kept, combined and cut down for display: a bounded cache in
 * memory, the helper that merges and selects message lists, and a stored slim copy of the last
 * user message. Many of the tests are tables whose rows each pin one rule. Cache and helper must
 * agree on whether a sealed reply or its checkpoint survives, so one table runs through both. The
 * stored copy is written from the event loop, so its test has to process events before reading it
 * back.
 */
#include "app/platform/get_storage_helper.h"
#include "app/remote/ai_chat_first_paint_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/ai_chat_transcript_restore_helper.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Builds a message of project p1. The time is an offset in microseconds from a fixed base, so the
// tests control the order and do not depend on the clock. The chat id matters where a list or
// record of another chat must be rejected.
MessageModel msg(const QString &uid, MessageRole role, const QString &content, qint64 at = 0,
                 const QString &chatId = QStringLiteral("c1"))
{
    MessageModel m;
    m.uid = uid;
    m.projectId = QStringLiteral("p1");
    m.chatId = chatId;
    m.role = role;
    m.content = content;
    m.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1767225600000000 + at);
    return m;
}

MessageModel user(const QString &uid, const QString &content, qint64 at = 0)
{
    return msg(uid, MessageRole::user, content, at);
}

MessageModel assistant(const QString &uid, const QString &content, qint64 at = 0)
{
    return msg(uid, MessageRole::assistant, content, at);
}

// Reduces a list to its ids in order, so that one comparison covers membership, order and
// duplicates.
QStringList uids(const QList<MessageModel> &list)
{
    QStringList out;
    for (const auto &m : list)
        out << m.uid;
    return out;
}

QString chat(int i) { return QStringLiteral("chat%1").arg(i); }

} // namespace

TEST(SnapshotCacheTest, TwentyFifthChatEvictsTheLeastRecentlyUsed)
{
    struct Case {
        const char *name;
        // Runs between filling the cache and the put that overflows it; whatever it touches
        // decides which chat is then the oldest. Reading chat0 moves it up and leaves chat1 as the
        // oldest, while contains changes nothing.
        std::function<void(AiChatMessageSnapshotCache &)> between;
        QString evicted;
    } cases[] = {
        {"untouched", [](auto &) {}, chat(0)},
        {"view counts", [](auto &c) { (void)c.view(chat(0)); }, chat(1)},
        {"peek counts", [](auto &c) { (void)c.peek(chat(0)); }, chat(1)},
        {"contains does not", [](auto &c) { (void)c.contains(chat(0)); }, chat(0)},
    };
    for (const auto &c : cases) {
        // A fresh cache for each row, because the order of use would carry over.
        AiChatMessageSnapshotCache cache;
        for (int i = 0; i < 24; ++i)
            cache.put(chat(i), {user(QStringLiteral("m%1").arg(i), QStringLiteral("hi"))});
        c.between(cache);
        // The 25th chat: the cache holds 24, chat0 to chat23, so this put must push out exactly
        // one.
        cache.put(chat(24), {user(QStringLiteral("m24"), QStringLiteral("hi"))});
        // Asked with contains, which does not count as a use and so cannot disturb the order being
        // checked.
        EXPECT_FALSE(cache.contains(c.evicted)) << c.name;
        for (int i = 0; i <= 24; ++i) {
            if (chat(i) != c.evicted) {
                EXPECT_TRUE(cache.contains(chat(i))) << c.name << " " << i;
            }
        }
    }
}

TEST(SnapshotCacheTest, EmptyListsAndIdsReadAsNotCached)
{
    AiChatMessageSnapshotCache cache;
    // An empty list is not stored at all, so "cached but empty" cannot occur: view gives a null
    // pointer and peek gives none.
    cache.put(QStringLiteral("c1"), {});
    EXPECT_EQ(cache.view(QStringLiteral("c1")), nullptr);
    EXPECT_EQ(cache.peek(QStringLiteral("c1")), std::nullopt);
    EXPECT_FALSE(cache.contains(QStringLiteral("c1")));
    // An empty chat id is ignored even when the list has messages.
    cache.put(QString(), {user(QStringLiteral("m1"), QStringLiteral("x"))});
    EXPECT_FALSE(cache.contains(QString()));
    EXPECT_EQ(cache.view(QString()), nullptr);

    // The cache keeps a copy of its own.
    QList<MessageModel> list{user(QStringLiteral("m1"), QStringLiteral("x"))};
    cache.put(QStringLiteral("c2"), list);
    list[0].content = QStringLiteral("changed");
    EXPECT_EQ(cache.view(QStringLiteral("c2"))->first().content, QStringLiteral("x"));
}

TEST(SnapshotCacheTest, AppendUpsertsByUidAndRemoveMessageDrops)
{
    AiChatMessageSnapshotCache cache;
    // Appending to a chat that is not cached creates no entry; a list of one message could
    // otherwise pass for the whole transcript.
    cache.appendMessage(QStringLiteral("c1"), user(QStringLiteral("m1"), QStringLiteral("x")));
    EXPECT_FALSE(cache.contains(QStringLiteral("c1")));

    cache.put(QStringLiteral("c1"), {user(QStringLiteral("m1"), QStringLiteral("abc")),
                                     assistant(QStringLiteral("m2"), QStringLiteral("reply"))});
    // Same uid and same length (3 and 3): the cached copy stays. The merge below differs, as it
    // takes the incoming copy when lengths are equal.
    cache.appendMessage(QStringLiteral("c1"), user(QStringLiteral("m1"), QStringLiteral("xyz")));
    EXPECT_EQ(cache.view(QStringLiteral("c1"))->at(0).content, QStringLiteral("abc"));
    // Now 4 characters against 3, so the longer copy replaces the old one, and m1 keeps its place
    // before m2.
    cache.appendMessage(QStringLiteral("c1"), user(QStringLiteral("m1"), QStringLiteral("abcd")));
    EXPECT_EQ(uids(*cache.view(QStringLiteral("c1"))), QStringList({"m1", "m2"}));
    EXPECT_EQ(cache.view(QStringLiteral("c1"))->at(0).content, QStringLiteral("abcd"));
    // An unknown uid is added at the end.
    cache.appendMessage(QStringLiteral("c1"), user(QStringLiteral("m3"), QStringLiteral("next")));
    EXPECT_EQ(uids(*cache.view(QStringLiteral("c1"))), QStringList({"m1", "m2", "m3"}));

    // An empty message id removes nothing; only the next call drops a message.
    cache.removeMessage(QStringLiteral("c1"), QString());
    cache.removeMessage(QStringLiteral("c1"), QStringLiteral("m2"));
    EXPECT_EQ(uids(*cache.view(QStringLiteral("c1"))), QStringList({"m1", "m3"}));
    cache.remove(QStringLiteral("c1"));
    EXPECT_FALSE(cache.contains(QStringLiteral("c1")));
}

TEST(TranscriptRestoreTest, MergeKeepsHistoryAndPrefersIncomingOfEqualLength)
{
    // One merge and its outcome. For copies with the same uid the longer text wins and a tie goes
    // to the incoming one: "old" gives way to "new", while "longer" (6) survives "short" (5). The
    // result is ordered by time, so messages at 20, 10 and 30 come out as a, b, c, and a message
    // without a uid is left out.
    struct Case {
        const char *name;
        QList<MessageModel> existing;
        QList<MessageModel> incoming;
        // Runs parallel to expectedContents: the same position in both describes the same message.
        QStringList expectedUids;
        QStringList expectedContents;
    } cases[] = {
        {"empty existing", {}, {user("a", "1", 1)}, {"a"}, {"1"}},
        {"empty incoming", {user("a", "1", 1)}, {}, {"a"}, {"1"}},
        {"existing kept, equal length taken from incoming",
         {user("a", "old", 1), assistant("b", "kept", 2)},
         {user("a", "new", 1)},
         {"a", "b"},
         {"new", "kept"}},
        {"shorter incoming loses", {assistant("a", "longer", 1)}, {assistant("a", "short", 1)}, {"a"}, {"longer"}},
        {"no uid dropped, sorted by time",
         {assistant("b", "two", 20), user("", "x", 5)},
         {user("a", "one", 10), user("c", "three", 30)},
         {"a", "b", "c"},
         {"one", "two", "three"}},
        {"later duplicate in existing replaces in place",
         {user("a", "first", 1), user("a", "second", 1), assistant("b", "r", 2)},
         {assistant("z", "z", 3)},
         {"a", "b", "z"},
         {"second", "r", "z"}},
    };
    for (const auto &c : cases) {
        const auto merged = AiChatTranscriptRestoreHelper::mergePreservingHistory(c.existing, c.incoming);
        EXPECT_EQ(uids(merged), c.expectedUids) << c.name;
        QStringList contents;
        for (const auto &m : merged)
            contents << m.content;
        EXPECT_EQ(contents, c.expectedContents) << c.name;
    }
}

// A stopped reply's live checkpoint may be longer than the reply its turn
// sealed (a card drawn larger before its file settled). Every merge of two
// copies keeps the sealed one over the checkpoint, in either order; copies
// of any other pair of forms (stored before forms were kept, a cloud run's
// own document) keep the longer, as before.
TEST(TranscriptRestoreTest, EveryMergeKeepsTheSealedReplyOverItsCheckpoint)
{
    using Form = MessageReplyForm;
    // The copies share uid, role and time, so only form and content can decide which one survives.
    const auto reply = [](Form form, const QString &content) {
        MessageModel m = assistant(QStringLiteral("r1"), content, 1);
        m.replyForm = form;
        return m;
    };
    // Longer than the sealed text below. Where the sealed text survives against it, the form has
    // overruled the length.
    const QString live = QStringLiteral("Reading index.html\nlogin.css +10 -4, six lines to come back to");
    const QString sealed = QStringLiteral("Reading index.html\nlogin.css as it was");
    const struct {
        const char *name;
        // The copy already held; "other" is the one that arrives. The first two rows swap these
        // roles to show that the order of arrival does not matter for a sealed reply and its
        // checkpoint.
        MessageModel kept;
        MessageModel other;
        QString survives;
    } cases[] = {
        {"a longer checkpoint gives way to the sealed reply", reply(Form::checkpoint, live),
         reply(Form::sealed, sealed), sealed},
        {"the sealed reply stays under a longer checkpoint", reply(Form::sealed, sealed),
         reply(Form::checkpoint, live), sealed},
        {"an older longer copy stays", reply(Form::none, live), reply(Form::sealed, sealed), live},
        {"a checkpoint stays over a shorter cloud copy", reply(Form::checkpoint, live), reply(Form::none, sealed),
         live},
        {"a longer checkpoint replaces an earlier one", reply(Form::checkpoint, sealed),
         reply(Form::checkpoint, live), live},
        {"a longer sealed copy replaces a shorter one", reply(Form::sealed, sealed), reply(Form::sealed, live),
         live},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The user message has time 0 and the reply time 1, so the reply is found at index 1.
        const QList<MessageModel> merged = AiChatTranscriptRestoreHelper::mergePreservingHistory(
            {user(QStringLiteral("u1"), QStringLiteral("Add a login screen")), c.kept}, {c.other});
        ASSERT_EQ(uids(merged), QStringList({"u1", "r1"}));
        EXPECT_EQ(merged.at(1).content, c.survives);

        // The same pair again through the cache's append, which must reach the same answer as the
        // merge.
        AiChatMessageSnapshotCache cache;
        cache.put(QStringLiteral("c1"), {c.kept});
        cache.appendMessage(QStringLiteral("c1"), c.other);
        // The arriving copy must replace or be dropped, not be added as a second message.
        ASSERT_EQ(cache.view(QStringLiteral("c1"))->size(), 1);
        EXPECT_EQ(cache.view(QStringLiteral("c1"))->first().content, c.survives);
    }
}

TEST(TranscriptRestoreTest, ReplaceLocalTranscriptTable)
{
    // Makes n messages m0, m1 and so on, all with the same text, so count and total length can be
    // set separately.
    auto many = [](int n, const QString &content) {
        QList<MessageModel> list;
        for (int i = 0; i < n; ++i)
            list << user(QStringLiteral("m%1").arg(i), content, i);
        return list;
    };
    struct Case {
        const char *name;
        // No list and an empty list are different inputs, but both let the fetched transcript in.
        std::optional<QList<MessageModel>> local;
        QList<MessageModel> fetched;
        // In these rows a shorter fetched list loses and a longer one wins. With equal counts the
        // total text decides: 3 messages of 2 characters make 6, so a fetched total of 3 loses and
        // a fetched total of 6 replaces the local copy. An empty fetch replaces nothing.
        bool expected;
    } cases[] = {
        {"empty fetched", many(1, "x"), {}, false},
        {"no local", std::nullopt, many(1, "x"), true},
        {"empty local", QList<MessageModel>{}, many(1, "x"), true},
        {"local 10, fetched 9", many(10, "x"), many(9, "x"), false},
        {"local 10, fetched 11", many(10, "x"), many(11, "x"), true},
        {"equal count, shorter total", many(3, "xx"), many(3, "x"), false},
        {"equal count, equal total", many(3, "xx"), many(3, "yy"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiChatTranscriptRestoreHelper::shouldReplaceLocalTranscript(c.local, c.fetched), c.expected)
            << c.name;
}

TEST(TranscriptRestoreTest, CollapseAdjacentDuplicateUserTurns)
{
    // In a run of user messages with the same text the last one stays, so a, b, c collapse to c.
    // White space at the ends is ignored in the comparison, blank texts do not count as
    // duplicates, and an assistant message in between breaks the run.
    struct Case {
        const char *name;
        QList<MessageModel> transcript;
        QStringList expected;
        // Checked through the address of the list's data. QList copies share their storage until
        // one is written to, so an equal address means that no new list was built.
        bool unchanged;
    } cases[] = {
        {"one message", {user("a", "hi")}, {"a"}, true},
        {"trailing white space", {user("a", "hello"), user("b", "hello  \n")}, {"b"}, false},
        {"empty texts kept", {user("a", ""), user("b", "  ")}, {"a", "b"}, true},
        {"three in a row", {user("a", "go"), user("b", "go"), user("c", " go")}, {"c"}, false},
        {"assistant between", {user("a", "go"), assistant("r", "ok"), user("b", "go")}, {"a", "r", "b"}, true},
    };
    for (const auto &c : cases) {
        const auto result = AiChatTranscriptRestoreHelper::collapseAdjacentDuplicateUserTurns(c.transcript);
        EXPECT_EQ(uids(result), c.expected) << c.name;
        // Nothing collapsed: the very list passed in comes back.
        EXPECT_EQ(result.constData() == c.transcript.constData(), c.unchanged) << c.name;
    }
}

TEST(TranscriptRestoreTest, StagingTailAndResolve)
{
    QList<MessageModel> nine, eight;
    // Gives nine the ids m0 to m8 and eight the same without m8, to sit on both sides of the count
    // limit.
    for (int i = 0; i < 9; ++i) {
        nine << user(QStringLiteral("m%1").arg(i), QStringLiteral("short"), i);
        if (i < 8)
            eight << nine.last();
    }
    // Staging starts at either of two limits: more than 8 messages, however short, or 12000
    // characters in all. Nine texts of 5 characters make only 45, so there the count decides; 6000
    // and 6000 reach the second limit together, and 11999 stays just below it.
    struct Case {
        const char *name;
        QList<MessageModel> transcript;
        bool expected;
    } staging[] = {
        {"empty", {}, false},
        {"9 short", nine, true},
        {"8 short", eight, false},
        {"one user of 12000 (total)", {user("a", QString(12000, u'x'))}, true},
        {"user of 11999", {user("a", QString(11999, u'x'))}, false},
        {"assistant of 12000", {assistant("a", QString(12000, u'x'))}, true},
        {"two halves reach 12000", {user("a", QString(6000, u'x')), user("b", QString(6000, u'x'))}, true},
    };
    for (const auto &c : staging)
        EXPECT_EQ(AiChatTranscriptRestoreHelper::shouldStageFirstPaint(c.transcript), c.expected) << c.name;

    const QList<MessageModel> three{user("a", "1", 1), assistant("b", "2", 2), user("c", "3", 3)};
    // A limit above the list's size gives the whole list; a limit of 2 gives the last two, still
    // in order.
    EXPECT_EQ(uids(AiChatTranscriptRestoreHelper::firstPaintTail(three, 4)), QStringList({"a", "b", "c"}));
    EXPECT_EQ(uids(AiChatTranscriptRestoreHelper::firstPaintTail(three, 2)), QStringList({"b", "c"}));
    // Keeps just the last user message, and gives an empty list when there is none.
    EXPECT_EQ(uids(AiChatTranscriptRestoreHelper::ultraLightFirstPaint(three)), QStringList({"c"}));
    EXPECT_TRUE(AiChatTranscriptRestoreHelper::ultraLightFirstPaint({assistant("r", "x")}).isEmpty());

    // Belongs to c2, so resolving c1 must not show it: the third argument is used instead, or
    // nothing if that is empty too. An empty chat id resolves to nothing even when both lists have
    // messages.
    const QList<MessageModel> otherChat{msg("x", MessageRole::user, "hi", 0, QStringLiteral("c2"))};
    EXPECT_TRUE(AiChatTranscriptRestoreHelper::resolve(QString(), three, three).isEmpty());
    EXPECT_EQ(uids(AiChatTranscriptRestoreHelper::resolve("c1", otherChat, three)), QStringList({"a", "b", "c"}));
    EXPECT_EQ(uids(AiChatTranscriptRestoreHelper::resolve("c1", three, {})), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(AiChatTranscriptRestoreHelper::resolve("c1", otherChat, {}).isEmpty());
}

TEST(FirstPaintStoreTest, SlimLastUserIsStoredAfterTheCurrentWorkAndReadBackPerChat)
{
    // Declared before the storage, so the folder is deleted only after the storage object is gone.
    QTemporaryDir dir;
    GetStorageHelper storage;
    runTask(storage.initAt(dir.path()));
    AiChatFirstPaintStore store(storage);

    // 2500 characters, over the 2000 that are kept, and with an attachment, so both reductions
    // show. An assistant message follows it, so the last user message is not the last of the
    // transcript.
    MessageModel last = user("u2", QString(2500, u'y'), 2);
    MessageAttachmentModel attachment;
    last.attachments << attachment;
    const QList<MessageModel> transcript{user("u1", "first", 1), last, assistant("r", "reply", 3)};

    store.saveLastUser(QStringLiteral("c1"), transcript);
    // Written after the caller's synchronous work, not during it.
    EXPECT_FALSE(storage.getByKey(QStringLiteral("AiChatFirstPaintStore.c1")).isValid());
    // Lets the postponed write run; without this the load below would find no record.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const auto loaded = store.loadLastUser(QStringLiteral("c1"));
    // Stops here if nothing was loaded, as the lines below dereference the result.
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->uid, QStringLiteral("u2"));
    EXPECT_EQ(loaded->content, QString(2000, u'y'));
    EXPECT_TRUE(loaded->attachments.isEmpty());

    // A record under the wrong chat, a broken value, a missing one: none.
    storage.setByKey(QStringLiteral("AiChatFirstPaintStore.c9"), loaded->toMap(true));
    // The record itself says chat c1 but lies under the key of c9, so it is rejected.
    EXPECT_EQ(store.loadLastUser(QStringLiteral("c9")), std::nullopt);
    // The chat id fits here, but the uid is a number where a text is expected.
    storage.setByKey(QStringLiteral("AiChatFirstPaintStore.c8"), QVariantMap{{"uid", 5}, {"chatId", "c8"}});
    EXPECT_EQ(store.loadLastUser(QStringLiteral("c8")), std::nullopt);
    // A plain text where a map is expected also reads as none.
    storage.setByKey(QStringLiteral("AiChatFirstPaintStore.c7"), QStringLiteral("text"));
    EXPECT_EQ(store.loadLastUser(QStringLiteral("c7")), std::nullopt);

    store.remove(QStringLiteral("c1"));
    EXPECT_EQ(store.loadLastUser(QStringLiteral("c1")), std::nullopt);

    // No user message, or one without uid: nothing is stored.
    EXPECT_EQ(AiChatFirstPaintStore::slimLastUser({assistant("r", "x")}), std::nullopt);
    // The last user message has no uid, and the search does not fall back to the earlier u1.
    EXPECT_EQ(AiChatFirstPaintStore::slimLastUser({user("u1", "x"), user("", "y")}), std::nullopt);
    // Before the store is bound, reads give none instead of failing.
    GetStorageHelper unbound;
    // This storage never had initAt called, so it has no folder to read from.
    EXPECT_EQ(AiChatFirstPaintStore(unbound).loadLastUser(QStringLiteral("c1")), std::nullopt);
    // Saved before the folder goes: a save still running would fail into
    // the next test's log.
    EXPECT_TRUE(runTask(storage.flush()));
}
