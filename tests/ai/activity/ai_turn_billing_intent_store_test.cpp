/*
 * Checks the billing intent store against a real storage helper in a temporary directory, looking
 * both at what the store returns and at the raw map it leaves under storageKey. That map goes from
 * uid to a list of intent maps, and list order matters because an upsert moves its intent to the
 * end. Run tokens are the recurring concern: intents go in with one, and no write may leave one in
 * storage. Storage has to be initialised first, and the last test covers a store used before that.
 */
#include "app/ai/activity/ai_turn_billing_intent_store.h"
#include "app/platform/get_storage_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::runTask;

namespace {

// Sets a run token on every intent, so that a test can tell whether the store dropped it.
AiTurnBillingIntent storedIntent(const QString &id, const QString &uid,
                                 AiTurnBillingIntentStatus status = AiTurnBillingIntentStatus::open)
{
    AiTurnBillingIntent intent;
    intent.id = id;
    intent.uid = uid;
    intent.projectId = QStringLiteral("p1");
    intent.chatId = QStringLiteral("c1");
    intent.status = status;
    intent.runToken = QStringLiteral("secret-run-token");
    return intent;
}

// Keeps the list order, so comparing the result also checks the order of the intents.
QStringList idsOf(const QList<AiTurnBillingIntent> &intents)
{
    QStringList ids;
    for (const AiTurnBillingIntent &intent : intents)
        ids << intent.id;
    return ids;
}

// Member order matters: the store is built from the storage, and the storage works inside the
// directory. Destruction runs in reverse, so the directory is removed last.
class IntentStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        runTask(m_storage.initAt(m_dir.path()));
        ASSERT_TRUE(m_storage.isReady());
    }
    // A save still running when the test ends would outlive the box.
    void TearDown() override { runTask(m_storage.flush()); }

    // A missing value gives an empty map, so callers can look up a uid without checking first.
    QVariantMap storedRoot() const
    {
        return m_storage.getByKey<QVariantMap>(AiTurnBillingIntentStore::storageKey).value_or(QVariantMap());
    }
    // Looks through the lists of all users, not just one. Values that are not lists, or elements
    // that are not maps, convert to empty ones and are passed over.
    bool anyRunTokenStored() const
    {
        for (const QVariant &list : storedRoot()) {
            for (const QVariant &element : list.toList()) {
                if (element.toMap().contains("runToken"))
                    return true;
            }
        }
        return false;
    }

    QTemporaryDir m_dir;
    GetStorageHelper m_storage;
    AiTurnBillingIntentStore m_store{m_storage};
};

TEST_F(IntentStoreTest, UpsertReplacesAndMovesToTheEndWithoutRunToken)
{
    m_store.upsert(storedIntent("a", "u1"));
    m_store.upsert(storedIntent("b", "u1"));
    AiTurnBillingIntent settling = storedIntent("a", "u1", AiTurnBillingIntentStatus::settling);
    settling.alreadyBilled = 42;
    m_store.upsert(settling);
    // The second upsert of "a" replaced the first and moved it behind "b", so there are two
    // entries and not three.
    EXPECT_EQ(idsOf(m_store.listForUid("u1")), QStringList({"b", "a"}));
    const std::optional<AiTurnBillingIntent> read = m_store.read("a", "u1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->alreadyBilled, 42);
    EXPECT_EQ(read->status, AiTurnBillingIntentStatus::settling);
    EXPECT_EQ(read->runToken, std::nullopt);
    EXPECT_FALSE(anyRunTokenStored());

    // An intent without a uid or without an id is ignored; comparing the whole root shows that
    // nothing was added under an empty key either.
    const QVariantMap before = storedRoot();
    m_store.upsert(storedIntent("c", ""));
    m_store.upsert(storedIntent("", "u1"));
    EXPECT_EQ(storedRoot(), before);
}

TEST_F(IntentStoreTest, RemoveAndOpenList)
{
    m_store.upsert(storedIntent("a", "u1"));
    m_store.upsert(storedIntent("b", "u1", AiTurnBillingIntentStatus::settled));
    m_store.upsert(storedIntent("c", "u1", AiTurnBillingIntentStatus::settling));
    m_store.upsert(storedIntent("x", "u2"));
    // Settling still counts as open; only the settled "b" is left out.
    EXPECT_EQ(idsOf(m_store.listOpenForUid("u1")), QStringList({"a", "c"}));

    const QVariant otherUser = storedRoot().value("u2");
    m_store.remove("nope", "u1");
    EXPECT_EQ(idsOf(m_store.listForUid("u1")), QStringList({"a", "b", "c"}));
    m_store.remove("a", "u1");
    m_store.remove("b", "u1");
    m_store.remove("c", "u1");
    // Removing the last intent takes the uid's key out of the map instead of leaving an empty list
    // behind.
    EXPECT_FALSE(storedRoot().contains("u1"));
    EXPECT_EQ(storedRoot().value("u2"), otherUser);
    m_store.remove("x", "");
    EXPECT_EQ(idsOf(m_store.listForUid("u2")), QStringList({"x"}));
    // The id exists, but under u2: a lookup needs the matching uid as well.
    EXPECT_EQ(m_store.read("x", "u1"), std::nullopt);
    EXPECT_TRUE(m_store.listForUid("").isEmpty());
}

TEST_F(IntentStoreTest, ForeignValuesReadAsNothingAndAreCleanedOnWrite)
{
    QVariantMap legacy{{"id", "old"}, {"uid", "u1"}, {"status", "open"}, {"runToken", "legacy-token"}};
    QVariantMap otherLegacy{{"id", "o"}, {"uid", "u2"}, {"runToken", "other-token"}};
    // Written past the store to plant values it would not write itself: a number, a map with an
    // empty id, a string, and intents that still carry run tokens.
    m_storage.setByKey(AiTurnBillingIntentStore::storageKey,
                       QVariantMap{{"u1", QVariantList{7, QVariantMap{{"id", ""}}, "text", legacy}},
                                   {"u2", QVariantList{otherLegacy}},
                                   {"u3", "not a list"}});
    EXPECT_EQ(idsOf(m_store.listForUid("u1")), QStringList({"old"}));
    // Reading does not strip a token that is already stored; the next write does.
    EXPECT_EQ(m_store.read("old", "u1")->runToken, QString("legacy-token"));
    EXPECT_TRUE(m_store.listForUid("u3").isEmpty());

    m_store.upsert(storedIntent("new", "u1"));
    const QVariantMap root = storedRoot();
    // Of the four planted elements only "old" survives the write, and "new" makes two.
    EXPECT_EQ(root.value("u1").toList().size(), 2);
    EXPECT_EQ(idsOf(m_store.listForUid("u1")), QStringList({"old", "new"}));
    // Every user's list is written without run tokens, not only the one changed.
    EXPECT_FALSE(anyRunTokenStored());
    EXPECT_EQ(idsOf(m_store.listForUid("u2")), QStringList({"o"}));
    // A user value that is not a list reads as empty but is carried over unchanged when another
    // user's list is written.
    EXPECT_EQ(root.value("u3"), QVariant("not a list"));

    // Here the whole value has the wrong type, a list where a map belongs, and it too reads as no
    // intents.
    m_storage.setByKey(AiTurnBillingIntentStore::storageKey, QVariantList{1, 2});
    EXPECT_TRUE(m_store.listForUid("u1").isEmpty());
}

TEST(IntentStoreNotReadyTest, NothingIsReadOrWritten)
{
    GetStorageHelper storage;
    AiTurnBillingIntentStore store(storage);
    store.upsert(storedIntent("a", "u1"));
    store.remove("a", "u1");
    EXPECT_TRUE(store.listForUid("u1").isEmpty());
    EXPECT_EQ(store.read("a", "u1"), std::nullopt);

    QTemporaryDir dir;
    // Initialising only now shows that the earlier upsert was dropped, not held back and written
    // once the storage became ready.
    runTask(storage.initAt(dir.path()));
    EXPECT_FALSE(storage.getByKey(AiTurnBillingIntentStore::storageKey).isValid());
}

} // namespace
