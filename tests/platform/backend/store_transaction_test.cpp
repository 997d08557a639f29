/*
 * Drives transactions through conflicts, time limits and planned failures, and checks how often
 * the body ran and what the store holds afterwards. The bodies are coroutines that read through a
 * Transaction and leave their writes in it for the commit. A TxProbe shared between body and test
 * tells the test when an attempt has read and is waiting. The test then changes the document from
 * outside and advances the fake clock to let the body go on. Runs on both store kinds are pumped
 * until done, whereas the embedded-only tests expect the result as soon as observe returns.
 */
#include "app/core/clock.h"
#include "app/platform/backend/store_error.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Held by shared_ptr and passed to the coroutines by value, so it stays alive for an attempt that
// is still suspended.
struct TxProbe {
    int attempts = 0;
    // The first attempt has read and waits on the clock.
    bool paused = false;
    // Values of (A, B) each attempt saw, -1 where its read did not happen.
    std::vector<std::pair<qint64, qint64>> seen;
};

// toLongLong gives 0 for a value it cannot convert, so a 0 here does not prove that the field held
// a number.
qint64 txNumber(const DocumentSnapshot &snapshot) { return snapshot.data.value("n").toLongLong(); }

// Reads the counter, waits `pauseMs` on the first attempt, then writes counter + 1.
QCoro::Task<qint64> txIncrement(Transaction &tx, std::shared_ptr<TxProbe> probe, qint64 pauseMs)
{
    // Counted before the read, so an attempt whose read fails counts too.
    ++probe->attempts;
    const qint64 n = txNumber(co_await tx.get("Counters/c"));
    // Only the first attempt pauses; the rerun needs no further step of the clock.
    if (probe->attempts == 1 && pauseMs > 0) {
        // Set after the read and before the wait: a test that sees it can write from outside,
        // knowing that this attempt holds the old value.
        probe->paused = true;
        co_await Clock::delay(pauseMs);
    }
    tx.update("Counters/c", {{"n", n + 1}});
    co_return n + 1;
}

// Every attempt conflicts: someone else writes the counter after it was read.
QCoro::Task<void> txAlwaysConflicting(Transaction &tx, std::shared_ptr<TxProbe> probe,
                                      std::shared_ptr<DocumentStore> store)
{
    // Starting from 1, the attempts read 1, 101 and 201, and the outside writes leave 101, 201 and
    // 301.
    ++probe->attempts;
    const qint64 n = txNumber(co_await tx.get("Counters/c"));
    QVariantMap outside;
    outside.insert("n", n + 100);
    // Goes straight to the store, past the transaction, and is awaited so that it has landed
    // before this attempt tries to commit.
    co_await store->set("Counters/c", outside);
    tx.update("Counters/c", {{"n", n + 1}});
}

QCoro::Task<void> txReadPair(Transaction &tx, std::shared_ptr<TxProbe> probe)
{
    ++probe->attempts;
    // Added before any read, so a read that throws leaves its -1 in place as a record of the
    // refusal.
    probe->seen.emplace_back(-1, -1);
    const qint64 a = txNumber(co_await tx.get("Pairs/a"));
    probe->seen.back().first = a;
    if (probe->attempts == 1) {
        probe->paused = true;
        co_await Clock::delay(50);
    }
    // The right side is evaluated first, so the pair is touched only once the read has succeeded.
    probe->seen.back().second = txNumber(co_await tx.get("Pairs/b"));
}

// The path and data are taken by value because the coroutine uses them again after its first
// suspension, when a caller's temporaries may be gone.
QCoro::Task<QString> txCreateIfAbsent(Transaction &tx, QString path, QVariantMap data)
{
    const DocumentSnapshot existing = co_await tx.get(path);
    if (existing.exists)
        co_return QStringLiteral("alreadyExists");
    tx.set(path, data);
    co_return QStringLiteral("created");
}

// Writes 999, far from the seeded 1, so a commit that came too late would be plain to see.
QCoro::Task<void> txSlowWrite(Transaction &tx, std::shared_ptr<TxProbe> probe, qint64 delayMs)
{
    co_await tx.get("Counters/c");
    probe->paused = true;
    co_await Clock::delay(delayMs);
    tx.set("Counters/c", {{"n", 999}});
}

QCoro::Task<void> txReadAfterWrite(Transaction &tx, std::shared_ptr<TxProbe> probe)
{
    // Counts the attempt before the refused read, which lets the test show that the body was not
    // run again.
    ++probe->attempts;
    tx.set("Counters/c", {{"n", 5}});
    co_await tx.get("Counters/c");
}

StoreCode txCodeOf(const std::exception_ptr &error)
{
    // An error that carries no store code becomes Unknown, so a comparison fails cleanly instead
    // of reading an empty optional.
    return storeCodeOf(error).value_or(StoreCode::Unknown);
}

} // namespace

// Every store's answers come back on the event loop, some of them later:
// a test waits for each step it takes (the embedded store's are there at once).
class StoreTransactionTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // The counts expected below all start from this 1.
    void SetUp() override { fixture.put("Counters/c", {{"n", 1}}); }

    // Needs the counter document to exist, since the result of read is dereferenced unchecked.
    qint64 counter() { return fixture.read("Counters/c")->value("n").toLongLong(); }

    // Declared before the fixture, so the fake clock is in place when the store is built and is
    // destroyed after it.
    FakeClock clock;
    StoreFixture fixture{GetParam()};
};

// Planned failures are the embedded store's own.
class EmbeddedStoreTransactionTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.put("Counters/c", {{"n", 1}}); }

    FakeClock clock;
    StoreFixture fixture;
};

TEST_P(StoreTransactionTest, ConflictingWriteMakesTheBodyRunAgainOnTheNewState)
{
    // The first attempt reads 1 and would write 2. The outside write of 10 makes that commit
    // conflict, and the second attempt reads 10 and writes 11.
    auto probe = std::make_shared<TxProbe>();
    auto result = observe(fixture.documents().runTransaction<qint64>(
        [probe](Transaction &tx) { return txIncrement(tx, probe, 100); }));
    EXPECT_FALSE(result->done);
    ASSERT_TRUE(pumpUntil([&] { return probe->paused; }));
    fixture.put("Counters/c", {{"n", 10}}); // lands while the first attempt waits
    clock.advance(100);
    ASSERT_TRUE(pumpUntil([&] { return result->done; }));
    // Fatal, because the value is dereferenced next.
    ASSERT_FALSE(result->error) << errorText(result->error).toStdString();
    EXPECT_EQ(*result->value, 11);
    EXPECT_EQ(probe->attempts, 2);
    EXPECT_EQ(counter(), 11);
}

TEST_P(StoreTransactionTest, TwoTransactionsOnOneDocumentTheLaterCommitRunsAgain)
{
    auto waiting = std::make_shared<TxProbe>();
    auto first = observe(fixture.documents().runTransaction<qint64>(
        [waiting](Transaction &tx) { return txIncrement(tx, waiting, 100); }));
    ASSERT_TRUE(pumpUntil([&] { return waiting->paused; }));
    auto quick = std::make_shared<TxProbe>();
    auto second = observe(fixture.documents().runTransaction<qint64>(
        [quick](Transaction &tx) { return txIncrement(tx, quick, 0); }));
    // The quick run must finish before the clock moves. It commits 2, so the waiting run
    // conflicts, reads 2 on its second attempt and commits 3; the other way round the two results
    // would swap.
    ASSERT_TRUE(pumpUntil([&] { return second->done; }));
    clock.advance(100);
    ASSERT_TRUE(pumpUntil([&] { return first->done; }));
    ASSERT_FALSE(second->error) << errorText(second->error).toStdString();
    ASSERT_FALSE(first->error) << errorText(first->error).toStdString();
    EXPECT_EQ(*second->value, 2);
    EXPECT_EQ(*first->value, 3);
    EXPECT_EQ(quick->attempts, 1);
    EXPECT_EQ(waiting->attempts, 2);
    EXPECT_EQ(counter(), 3);
}

TEST_P(StoreTransactionTest, AttemptsRunOutWithTheConflict)
{
    auto probe = std::make_shared<TxProbe>();
    std::shared_ptr<DocumentStore> store = fixture.sharedDocuments();
    // The options give the number of attempts, then the time limit in milliseconds.
    auto result = observe(fixture.documents().runTransaction<void>(
        [probe, store](Transaction &tx) { return txAlwaysConflicting(tx, probe, store); }, TransactionOptions{3, 30000}));
    ASSERT_TRUE(pumpUntil([&] { return result->done; }));
    EXPECT_EQ(txCodeOf(result->error), StoreCode::Aborted);
    EXPECT_EQ(probe->attempts, 3);
    EXPECT_EQ(counter(), 301); // only the outside writes landed
}

TEST_P(StoreTransactionTest, ReadsNeverMixStates)
{
    fixture.put("Pairs/a", {{"n", 1}});
    fixture.put("Pairs/b", {{"n", 1}});
    auto probe = std::make_shared<TxProbe>();
    auto result = observe(fixture.documents().runTransaction<void>([probe](Transaction &tx) { return txReadPair(tx, probe); }));
    ASSERT_TRUE(pumpUntil([&] { return probe->paused; }));
    // One batch changes both documents together, so (1, 1) and (2, 2) are the only states a
    // transaction may see.
    WriteBatch both;
    both.set("Pairs/a", {{"n", 2}}).set("Pairs/b", {{"n", 2}});
    // Commits while the body waits between its two reads, a already read as 1 and b still to come.
    runTask(fixture.documents().commit(std::move(both)));
    clock.advance(50);
    ASSERT_TRUE(pumpUntil([&] { return result->done; }));
    EXPECT_FALSE(result->error);
    // The first attempt's second read was refused instead of showing (1, 2).
    const std::vector<std::pair<qint64, qint64>> expected{{1, -1}, {2, 2}};
    EXPECT_EQ(probe->seen, expected);
}

TEST_P(StoreTransactionTest, CreateIfAbsentWritesOnlyOnce)
{
    // The body's lambda keeps its own copy of data and hands out a fresh copy per call, so a rerun
    // starts with the same input.
    auto create = [&](const QVariantMap &data) {
        return runTask(fixture.documents().runTransaction<QString>(
            [data](Transaction &tx) { return txCreateIfAbsent(tx, QStringLiteral("AI/agent/feedback/m1"), data); },
            TransactionOptions{2, 15000}));
    };
    EXPECT_EQ(create({{"rating", "like"}}), "created");
    EXPECT_EQ(create({{"rating", "dislike"}}), "alreadyExists");
    // The second call found the document and returned without a write, so the first rating stands.
    EXPECT_EQ(*fixture.read("AI/agent/feedback/m1"), (QVariantMap{{"rating", "like"}}));
}

TEST_P(StoreTransactionTest, TimeLimitFailsTheRunAndTheLateBodyNeverCommits)
{
    auto probe = std::make_shared<TxProbe>();
    // The body waits 20000 ms against a limit of 15000 ms, so the limit is reached first.
    auto result = observe(fixture.documents().runTransaction<void>(
        [probe](Transaction &tx) { return txSlowWrite(tx, probe, 20000); }, TransactionOptions{2, 15000}));
    ASSERT_TRUE(pumpUntil([&] { return probe->paused; }));
    // One millisecond short of the limit the run must still be open; the next step reaches it
    // exactly.
    clock.advance(14999);
    EXPECT_FALSE(result->done);
    clock.advance(1);
    ASSERT_TRUE(result->done);
    EXPECT_EQ(txCodeOf(result->error), StoreCode::DeadlineExceeded);
    // Brings the total to 25000 ms, past the body's own wait, so its write would show up now if it
    // could still commit.
    clock.advance(10000);
    processEvents();
    EXPECT_EQ(counter(), 1);
}

TEST_F(EmbeddedStoreTransactionTest, PassingFailuresAreRetriedAndRefusalsAreNot)
{
    struct Case {
        const char *name;
        StoreOperation operation;
        StoreCode code;
        int attempts;
        std::optional<StoreCode> outcome;
    };
    const std::vector<Case> cases = {
        {"commit unavailable once", StoreOperation::Commit, StoreCode::Unavailable, 2, std::nullopt},
        {"read unavailable once", StoreOperation::Get, StoreCode::Unavailable, 2, std::nullopt},
        {"commit permission denied", StoreOperation::Commit, StoreCode::PermissionDenied, 1, StoreCode::PermissionDenied},
        {"update not found", StoreOperation::Update, StoreCode::NotFound, 1, StoreCode::NotFound},
    };
    for (const auto &c : cases) {
        // Planned before the run starts, so the fault hits the first attempt. An Unavailable costs
        // one attempt and the second succeeds; the other codes end the run at once.
        fixture.store().faults().failNext(c.operation, "Counters/c", c.code);
        auto probe = std::make_shared<TxProbe>();
        auto result = observe(fixture.store().runTransaction<qint64>(
            [probe](Transaction &tx) { return txIncrement(tx, probe, 0); }));
        ASSERT_TRUE(result->done) << c.name;
        EXPECT_EQ(probe->attempts, c.attempts) << c.name;
        if (c.outcome)
            EXPECT_EQ(txCodeOf(result->error), *c.outcome) << c.name;
        else
            EXPECT_FALSE(result->error) << c.name;
        // Shows that the fault was really used up, and that the row did not pass because it never
        // matched.
        EXPECT_EQ(fixture.store().faults().pendingCount(), 0) << c.name;
    }

    // A read after a write is a mistake in the body and would fail the same way again, so it is
    // refused after one attempt.
    auto probe = std::make_shared<TxProbe>();
    auto readAfterWrite = observe(fixture.store().runTransaction<void>(
        [probe](Transaction &tx) { return txReadAfterWrite(tx, probe); }));
    EXPECT_EQ(txCodeOf(readAfterWrite->error), StoreCode::InvalidArgument);
    EXPECT_EQ(probe->attempts, 1);

    auto noAttempts = observe(fixture.store().runTransaction<qint64>(
        [probe](Transaction &tx) { return txIncrement(tx, probe, 0); }, TransactionOptions{0, 1000}));
    EXPECT_EQ(txCodeOf(noAttempts->error), StoreCode::InvalidArgument);
}

TEST_F(EmbeddedStoreTransactionTest, FaultHookFailsANamedOperationOnAPathOnceOrNTimes)
{
    auto &faults = fixture.store().faults();
    // The last argument is how often the fault strikes: two reads fail and the third succeeds.
    // Reads of other paths do not use it up.
    faults.failNext(StoreOperation::Get, "Counters/c", StoreCode::Unavailable, 2);
    // A query is matched by its collection path, separately from reads of single documents.
    faults.failNext(StoreOperation::Query, "Counters", StoreCode::PermissionDenied);
    // A collection path also covers documents further below it, such as the messages committed
    // later in this test.
    faults.failNext(StoreOperation::Commit, "Projects/p/Chats", StoreCode::DeadlineExceeded);
    faults.failNext(StoreOperation::Delete, "", StoreCode::Internal);

    // None when the operation succeeded.
    auto codeOf = [](auto &&task) -> std::optional<StoreCode> {
        auto out = observe(std::move(task));
        EXPECT_TRUE(out->done);
        return out->error ? std::optional<StoreCode>(txCodeOf(out->error)) : std::nullopt;
    };
    const std::optional<StoreCode> none;
    EXPECT_EQ(codeOf(fixture.store().get("Counters/other")), none);
    EXPECT_EQ(codeOf(fixture.store().get("Counters/c")), StoreCode::Unavailable);
    EXPECT_EQ(codeOf(fixture.store().get("Counters/c")), StoreCode::Unavailable);
    EXPECT_EQ(codeOf(fixture.store().get("Counters/c")), none);
    EXPECT_EQ(codeOf(fixture.store().get(Query("Counters"))), StoreCode::PermissionDenied);
    EXPECT_EQ(codeOf(fixture.store().get(Query("Counters"))), none);

    // Both writes fall under the planned path, yet the commit uses up the fault once and fails as
    // a whole: neither is stored until the second commit. The batch is passed without a move so
    // that it can be committed again.
    WriteBatch messages;
    messages.set("Projects/p/Chats/c/Messages/m", {{"t", 1}}).set("Projects/p/Chats/c/Messages/m_ov0", {{"t", 2}});
    EXPECT_EQ(codeOf(fixture.store().commit(messages)), StoreCode::DeadlineExceeded);
    EXPECT_FALSE(fixture.read("Projects/p/Chats/c/Messages/m"));
    EXPECT_EQ(codeOf(fixture.store().commit(messages)), none);
    EXPECT_TRUE(fixture.read("Projects/p/Chats/c/Messages/m_ov0"));

    EXPECT_EQ(codeOf(fixture.store().remove("Anything/at-all")), StoreCode::Internal);
    EXPECT_EQ(faults.pendingCount(), 0);

    // Cleared before use, so none of the three planned failures may reach the write that follows.
    faults.failNext(StoreOperation::Set, "Counters/c", StoreCode::Aborted, 3);
    faults.clear();
    EXPECT_EQ(codeOf(fixture.store().set("Counters/c", {{"n", 2}})), none);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreTransactionTest, ::testing::Values(StoreKind::Embedded, StoreKind::Hosted),
                         [](const auto &info) { return storeKindName(info.param); });
