/*
 * Checks that the native core starts once for concurrent callers, that a failed start is reported
 * and can be retried, and that ropes made through EditorNativeApi answer queries and edits by
 * scalar offset. The bootstrap tests share static state in ScrivetBootstrapHelper and ScrivetHost,
 * so their fixture resets the helper and swaps the hooks around each test. A QPromise serves as a
 * gate that keeps an attempt pending while further callers arrive; the futures then finish as
 * events are pumped. The rope tests call ensureScrivetCore first.
 */
#include "scrivet/native/editor_native_api.h"
#include "scrivet/native/editor_native_lib.h"
#include "scrivet/native/rope.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"
#include "scrivet/core/editor_selection.h"
#include "scrivet/core/scrivet_error.h"
#include "scrivet/core/scrivet_host.h"
#include "tests/scrivet/scrivet_test_support.h"

#include <gtest/gtest.h>

#include <QPromise>

#include <qcoro/qcorofuture.h>

using namespace orvane;

namespace {

struct ReportLog {
    QStringList codes;
    QStringList lines;
};

// Records crash codes and log lines through replacement hooks. The hooks capture this, so TearDown
// must put the saved ones back before the fixture is destroyed.
class ScrivetBootstrapHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureScrivetCore();
        ScrivetBootstrapHelper::resetForTest();
        ScrivetHost::Hooks hooks = ScrivetHost::hooks();
        // Saved before the two hooks below are replaced; the rest stay as they were installed.
        m_saved = hooks;
        hooks.reportCrash = [this](QString code, QString, QString, QString) -> QCoro::Task<void> {
            m_log.codes << code;
            co_return;
        };
        hooks.log = [this](const QString &line) { m_log.lines << line; };
        ScrivetHost::install(hooks);
    }
    void TearDown() override
    {
        ScrivetHost::install(m_saved);
        ScrivetBootstrapHelper::resetForTest();
    }

    static bool wait(const QFuture<bool> &future)
    {
        // result() blocks on an unfinished future, which would hold up the events that finish it,
        // so the loop is pumped first.
        EXPECT_TRUE(test::pumpUntil([&] { return future.isFinished(); }));
        return future.result();
    }

    ReportLog m_log;
    ScrivetHost::Hooks m_saved;
};

} // namespace

TEST_F(ScrivetBootstrapHelperTest, ConcurrentCallersShareOneAttemptAndSuccessIsImmediateAfterwards)
{
    int attempts = 0;
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    // The initializer suspends at the gate, so the second call meets an attempt that is still
    // running. Without the gate it could find the work already done and prove nothing about
    // sharing.
    ScrivetBootstrapHelper::setInitializerForTest([&attempts, gate]() -> QCoro::Task<void> {
        ++attempts;
        co_await gate->future();
    });
    const QFuture<bool> first = ScrivetBootstrapHelper::ensureInitialized();
    const QFuture<bool> second = ScrivetBootstrapHelper::ensureInitialized();
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(first.isFinished());
    gate->finish();
    EXPECT_TRUE(wait(first));
    EXPECT_TRUE(wait(second));
    EXPECT_TRUE(ScrivetBootstrapHelper::isInitialized());
    // No pumping here: after a success the future must come back already finished.
    const QFuture<bool> third = ScrivetBootstrapHelper::ensureInitialized();
    EXPECT_TRUE(third.isFinished());
    EXPECT_TRUE(third.result());
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(m_log.codes.isEmpty());
}

TEST_F(ScrivetBootstrapHelperTest, HashMismatchGivesFalseReportsOnceAndNextCallRetries)
{
    EditorNativeLib wrongCore([] { return quint64(42); });
    // Holding back the failure lets b join the attempt of a; had it failed before b was asked for,
    // b would start a second attempt and could add a second report.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    ScrivetBootstrapHelper::setInitializerForTest([&wrongCore, gate]() -> QCoro::Task<void> {
        co_await gate->future();
        co_await wrongCore.init();
    });
    const QFuture<bool> a = ScrivetBootstrapHelper::ensureInitialized();
    const QFuture<bool> b = ScrivetBootstrapHelper::ensureInitialized();
    gate->finish();
    EXPECT_FALSE(wait(a));
    EXPECT_FALSE(wait(b));
    EXPECT_FALSE(ScrivetBootstrapHelper::isInitialized());
    ASSERT_TRUE(ScrivetBootstrapHelper::lastError().has_value());
    EXPECT_TRUE(ScrivetBootstrapHelper::lastError()->contains(QStringLiteral("Interface hash")));
    // Two callers got false, but the single failed attempt leaves one code and one log line.
    EXPECT_EQ(m_log.codes, QStringList{QStringLiteral("44993")});
    ASSERT_EQ(m_log.lines.size(), 1);
    EXPECT_TRUE(m_log.lines[0].startsWith(
        QStringLiteral("ScrivetBootstrapHelper: scrivet native library initialization failed: ")));

    // The next call starts a new attempt, which succeeds with a matching core.
    EditorNativeLib goodCore;
    ScrivetBootstrapHelper::setInitializerForTest([&goodCore] { return goodCore.init(); });
    EXPECT_TRUE(wait(ScrivetBootstrapHelper::ensureInitialized()));
    EXPECT_FALSE(ScrivetBootstrapHelper::lastError().has_value());
    EXPECT_EQ(m_log.codes.size(), 1);
}

TEST_F(ScrivetBootstrapHelperTest, AlreadyInitializedCountsAsSuccessWithoutReport)
{
    // The process-wide core is up already: its second init fails with the
    // already-initialised error.
    EXPECT_TRUE(wait(ScrivetBootstrapHelper::ensureInitialized()));
    EXPECT_TRUE(ScrivetBootstrapHelper::isInitialized());
    EXPECT_TRUE(m_log.codes.isEmpty());
}

TEST(EditorNativeLibTest, OperationsBeforeInitFailAndSecondInitFails)
{
    // A separate instance with its own state, so the process-wide core being up does not count
    // here.
    EditorNativeLib lib;
    EXPECT_THROW(lib.requireInitialized(), ScrivetError);
    test::runTask(lib.init());
    EXPECT_NO_THROW(lib.requireInitialized());
    try {
        test::runTask(lib.init());
        FAIL() << "second init succeeded";
    } catch (const ScrivetError &e) {
        EXPECT_EQ(e.kind(), ScrivetError::Kind::AlreadyInitialized);
    }
}

TEST(RopeFaceTest, EmptyDocumentAndTrailingBreak)
{
    test::ensureScrivetCore();
    Rope empty(EditorNativeApi::ropeCreate(QString()));
    EXPECT_EQ(empty.length(), 0);
    EXPECT_EQ(empty.lineCount(), 1);
    EXPECT_EQ(empty.getLineText(0), QString());
    EXPECT_EQ(empty.getLineStartOffset(0), 0);

    Rope rope(EditorNativeApi::ropeCreate(QStringLiteral("x\U0001F600y\n")));
    // Lengths and offsets count scalars: x, U+1F600, y and the break make 4, although UTF-16 needs
    // 5 units.
    EXPECT_EQ(rope.length(), 4);
    EXPECT_EQ(rope.lineCount(), 2);
    EXPECT_EQ(rope.getLineAtOffset(rope.length()), 1);
    EXPECT_EQ(rope.charAt(1), QStringLiteral("\U0001F600"));
    EXPECT_EQ(rope.cachedLinesRange(0, 2), (QStringList{QStringLiteral("x\U0001F600y"), QString()}));
    rope.setSelection(EditorSelection(3, 1));
    EXPECT_EQ(rope.selection(), EditorSelection(3, 1));
}

TEST(RopeFaceTest, ReplaceRangeSelectionRules)
{
    test::ensureScrivetCore();
    auto handle = EditorNativeApi::ropeCreate(QStringLiteral("hello world"));
    // With false the selection collapses after the inserted text: start 0 plus 2 characters gives
    // 2.
    SelectionState s = handle->replaceRangeAndUpdateSelection(0, 5, QStringLiteral("hi"), false, 0, 0);
    EXPECT_EQ(s, (SelectionState{2, 2}));
    s = handle->replaceRangeAndUpdateSelection(0, 3, QString(), false, 0, 0);
    EXPECT_EQ(s, (SelectionState{0, 0}));
    EXPECT_EQ(handle->getText(), QStringLiteral("world"));
    // Kept selection: after the edit it moves with its text.
    s = handle->replaceRangeAndUpdateSelection(0, 1, QStringLiteral("WW"), true, 3, 5);
    // One character became two ahead of the selection, so both ends move by 1, from 3 and 5 to 4
    // and 6.
    EXPECT_EQ(s, (SelectionState{4, 6}));
}

TEST(RopeFaceTest, FoldComputationReadsItsSnapshotWhileTheRopeIsEdited)
{
    test::ensureScrivetCore();
    auto handle = EditorNativeApi::ropeCreate(QStringLiteral("a {\n b\n}\n"));
    QFuture<QList<NativeFoldRange>> folds = EditorNativeApi::foldsComputeAll(handle);
    handle->remove(0, handle->lenChars());
    ASSERT_TRUE(test::pumpUntil([&] { return folds.isFinished(); }));
    EXPECT_EQ(folds.result(), (QList<NativeFoldRange>{{0, 2}}));
    // The bracket lookup reads the rope as it is now, empty, and so finds nothing.
    EXPECT_EQ(EditorNativeApi::foldsFindMatchingBracket(handle, 0), -1);
}
