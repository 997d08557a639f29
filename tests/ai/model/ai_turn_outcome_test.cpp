/*
 * Pins down how AiTurnOutcome and AiHarnessCheckpoint are rebuilt from loosely typed variant maps:
 * a member of the wrong type or out of range falls back to a default while its neighbours are
 * still read. toMap and fromMap are checked as a round trip, so whatever one writes the other has
 * to accept. Two further derivations need no stored map: a verify verdict taken from a tool
 * result, and a changed-files flag worked out from three workspace lookups. The tests share no
 * state and can run in any order.
 */
#include "app/ai/model/ai_harness_checkpoint.h"
#include "app/ai/model/ai_turn_outcome.h"
#include "app/core/errors.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace orvane;

TEST(AiTurnOutcomeTest, ReadsObjectsOnlyAndNeverFailsOnMembers)
{
    EXPECT_EQ(AiTurnOutcome::fromMap(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(AiTurnOutcome::fromMap(QVariantList{}), std::nullopt);

    // Only skillUsed has its natural type here. The number 5 gives no runId, the text "true" does
    // not set the flag, 3.9 loses its fraction and "yes" leaves the verdict unset.
    const auto odd = AiTurnOutcome::fromMap(QVariantMap{{"runId", 5},
                                                        {"filesChanged", QStringLiteral("true")},
                                                        {"toolsUsed", 3.9},
                                                        {"skillUsed", true},
                                                        {"verifySucceeded", QStringLiteral("yes")}});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->runId, QString());
    EXPECT_FALSE(odd->filesChanged);
    EXPECT_EQ(odd->toolsUsed, 3);
    EXPECT_TRUE(odd->skillUsed);
    EXPECT_EQ(odd->verifySucceeded, std::nullopt);
    // An unset verdict writes no key at all, which keeps it distinct from a stored false.
    EXPECT_FALSE(odd->toMap().contains("verifySucceeded"));

    AiTurnOutcome full;
    full.runId = QStringLiteral("r");
    full.toolsUsed = 2;
    full.verifyUsed = true;
    // A false verdict shows more than a true one would: it has to survive the round trip without
    // turning into "unset".
    full.verifySucceeded = false;
    EXPECT_EQ(AiTurnOutcome::fromMap(full.toMap()), full);
}

TEST(AiHarnessCheckpointTest, ReadsTheStoredCheckpoint)
{
    EXPECT_EQ(AiHarnessCheckpoint::fromMap({}), AiHarnessCheckpoint());
    EXPECT_TRUE(AiHarnessCheckpoint::fromMap({}).isEmpty());
    // 1500.5 becomes 1501, so update times are rounded, whereas a tool count of 3.9 is cut to 3.
    const auto c = AiHarnessCheckpoint::fromMap(
        {{"goal", "ship"}, {"openTodos", QVariantList{"a", "b"}}, {"updatedAtMs", 1500.5}});
    EXPECT_EQ(c.goal, QStringLiteral("ship"));
    EXPECT_EQ(c.openTodos, (QStringList{"a", "b"}));
    EXPECT_EQ(c.updatedAtMs, 1501);
    EXPECT_EQ(AiHarnessCheckpoint::fromMap(c.toMap()), c);
    EXPECT_EQ(AiHarnessCheckpoint::fromMap({{"goal", "g"}}).updatedAtMs, 0);
    // One malformed stored field no longer breaks the read.
    const auto odd = AiHarnessCheckpoint::fromMap({{"goal", "g"}, {"updatedAtMs", QStringLiteral("soon")}});
    EXPECT_EQ(odd.goal, QStringLiteral("g"));
    EXPECT_EQ(odd.updatedAtMs, 0);
}

TEST(AiHarnessCheckpointTest, OpenTodosAreTrimmedWithoutEmptiesOrRepeats)
{
    // Entries are trimmed before they are compared, so both spellings of "add login" become one.
    // The number 7 is kept as the text "7".
    const auto c = AiHarnessCheckpoint::fromMap(
        {{"goal", "  "}, {"openTodos", QVariantList{"  add login  ", "add login", "", "   ", 7}}});
    EXPECT_EQ(c.openTodos, (QStringList{"add login", "7"}));
    EXPECT_FALSE(c.isEmpty());
    EXPECT_TRUE(AiHarnessCheckpoint::fromMap({{"goal", " "}, {"openTodos", "not a list"}}).isEmpty());
    EXPECT_EQ(AiHarnessCheckpoint().toMap(), QVariantMap());
}

TEST(AiTurnOutcomeTest, ToolCountsBeyondTheIntegerRangeReadAsNone)
{
    struct Case {
        const char *name;
        QVariant toolsUsed;
        qint64 expected;
    };
    // Fractions are cut towards zero: 7.9 gives 7 and -2.5 gives -2. The value 2^63 is one more
    // than the largest qint64, and converting such a double, an infinity or a NaN to an integer is
    // undefined in C++, so the range has to be tested before the cast. Digits held as text are not
    // parsed.
    const std::vector<Case> cases{
        {"whole", 7, 7},
        {"real", 7.9, 7},
        {"negative real", -2.5, -2},
        {"huge", 1e300, 0},
        {"huge negative", -1e300, 0},
        {"2^63", 9223372036854775808.0, 0},
        {"infinity", std::numeric_limits<double>::infinity(), 0},
        {"NaN", std::nan(""), 0},
        {"unsigned beyond range", QVariant(std::numeric_limits<qulonglong>::max()), 0},
        {"text", QStringLiteral("5"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = AiTurnOutcome::fromMap(
            QVariantMap{{QStringLiteral("runId"), QStringLiteral("r")}, {QStringLiteral("toolsUsed"), c.toolsUsed}});
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->toolsUsed, c.expected);
        EXPECT_EQ(outcome->runId, QStringLiteral("r"));
    }
}

TEST(AiHarnessCheckpointTest, UpdateTimesBeyondTheIntegerRangeReadAsUnknown)
{
    for (const double ms : {1e300, -1e300, 9223372036854775808.0, std::numeric_limits<double>::infinity(),
                            std::nan("")}) {
        SCOPED_TRACE(ms);
        // The fallback 0 is also what a missing time reads as, so callers cannot tell the two
        // apart.
        EXPECT_EQ(AiHarnessCheckpoint::fromMap({{"goal", "g"}, {"updatedAtMs", ms}}).updatedAtMs, 0);
    }
    // Halves move away from zero on the negative side too. 9e18 is below 2^63, about 9.22e18, and
    // a double holds it exactly, so it has to come through unchanged.
    EXPECT_EQ(AiHarnessCheckpoint::fromMap({{"updatedAtMs", -1500.5}}).updatedAtMs, -1501);
    EXPECT_EQ(AiHarnessCheckpoint::fromMap({{"updatedAtMs", 9e18}}).updatedAtMs, 9000000000000000000LL);
}

TEST(AiTurnOutcomeTest, VerifyVerdictFromToolResults)
{
    struct Case {
        const char *name;
        QVariant result;
        std::optional<bool> expected;
    };
    // A success member decides only when it is a boolean: false beats the text "success: true",
    // while "yes" is passed over and the text is searched, ignoring case. output is consulted only
    // when text is absent; a text member holding the number 1 still blocks it. A string with both
    // verdicts counts as true, even though the false comes first.
    const std::vector<Case> cases{
        {"boolean success", QVariantMap{{"success", false}, {"text", "success: true"}}, false},
        {"text success in capitals", QVariantMap{{"success", "yes"}, {"text", "Result\nSUCCESS: TRUE"}}, true},
        {"output when text is absent", QVariantMap{{"output", "success: false"}}, false},
        {"number under output", QVariantMap{{"output", 3}}, std::nullopt},
        {"text present but not text", QVariantMap{{"text", 1}, {"output", "success: true"}}, std::nullopt},
        {"string with both", QStringLiteral("success: false ... success: true"), true},
        {"string without verdict", QStringLiteral("ok"), std::nullopt},
        {"list", QVariantList{"success: true"}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AiTurnOutcome::verifySucceededFromResult(c.result), c.expected);
    }
}

TEST(AiTurnOutcomeTest, FilesChangedFromWorkspace)
{
    const QMap<QString, QString> baselines{{"a.dart", "old"}, {"empty.dart", ""}};
    QMap<QString, QString> current{{"a.dart", "old"}, {"empty.dart", ""}};
    QSet<QString> pending;
    // The lambdas capture by reference, so later edits to current and pending take effect on the
    // next call. A path without a baseline gives nullopt, which differs from the empty baseline of
    // empty.dart.
    const auto changed = [&](const QStringList &paths) {
        return AiTurnOutcome::filesChangedFromWorkspace(
            [&](const QString &p) { return baselines.contains(p) ? std::optional(baselines[p]) : std::nullopt; },
            [&](const QString &p) { return current.value(p); }, paths,
            [&](const QString &p) { return pending.contains(p); });
    };
    EXPECT_FALSE(changed({" a.dart ", "empty.dart", "  "}));
    // Neither a baseline nor any content counts as unchanged. Once new.dart holds "x", the same
    // missing baseline makes it a change.
    EXPECT_FALSE(changed({"new.dart"}));
    current["new.dart"] = "x";
    EXPECT_TRUE(changed({"new.dart"}));
    current["a.dart"] = "new";
    EXPECT_TRUE(changed({"a.dart"}));
    // The content of empty.dart still equals its baseline, so only the pending entry can give
    // true, and only if the path is trimmed before that lookup.
    pending.insert("empty.dart");
    EXPECT_TRUE(changed({" empty.dart"}));
}
