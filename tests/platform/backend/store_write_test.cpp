/*
 * Runs document writes against a store of each kind and compares what is read back with exact
 * maps, or the failure with an exact error code. A test seeds documents through the fixture, sends
 * one write or a whole batch through `documents()`, drives the returned task with `runTask` and
 * reads the document again. Documents live on between the steps of a test, so many expectations
 * depend on the writes before them and the steps cannot be reordered freely.
 */
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/backend/write_batch.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {

// A plain literal such as 7 would give a QVariant holding an int. The sentinel cases compare type
// ids too, so expected integers must be built as qint64.
QVariant writeTestInt(qint64 n) { return QVariant(n); }

} // namespace

class StoreWriteTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // Both building and committing happen inside the guarded call, so a bad write counts the same
    // whether it is refused when added to the batch or at commit.
    std::optional<StoreCode> batchFailureOf(const std::function<void(WriteBatch &)> &build)
    {
        return storeCodeThrownBy([&] {
            WriteBatch batch;
            build(batch);
            runTask(fixture.documents().commit(std::move(batch)));
        });
    }

    // GoogleTest constructs the class anew for each test and parameter, so each run builds its own
    // fixture for the kind it was given.
    StoreFixture fixture{GetParam()};
};

TEST_P(StoreWriteTest, ReplaceMergeAndUpdateShapeTheDocumentDifferently)
{
    // The two maps overlap in `m.y`, so the modes give different results: replacing drops `a` and
    // `m.x`, while merging keeps both, turns `y` from 2 into 3 and adds `z`.
    const QVariantMap start{{"a", 1}, {"m", QVariantMap{{"x", 1}, {"y", 2}}}};
    const QVariantMap change{{"b", 2}, {"m", QVariantMap{{"y", 3}, {"z", 4}}}};

    fixture.put("Docs/replace", start);
    runTask(fixture.documents().set("Docs/replace", change));
    EXPECT_EQ(*fixture.read("Docs/replace"), change);

    fixture.put("Docs/merge", start);
    runTask(fixture.documents().set("Docs/merge", change, WriteMode::Merge));
    EXPECT_EQ(*fixture.read("Docs/merge"),
              (QVariantMap{{"a", 1}, {"b", 2}, {"m", QVariantMap{{"x", 1}, {"y", 3}, {"z", 4}}}}));

    // Nothing was put at this path: a merge creates the document, unlike an update, which needs an
    // existing one.
    runTask(fixture.documents().set("Docs/mergeNew", change, WriteMode::Merge));
    EXPECT_EQ(*fixture.read("Docs/mergeNew"), change);

    // Update keys are field paths; a map value replaces the whole map.
    fixture.put("Docs/update", start);
    // `m.x` changes one entry and leaves `y` at 2. `a.deep` leads through `a`, which holds the
    // number 1, so that number gives way to a map.
    runTask(fixture.documents().update("Docs/update", {{"m.x", 5}, {"n", QVariantMap{{"k", true}}}, {"a.deep", 1}}));
    EXPECT_EQ(*fixture.read("Docs/update"), (QVariantMap{{"a", QVariantMap{{"deep", 1}}},
                                                         {"m", QVariantMap{{"x", 5}, {"y", 2}}},
                                                         {"n", QVariantMap{{"k", true}}}}));
    runTask(fixture.documents().update("Docs/update", {{"m", QVariantMap{{"only", 1}}}}));
    EXPECT_EQ(fixture.read("Docs/update")->value("m").toMap(), (QVariantMap{{"only", 1}}));

    // A quoted segment names a key that holds a dot.
    runTask(fixture.documents().update("Docs/update", {{"files.`lib/main.dart`", "text"}}));
    // The path splits into two segments, `files` and `lib/main.dart`. The dot before `dart` stays
    // in the key, and the missing `files` map is created on the way.
    EXPECT_EQ(fixture.read("Docs/update")->value("files").toMap(), (QVariantMap{{"lib/main.dart", "text"}}));
}

TEST_P(StoreWriteTest, UpdateOfAMissingDocumentIsNotFoundAndDeleteOfOneSucceeds)
{
    EXPECT_EQ(storeCodeThrownBy([&] { runTask(fixture.documents().update("Docs/none", {{"a", 1}})); }), StoreCode::NotFound);
    // The refused update must not leave an empty or partial document behind.
    EXPECT_FALSE(fixture.read("Docs/none"));
    EXPECT_NO_THROW(runTask(fixture.documents().remove("Docs/none")));

    fixture.put("Docs/gone", {{"a", 1}});
    fixture.put("Docs/gone/Sub/child", {{"b", 1}});
    runTask(fixture.documents().remove("Docs/gone"));
    EXPECT_FALSE(fixture.read("Docs/gone"));
    // Subcollections are separate documents and stay.
    EXPECT_TRUE(fixture.read("Docs/gone/Sub/child"));
}

TEST_P(StoreWriteTest, SentinelsResolveAtCommit)
{
    // The time is read once, before any write. Both server-time expectations compare for equality
    // with it, so they hold only if commits resolve to this same instant.
    FakeClock clock;
    const Timestamp now = Timestamp::fromMillisecondsSinceEpoch(clock.nowMs());
    // The values are picked for the cases below: an integer, a real, a text that cannot be added
    // to, the largest qint64, and a list that already holds 1 twice.
    fixture.put("Docs/s", {{"i", 5},
                           {"r", 1.5},
                           {"text", "x"},
                           {"max", writeTestInt(std::numeric_limits<qint64>::max())},
                           {"list", QVariantList{1, 2, 1, 3}},
                           {"gone", true},
                           {"m", QVariantMap{{"keep", 1}, {"drop", 2}}}});

    // `field` is the top-level key to read back. For a nested path such as `m.count` it is `m`, so
    // the expected value is the whole map and shows that the neighbours survive.
    struct Case {
        const char *name;
        QVariantMap update;
        QString field;
        QVariant expected;
    };
    // The cases share one document and run in order, each building on the last. `i` goes from 5 to
    // 7 and then 7.5. The list 1, 2, 1, 3 gains one 4, since 2 is present and the second 4 is a
    // repeat; its own double 1 stays. Then it gains the real 1.0, and removing the integers 1 and
    // 4 leaves 2, 3, 1.0. Removing from a missing field still stores an empty list.
    const std::vector<Case> cases = {
        {"server time", {{"at", QVariant(FieldValue::serverTimestamp())}}, "at", QVariant::fromValue(now)},
        {"integer plus integer", {{"i", QVariant(FieldValue::increment(2))}}, "i", writeTestInt(7)},
        {"real plus integer", {{"r", QVariant(FieldValue::increment(2))}}, "r", QVariant(3.5)},
        {"integer plus real", {{"i", QVariant(FieldValue::increment(0.5))}}, "i", QVariant(7.5)},
        {"missing becomes the operand", {{"fresh", QVariant(FieldValue::increment(3))}}, "fresh", writeTestInt(3)},
        {"text becomes the operand", {{"text", QVariant(FieldValue::increment(4))}}, "text", writeTestInt(4)},
        {"saturates", {{"max", QVariant(FieldValue::increment(1))}}, "max", writeTestInt(std::numeric_limits<qint64>::max())},
        {"union adds what is new once", {{"list", QVariant(FieldValue::arrayUnion({2, 4, 4}))}}, "list",
         QVariantList{writeTestInt(1), writeTestInt(2), writeTestInt(1), writeTestInt(3), writeTestInt(4)}},
        {"union keeps integer and real apart", {{"list", QVariant(FieldValue::arrayUnion({1.0}))}}, "list",
         QVariantList{writeTestInt(1), writeTestInt(2), writeTestInt(1), writeTestInt(3), writeTestInt(4), QVariant(1.0)}},
        {"remove takes every copy", {{"list", QVariant(FieldValue::arrayRemove({1, 4}))}}, "list",
         QVariantList{writeTestInt(2), writeTestInt(3), QVariant(1.0)}},
        {"remove from nothing", {{"none", QVariant(FieldValue::arrayRemove({1}))}}, "none", QVariantList{}},
        {"union on nothing", {{"tags", QVariant(FieldValue::arrayUnion({"a", "a"}))}}, "tags", QVariantList{"a"}},
        {"nested path", {{"m.count", QVariant(FieldValue::increment(1))}}, "m",
         QVariantMap{{"keep", 1}, {"drop", 2}, {"count", writeTestInt(1)}}},
        {"delete a nested field", {{"m.drop", QVariant(FieldValue::deleteField())}}, "m",
         QVariantMap{{"keep", 1}, {"count", writeTestInt(1)}}},
    };
    for (const auto &c : cases) {
        runTask(fixture.documents().update("Docs/s", c.update));
        const QVariant actual = fixture.read("Docs/s")->value(c.field);
        EXPECT_EQ(actual, c.expected) << c.name;
        // QVariant compares numbers by value across types, so 7 and 7.0 are equal above. This
        // check catches an integer that came back as a real; for lists and maps it covers the
        // outer type alone.
        EXPECT_EQ(actual.typeId(), c.expected.typeId()) << c.name;
    }

    runTask(fixture.documents().update("Docs/s", {{"gone", QVariant(FieldValue::deleteField())}}));
    // `contains` is asked because the key itself must be gone; `value` would not tell a missing
    // key from one stored with an invalid value.
    EXPECT_FALSE(fixture.read("Docs/s")->contains("gone"));

    // Merging: a sentinel sees the stored value, deleteField works at any depth.
    runTask(fixture.documents().set("Docs/s",
                                {{"i", QVariant(FieldValue::increment(1))},
                                 {"m", QVariantMap{{"keep", QVariant(FieldValue::deleteField())}}}},
                                WriteMode::Merge));
    // The earlier cases left `i` at 7.5, and the merge adds 1 to that.
    EXPECT_EQ(fixture.read("Docs/s")->value("i"), QVariant(8.5));
    // `drop` went in the last case and `keep` in this merge, which leaves `count`.
    EXPECT_EQ(fixture.read("Docs/s")->value("m").toMap(), (QVariantMap{{"count", writeTestInt(1)}}));

    // Replacing: sentinels see nothing before them.
    runTask(fixture.documents().set("Docs/s", {{"i", QVariant(FieldValue::increment(1))},
                                           {"m", QVariantMap{{"at", QVariant(FieldValue::serverTimestamp())}}}}));
    // `i` stood at 8.5, yet the increment gives the integer 1, as for a missing field. The
    // timestamp inside the nested map is resolved as well.
    EXPECT_EQ(*fixture.read("Docs/s"),
              (QVariantMap{{"i", writeTestInt(1)}, {"m", QVariantMap{{"at", QVariant::fromValue(now)}}}}));
}

TEST_P(StoreWriteTest, BadWritesAreInvalidArguments)
{
    // 1,126,400 characters, enough to go over the store's document size limit.
    QVariantMap huge{{"text", QString(1100 * 1024, QLatin1Char('x'))}};
    const std::vector<std::pair<const char *, std::function<void(WriteBatch &)>>> cases = {
        {"collection path", [](WriteBatch &b) { b.set("Docs", {{"a", 1}}); }},
        {"empty segment", [](WriteBatch &b) { b.set("Docs//x", {{"a", 1}}); }},
        {"dot-dot segment", [](WriteBatch &b) { b.set("Docs/../x", {{"a", 1}}); }},
        {"reserved id", [](WriteBatch &b) { b.set("Docs/__x__", {{"a", 1}}); }},
        {"reserved field", [](WriteBatch &b) { b.set("Docs/x", {{"__name__", 1}}); }},
        {"delete in a replacing set", [](WriteBatch &b) { b.set("Docs/x", {{"a", QVariant(FieldValue::deleteField())}}); }},
        {"delete inside an update value", [](WriteBatch &b) {
             // A nested field is deleted through a path key such as `m.k`. Here the marker sits
             // inside a map that would replace all of `m`, and that is refused.
             b.update("Docs/x", {{"m", QVariantMap{{"k", QVariant(FieldValue::deleteField())}}}});
         }},
        {"overlapping update paths", [](WriteBatch &b) { b.update("Docs/x", {{"m", 1}, {"m.k", 2}}); }},
        {"empty field path segment", [](WriteBatch &b) { b.update("Docs/x", {{"m..k", 1}}); }},
        {"document too large", [&](WriteBatch &b) { b.set("Docs/x", huge); }},
    };
    // The document must exist, or the update cases could fail with NotFound instead of
    // InvalidArgument. It also shows afterwards that no refused write changed it.
    fixture.put("Docs/x", {{"a", 1}});
    for (const auto &[name, build] : cases)
        EXPECT_EQ(batchFailureOf(build), StoreCode::InvalidArgument) << name;
    EXPECT_EQ(*fixture.read("Docs/x"), (QVariantMap{{"a", 1}}));
}

TEST_P(StoreWriteTest, BatchIsAllOrNothingAndAppliesItsWritesInOrder)
{
    fixture.put("Docs/keep", {{"v", 1}});
    // Three valid writes create, change and remove documents before the fourth fails on a missing
    // one, so a rollback has all three kinds of effect to undo.
    const auto failing = [](WriteBatch &b) {
        b.set("Docs/new", {{"v", 1}});
        b.update("Docs/keep", {{"v", 2}});
        b.remove("Docs/keep");
        b.update("Docs/missing", {{"v", 3}});
    };
    EXPECT_EQ(batchFailureOf(failing), StoreCode::NotFound);
    EXPECT_FALSE(fixture.read("Docs/new"));
    // `v` is 1 again: neither the update to 2 nor the removal after it has stuck.
    EXPECT_EQ(*fixture.read("Docs/keep"), (QVariantMap{{"v", 1}}));

    // A failure found while storing (the size limit) rolls back earlier writes too.
    const auto tooLarge = [](WriteBatch &b) {
        b.set("Docs/new", {{"v", 1}});
        b.set("Docs/big", {{"t", QString(1100 * 1024, QLatin1Char('y'))}});
    };
    EXPECT_EQ(batchFailureOf(tooLarge), StoreCode::InvalidArgument);
    EXPECT_FALSE(fixture.read("Docs/new"));

    WriteBatch batch;
    batch.set("Docs/seq", {{"v", 1}});
    // This works because an update sees the earlier writes of its own batch: the document exists
    // by now, and the increment turns 1 into 2.
    batch.update("Docs/seq", {{"v", QVariant(FieldValue::increment(1))}, {"w", true}});
    batch.remove("Docs/keep");
    // Setting after the removal brings the document back with `again` alone; the old `v` does not
    // return.
    batch.set("Docs/keep", {{"again", true}});
    runTask(fixture.documents().commit(std::move(batch)));
    EXPECT_EQ(*fixture.read("Docs/seq"), (QVariantMap{{"v", writeTestInt(2)}, {"w", true}}));
    EXPECT_EQ(*fixture.read("Docs/keep"), (QVariantMap{{"again", true}}));
}

// The lambda supplies the suffix of each test's name. GoogleTest needs these suffixes to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, StoreWriteTest, ::testing::Values(StoreKind::Embedded, StoreKind::Hosted),
                         [](const auto &info) { return storeKindName(info.param); });
