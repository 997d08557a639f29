/*
 * Seeds a small collection and checks which document ids a query returns, and in what order, on
 * two kinds of store. SetUp writes the same documents before each test, so an expected list can be
 * worked out by hand from that seed. Tables of good queries go through expectCases, which runs
 * them with ids(); queries that must be refused go through failureOf, which reports the error
 * code. Both wait for the store's asynchronous answer through runTask. The expectations are shared
 * by the two kinds, so a changed row must hold for both.
 */
#include "app/platform/backend/query.h"
#include "app/platform/backend/store_error.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {

// A field that is present and holds null, as opposed to a field left out: d has a null tag, while
// f has no tag at all.
QVariant queryTestNull() { return QVariant::fromValue(nullptr); }

} // namespace

class StoreQueryTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // n mixes an integer, a real, a text, null and absence on purpose.
        fixture.put("Items/a", {{"n", 1}, {"tag", "x"}, {"tags", QVariantList{"red", "blue"}}, {"name", "apple"}});
        fixture.put("Items/b", {{"n", 2}, {"tag", "y"}, {"tags", QVariantList{"blue"}}, {"name", "banana"}});
        // The real 3.0 here and the text "3" in d look alike, but an equality filter on the
        // integer 3 must find c and not d.
        fixture.put("Items/c", {{"n", 3.0}, {"tag", "x"}, {"tags", QVariantList{}}, {"name", "cherry"}});
        fixture.put("Items/d", {{"n", "3"}, {"tag", queryTestNull()}, {"name", "date"}});
        // Without n, e must drop out of any query that filters or orders by n.
        fixture.put("Items/e", {{"tag", "z"}, {"name", "elder"}, {"profile", QVariantMap{{"email", "e@x.org"}}}});
        // A null n still counts as having the field: f comes first when ordering by n, yet number
        // ranges pass it over.
        fixture.put("Items/f", {{"n", queryTestNull()}, {"tags", QVariantList{"red"}}, {"name", "fig"}});
        // Repeats the id and n of Items/a, so a query that reached into the wrong collection would
        // return "a" twice.
        fixture.put("Other/a", {{"n", 1}});
    }

    // Keeps the order the store answered in, so comparisons check the ordering as well as the
    // membership.
    QStringList ids(const Query &query)
    {
        QStringList out;
        for (const auto &doc : runTask(fixture.documents().get(query)).docs)
            out << doc.id;
        return out;
    }

    // The query is built inside the guarded call, so a refusal counts whether it comes from
    // building the query or from running it.
    std::optional<StoreCode> failureOf(const std::function<Query()> &build)
    {
        return storeCodeThrownBy([&] { runTask(fixture.documents().get(build())); });
    }

    struct Case {
        const char *name;
        Query query;
        QStringList expected;
    };

    // Lists are compared as joined text to make a mismatch readable. The check is not fatal, so
    // the rows after a failed one still run.
    void expectCases(const std::vector<Case> &cases)
    {
        for (const auto &c : cases)
            EXPECT_EQ(ids(c.query).join(" ").toStdString(), c.expected.join(" ").toStdString()) << c.name;
    }

    StoreFixture fixture{GetParam()};
};

TEST_P(StoreQueryTest, EveryOperatorMatchesAsTheStoreDefinesIt)
{
    using Op = QueryOperator;
    const Query items("Items");
    // A != filter also orders by its field: n != 2 gives null (f), 1 (a), 3.0 (c), then the text
    // (d). For tag != null, a and c tie on "x" and go by id, before b and e. A range stays within
    // the kind of its operand, so n < 3 skips f's null although null sorts before numbers.
    expectCases({
        {"== matches integer and real alike", items.where("n", Op::Equal, 3), {"c"}},
        {"== with a real", items.where("n", Op::Equal, 1.0), {"a"}},
        {"== null", items.where("tag", Op::Equal, queryTestNull()), {"d"}},
        {"!= needs the field, keeps null, orders by it", items.where("n", Op::NotEqual, 2), {"f", "a", "c", "d"}},
        {"!= null", items.where("tag", Op::NotEqual, queryTestNull()), {"a", "c", "b", "e"}},
        {"< only numbers", items.where("n", Op::LessThan, 3), {"a", "b"}},
        {"<= only numbers", items.where("n", Op::LessThanOrEqual, 3), {"a", "b", "c"}},
        {"> only numbers", items.where("n", Op::GreaterThan, 1), {"b", "c"}},
        {">= only texts", items.where("n", Op::GreaterThanOrEqual, ""), {"d"}},
        {"in", items.where("n", Op::In, QVariantList{1, 3}), {"a", "c"}},
        {"not-in leaves out null and absence", items.where("n", Op::NotIn, QVariantList{1, 2}), {"c", "d"}},
        {"not-in with null matches nothing", items.where("n", Op::NotIn, QVariantList{queryTestNull()}), {}},
        {"array-contains", items.where("tags", Op::ArrayContains, "red"), {"a", "f"}},
        {"array-contains-any", items.where("tags", Op::ArrayContainsAny, QVariantList{"blue", "green"}), {"a", "b"}},
        {"nested field", items.where("profile.email", Op::Equal, "e@x.org"), {"e"}},
        {"document id in", items.where(FieldPath::documentId(), Op::In, QVariantList{"e", "b", "zz"}), {"b", "e"}},
        {"document id range", items.where(FieldPath::documentId(), Op::GreaterThan, "d"), {"e", "f"}},
        {"two filters", items.where("tag", Op::Equal, "x").where("n", Op::GreaterThan, 1), {"c"}},
        {"other collection untouched", Query("Other").where("n", Op::Equal, 1), {"a"}},
        {"missing collection", Query("Nothing").where("n", Op::Equal, 1), {}},
    });
}

TEST_P(StoreQueryTest, OrderingsLimitsAndTheirImplicitTail)
{
    using Op = QueryOperator;
    const Query items("Items");
    // With tag ascending and n descending, d's null tag leads, c (3.0) precedes a (1) within "x",
    // and b follows; e lacks n and f lacks tag. In the last row n takes the descending direction
    // of tag, which again puts c before a.
    expectCases({
        {"no ordering: by id", items, {"a", "b", "c", "d", "e", "f"}},
        {"ordering leaves out documents without the field", items.orderBy("n"), {"f", "a", "b", "c", "d"}},
        {"descending with limit", items.orderBy("name", true).limit(2), {"f", "e"}},
        {"two orderings, mixed directions", items.orderBy("tag").orderBy("n", true), {"d", "c", "a", "b"}},
        {"implicit id order follows the last direction",
         items.where("tag", Op::Equal, "x").orderBy("tag", true), {"c", "a"}},
        {"inequality field ordered after the given ones",
         items.where("n", Op::GreaterThan, 0).orderBy("tag", true), {"b", "c", "a"}},
    });
}

TEST_P(StoreQueryTest, CursorsByValueAndByDocument)
{
    const Query byN = Query("Items").orderBy("n");
    // Ordered by n the documents run f, a, b, c, d. A cursor may give fewer values than there are
    // orderings: after "x" skips both a and c whatever their n. It may also add an id: after (3,
    // "b") keeps c, whose n ties with 3 and whose id is greater.
    expectCases({
        {"start after a value", byN.startAfter({1}), {"b", "c", "d"}},
        {"start at and end at", byN.startAt({2}).endAt({3}), {"b", "c"}},
        {"end before", byN.endBefore({3}), {"f", "a", "b"}},
        {"a later start replaces an earlier one", byN.startAt({0}).startAfter({2}).endAt({3}), {"c"}},
        {"leading values of several orderings",
         Query("Items").orderBy("tag").orderBy("n").startAfter({"x"}), {"b"}},
        {"value and id", byN.startAfter({3, "b"}), {"c", "d"}},
    });

    // Pages of two continue after the last document of the previous page.
    const Query paged = Query("Items").orderBy("name").limit(2);
    QStringList seen;
    QuerySnapshot page = runTask(fixture.documents().get(paged));
    // Six documents make three full pages, and the empty fourth one ends the loop. The check also
    // guards last(), which needs a non-empty list.
    while (!page.isEmpty()) {
        for (const auto &doc : page.docs)
            seen << doc.id;
        page = runTask(fixture.documents().get(paged.startAfterDocument(page.docs.last())));
    }
    EXPECT_EQ(seen, (QStringList{"a", "b", "c", "d", "e", "f"}));
}

TEST_P(StoreQueryTest, PrefixSearchEndsAtThePrivateUseCharacterAndKeepsItsEndWhilePaging)
{
    // Sorts after ordinary letters, so "ab" followed by it closes the range of keys that begin
    // with "ab"; "aa" and "ac" lie on either side.
    const QString end = QString(QChar(0xF8FF));
    int i = 0;
    for (const QString &key : {QStringLiteral("aa"), QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("abd"),
                               QStringLiteral("ab") + end, QStringLiteral("ab😀"), QStringLiteral("ac")}) {
        fixture.put(QStringLiteral("Projects/p%1").arg(i++),
                    {{"nameSortKey", key}, {"memberUids", QVariantList{"u1"}}});
    }
    // This key lies inside the searched range, so only the memberUids filter keeps it out.
    fixture.put("Projects/other", {{"nameSortKey", "abz"}, {"memberUids", QVariantList{"u2"}}});

    const Query search = Query("Projects")
                             .where("memberUids", QueryOperator::ArrayContains, "u1")
                             .orderBy("nameSortKey")
                             .startAt({"ab"})
                             .endAt({QStringLiteral("ab") + end})
                             .limit(2);
    const QuerySnapshot first = runTask(fixture.documents().get(search));
    // Fatal, because the next lines index both documents.
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.docs[0].data["nameSortKey"].toString(), "ab");
    EXPECT_EQ(first.docs[1].data["nameSortKey"].toString(), "abc");
    // The document cursor takes the place of startAt, while the ordering and the limit carry over
    // from the search.
    const QuerySnapshot second = runTask(fixture.documents().get(search.startAfterDocument(first.docs.last())));
    QStringList keys;
    for (const auto &doc : second.docs)
        keys << doc.data["nameSortKey"].toString();
    // The emoji sorts after U+F8FF in the store's UTF-8 order, so the search leaves it out.
    EXPECT_EQ(keys, (QStringList{"abd", QStringLiteral("ab") + end}));
}

TEST_P(StoreQueryTest, RefusedQueriesAreInvalidArguments)
{
    using Op = QueryOperator;
    QVariantList thirty;
    for (int i = 0; i < 30; ++i)
        thirty << QStringLiteral("id%1").arg(i);
    QVariantList thirtyOne = thirty;
    thirtyOne << "id30";
    // The largest accepted lists, 30 values for in and 10 for not-in; the table below goes one
    // over each.
    EXPECT_NO_THROW(ids(Query("Items").where(FieldPath::documentId(), Op::In, thirty)));
    EXPECT_NO_THROW(ids(Query("Items").where("n", Op::NotIn, thirty.mid(0, 10))));

    // Holds functions rather than queries, so a query that throws while being built does so inside
    // failureOf and not while the table is set up. For cursors, one ordering allows two values,
    // the second being the id, so three are too many.
    const std::vector<std::pair<const char *, std::function<Query()>>> cases = {
        {"in with 31 values", [&] { return Query("Items").where("n", Op::In, thirtyOne); }},
        {"document id in with 31 values", [&] { return Query("Items").where(FieldPath::documentId(), Op::In, thirtyOne); }},
        {"array-contains-any with 31", [&] { return Query("Items").where("tags", Op::ArrayContainsAny, thirtyOne); }},
        {"not-in with 11", [&] { return Query("Items").where("n", Op::NotIn, thirty.mid(0, 11)); }},
        {"in without a list", [] { return Query("Items").where("n", Op::In, 1); }},
        {"in with an empty list", [] { return Query("Items").where("n", Op::In, QVariantList{}); }},
        {"null with <", [] { return Query("Items").where("n", Op::LessThan, queryTestNull()); }},
        {"NaN with >", [] { return Query("Items").where("n", Op::GreaterThan, std::numeric_limits<double>::quiet_NaN()); }},
        {"id with a slash", [] { return Query("Items").where(FieldPath::documentId(), Op::Equal, "a/b"); }},
        {"two array filters", [] {
             return Query("Items").where("tags", Op::ArrayContains, "a").where("tags", Op::ArrayContainsAny, QVariantList{"b"});
         }},
        {"not-in with !=", [] { return Query("Items").where("n", Op::NotEqual, 1).where("tag", Op::NotIn, QVariantList{"x"}); }},
        {"zero limit", [] { return Query("Items").limit(0); }},
        {"document path as collection", [] { return Query("Items/a"); }},
        {"cursor with more values than orderings", [] { return Query("Items").orderBy("n").startAt({1, "a", 3}); }},
        {"cursor document missing", [] {
             // Names a path in the right collection but is never marked as existing.
             DocumentSnapshot missing;
             missing.path = "Items/zz";
             missing.id = "zz";
             return Query("Items").orderBy("n").startAfterDocument(missing);
         }},
        {"cursor document without the ordered field", [] {
             // Exists, but has no n to take a cursor value from.
             DocumentSnapshot doc;
             doc.path = "Items/e";
             doc.id = "e";
             doc.exists = true;
             doc.data = {{"tag", "z"}};
             return Query("Items").orderBy("n").startAfterDocument(doc);
         }},
        {"sentinel as a value", [] { return Query("Items").where("n", Op::Equal, QVariant(FieldValue::increment(1))); }},
    };
    for (const auto &[name, build] : cases)
        EXPECT_EQ(failureOf(build), StoreCode::InvalidArgument) << name;
}

// Runs the suite once per store kind, with the kind's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, StoreQueryTest, ::testing::Values(StoreKind::Embedded, StoreKind::Hosted),
                         [](const auto &info) { return storeKindName(info.param); });
