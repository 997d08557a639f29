/*
 * Writes billing history records through the document store's transactions and reads them back by
 * path. The tests share one sample debit and change the fields they need. A helper runs a single
 * transaction to its end and hands back the path the writer chose, which the tests then read or
 * compare. The last test opens its own transaction and throws after the write, to show that the
 * record stands or falls with the transaction.
 */
#include "app/billing/transaction_history_writer.h"
#include "app/platform/backend/document_store.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/backend/transaction.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class TransactionHistoryWriterTest : public ::testing::Test {
protected:
    QString writeInTransaction(const TransactionHistoryEntry &entry, const QString &id = {})
    {
        return test::runTask(fixture.documents().runTransaction<QString>(
            [entry, id](Transaction &tx) -> QCoro::Task<QString> {
                co_return TransactionHistoryWriter::write(tx, entry, id);
            }));
    }

    // Declared before the fixture, so it is constructed first and destroyed last: the store lives
    // wholly under the virtual clock.
    test::FakeClock clock;
    test::StoreFixture fixture;
};

TransactionHistoryEntry aiDebit()
{
    TransactionHistoryEntry entry;
    entry.userUid = QStringLiteral("u1");
    entry.type = QStringLiteral("ai_debit");
    entry.category = QStringLiteral("token");
    entry.amount = 1500;
    entry.note = QStringLiteral("an AI turn");
    // The balances agree with the amount, 10000 - 1500 = 8500. The first test expects the same
    // numbers, so change both together.
    entry.balanceBefore = 10000;
    entry.balanceAfter = 8500;
    entry.modelTier = QStringLiteral("model-a");
    return entry;
}

TEST_F(TransactionHistoryWriterTest, WritesEveryFieldWithTheCommitTime)
{
    const QString path = writeInTransaction(aiDebit());
    ASSERT_TRUE(path.startsWith(QStringLiteral("Billing/commerce/TransactionHistory/")));
    const std::optional<QVariantMap> doc = fixture.read(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->value("userUid").toString(), "u1");
    EXPECT_EQ(doc->value("type").toString(), "ai_debit");
    EXPECT_EQ(doc->value("category").toString(), "token");
    EXPECT_EQ(doc->value("amount").toLongLong(), 1500);
    EXPECT_EQ(doc->value("note").toString(), "an AI turn");
    EXPECT_EQ(doc->value("balanceBefore").toLongLong(), 10000);
    EXPECT_EQ(doc->value("balanceAfter").toLongLong(), 8500);
    EXPECT_EQ(doc->value("modelTier").toString(), "model-a");
    ASSERT_TRUE(doc->value("createdAt").canConvert<Timestamp>());
    // Exact equality holds because virtual time stands still until a test advances it.
    EXPECT_EQ(doc->value("createdAt").value<Timestamp>().millisecondsSinceEpoch(), clock.nowMs());
}

TEST_F(TransactionHistoryWriterTest, NamedAndUnnamedRecordsAndNoModelWithoutOne)
{
    TransactionHistoryEntry adjustment = aiDebit();
    adjustment.type = QStringLiteral("adjustment");
    // Without a tier the key must be left out of the document, not stored with an empty value.
    adjustment.modelTier.reset();
    const QString named = writeInTransaction(adjustment, QStringLiteral("domain_s1"));
    EXPECT_EQ(named, "Billing/commerce/TransactionHistory/domain_s1");
    const std::optional<QVariantMap> doc = fixture.read(named);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->contains("modelTier"));
    // Two unnamed records never share a document.
    EXPECT_NE(writeInTransaction(adjustment), writeInTransaction(adjustment));
}

TEST_F(TransactionHistoryWriterTest, RefusesARecordWithoutUserOrWithAPathAsId)
{
    TransactionHistoryEntry orphan = aiDebit();
    // Blanks rather than an empty string: a user id made of spaces counts as missing.
    orphan.userUid = QStringLiteral("  ");
    EXPECT_EQ(test::storeCodeThrownBy([&] { writeInTransaction(orphan); }), StoreCode::InvalidArgument);
    // The id becomes the last segment of the path, so one with slashes could name a document
    // outside the history collection.
    EXPECT_EQ(test::storeCodeThrownBy([&] { writeInTransaction(aiDebit(), QStringLiteral("../Users/u1")); }),
              StoreCode::InvalidArgument);
}

TEST_F(TransactionHistoryWriterTest, AFailedTransactionLeavesNoRecord)
{
    auto path = std::make_shared<QString>();
    // The co_return after the throw is never reached, but the keyword makes the lambda a
    // coroutine; without it the error would leave a plain function call instead of a task.
    EXPECT_ANY_THROW(test::runTask(fixture.documents().runTransaction<void>(
        [path](Transaction &tx) -> QCoro::Task<void> {
            *path = TransactionHistoryWriter::write(tx, aiDebit(), QStringLiteral("t1"));
            throw StoreError(StoreCode::FailedPrecondition, QStringLiteral("the balance is too low"));
            co_return;
        })));
    EXPECT_FALSE(fixture.read(QStringLiteral("Billing/commerce/TransactionHistory/t1")));
}

} // namespace
} // namespace orvane
