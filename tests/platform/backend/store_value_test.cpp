/*
 * Checks the values a document can hold on their way between QVariant, StoreValue and encoded
 * bytes, and the DocumentFields that read those bytes back. valueTestAllKinds supplies one map
 * with the kinds and edge values that are easily lost, and valueTestDump turns a variant into text
 * that shows its types, so most round trips come down to comparing two texts. Separate tests cover
 * equality and ordering, the timestamp range, damaged bytes, and fields that share memory. Input a
 * document cannot hold must fail as InvalidArgument, while stored bytes that cannot be read must
 * fail as DataLoss.
 */
#include "app/platform/backend/document_fields.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/store_value.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/backend/value_codec.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPoint>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

// Every kind of value a document can hold, in the QVariant form the store gives back.
QVariantMap valueTestAllKinds()
{
    // The entries come in pairs that a careless conversion would merge: 5 and 5.0, an integer 1
    // and a real 1.0 inside the list, a null and an empty map. The bytes are given an explicit
    // length because they contain a zero, which would otherwise end them.
    return QVariantMap{
        {"null", QVariant::fromValue(nullptr)},
        {"yes", true},
        {"int", QVariant(qint64(5))},
        {"big", QVariant(std::numeric_limits<qint64>::max())},
        {"real", QVariant(5.0)},
        {"negZero", QVariant(-0.0)},
        {"text", QStringLiteral("héllo \u00e9 😀")},
        {"when", QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(1767225600123456))},
        {"bytes", QByteArray("\x00\x01\xff", 3)},
        {"list", QVariantList{QVariant(qint64(1)), QVariant(1.0), QStringLiteral("x"), QVariant::fromValue(nullptr)}},
        {"map", QVariantMap{{"inner", QVariantMap{{"deep", QVariant(qint64(-3))}}}, {"empty", QVariantMap{}}}},
    };
}

// A text form that shows each value's QVariant type: QVariant's own == calls
// 5 and 5.0 equal, which would hide a lost distinction.
QString valueTestDump(const QVariant &value)
{
    // The type name is what separates equal-looking values: the integer 5 gives "qlonglong:5:35"
    // and the real gives "double:5".
    const QString type = QLatin1String(value.metaType().name());
    // Lists and maps recurse, so a type lost deep inside still shows; the brackets stand in for
    // the container's own type name.
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const auto &element : value.toList())
            parts << valueTestDump(element);
        return "[" + parts.join(", ") + "]";
    }
    // QVariantMap iterates in key order, so two equal maps give the same text however they were
    // filled.
    if (value.typeId() == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            parts << it.key() + ": " + valueTestDump(it.value());
        return "{" + parts.join(", ") + "}";
    }
    // The id of a registered custom type is known only at run time, hence the call instead of an
    // enum value. The microseconds are printed in full because a date text could round them.
    if (value.typeId() == qMetaTypeId<Timestamp>())
        return type + ":" + QString::number(value.value<Timestamp>().microsecondsSinceEpoch());
    // Seventeen significant digits tell any two different finite doubles apart. The trailing "-"
    // marks the sign bit, which keeps -0.0 apart from 0.0.
    if (value.typeId() == QMetaType::Double)
        return type + ":" + QString::number(value.toDouble(), 'g', 17) + (std::signbit(value.toDouble()) ? "-" : "");
    // The hex form covers byte arrays, whose text form can lose bytes that are not valid UTF-8.
    return type + ":" + value.toString() + ":" + QString::fromLatin1(value.toByteArray().toHex());
}

} // namespace

TEST(StoreValueTest, VariantRoundTripKeepsEveryKindAndItsType)
{
    const QVariantMap input = valueTestAllKinds();
    const QVariantMap back = StoreValue::mapToVariant(StoreValue::mapFromVariant(input));
    // Compared as std::string so that gtest prints both sides readably on a mismatch.
    EXPECT_EQ(valueTestDump(back).toStdString(), valueTestDump(input).toStdString());
    EXPECT_EQ(back["int"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(back["real"].typeId(), QMetaType::Double);
    EXPECT_EQ(back["null"].typeId(), QMetaType::Nullptr);
    EXPECT_EQ(back["when"].value<Timestamp>().microsecondsSinceEpoch(), 1767225600123456);
}

TEST(StoreValueTest, StoredDocumentKeepsIntegersRealsAndMicroseconds)
{
    StoreFixture fixture;
    // Takes the same map through a whole store, so that encoding and reading back are tested along
    // with the conversion.
    fixture.put("Things/all", valueTestAllKinds());
    const QVariantMap stored = *fixture.read("Things/all");
    EXPECT_EQ(valueTestDump(stored).toStdString(), valueTestDump(valueTestAllKinds()).toStdString());
    EXPECT_EQ(stored["int"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(stored["real"].typeId(), QMetaType::Double);
    EXPECT_TRUE(std::signbit(stored["negZero"].toDouble()));
    // The element type is checked on its own because 1.0 sits right behind the integer 1 in this
    // list.
    EXPECT_EQ(stored["list"].toList().at(1).typeId(), QMetaType::Double);
    // The fraction .123456 of a second is 123456000 ns; a store that kept milliseconds would give
    // 123000000.
    EXPECT_EQ(stored["when"].value<Timestamp>().nanoseconds(), 123456000);
}

TEST(StoreValueTest, AcceptedVariantFormsReadAsTheirStoredKinds)
{
    struct Case {
        const char *name;
        QVariant input;
        StoreValue expected;
    };
    // Whole milliseconds, so the expected timestamp is this number times 1000, ending in 123000
    // microseconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1767225600123, Qt::UTC);
    // Forms a caller may pass in but does not get back: narrower numbers widen, and string lists,
    // hashes and JSON objects become plain lists and maps. The float is 0.5 because that value is
    // exact in both float and double.
    const std::vector<Case> cases = {
        {"invalid is null", QVariant(), StoreValue::null()},
        {"int", QVariant(int(-7)), StoreValue::integer(-7)},
        {"uint", QVariant(uint(7)), StoreValue::integer(7)},
        {"float", QVariant(float(0.5f)), StoreValue::real(0.5)},
        {"date-time", QVariant(when), StoreValue::timestamp(Timestamp::fromMicrosecondsSinceEpoch(1767225600123000))},
        {"string list", QVariant(QStringList{"a", "b"}),
         StoreValue::list({StoreValue::string("a"), StoreValue::string("b")})},
        {"json object", QVariant(QJsonObject{{"k", 1.5}}), StoreValue::map({{"k", StoreValue::real(1.5)}})},
        {"hash", QVariant(QVariantHash{{"k", true}}), StoreValue::map({{"k", StoreValue::boolean(true)}})},
    };
    // This equality is strict about kinds, so an int that arrived as a real would fail here.
    for (const auto &c : cases)
        EXPECT_EQ(StoreValue::fromVariant(c.input), c.expected) << c.name;
}

TEST(StoreValueTest, ValuesADocumentCannotHoldAreInvalidArguments)
{
    // The unsigned row adds 1 after the conversion to qulonglong, which gives 2^63 without
    // overflowing a signed type; it is the first value a qint64 cannot hold.
    const std::vector<std::pair<const char *, QVariant>> cases = {
        {"url", QVariant(QUrl("https://example.com"))},
        {"point", QVariant(QPoint(1, 2))},
        {"too big unsigned", QVariant(qulonglong(std::numeric_limits<qint64>::max()) + 1)},
        {"list in list", QVariant(QVariantList{QVariantList{1}})},
        {"sentinel in list", QVariant(QVariantList{QVariant(FieldValue::serverTimestamp())})},
        {"timestamp out of range", QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(Timestamp::kMaxMicros + 1))},
        {"empty field name", QVariant(QVariantMap{{"", 1}})},
    };
    for (const auto &[name, value] : cases)
        EXPECT_EQ(storeCodeThrownBy([&] { StoreValue::fromVariant(value); }), StoreCode::InvalidArgument) << name;
}

TEST(StoreValueTest, StrictEqualityKeepsKindsApartWhileOrderTreatsNumbersAlike)
{
    // Equality and compare answer different questions and must not be swapped: == asks whether two
    // values are stored alike, and compare returning 0 only means that they share a place in the
    // order.
    EXPECT_NE(StoreValue::integer(1), StoreValue::real(1.0));
    EXPECT_EQ(StoreValue::compare(StoreValue::integer(1), StoreValue::real(1.0)), 0);
    // Strict equality calls NaN equal to itself, unlike the == of double, so a document that holds
    // NaN can equal its own copy.
    EXPECT_EQ(StoreValue::real(std::nan("")), StoreValue::real(std::nan("")));
    EXPECT_NE(StoreValue::real(0.0), StoreValue::real(-0.0));
    EXPECT_EQ(StoreValue::compare(StoreValue::real(0.0), StoreValue::real(-0.0)), 0);
}

TEST(StoreValueTest, OrderFollowsTheStoreTypeOrderAndValuesWithinTypes)
{
    using V = StoreValue;
    // Both infinities belong to the number order, and NaN sorts below even the negative one.
    const double inf = std::numeric_limits<double>::infinity();
    // From 2^53 on a double no longer holds every integer: 2^53 + 1 rounds to 2^53. Comparing an
    // integer with a real by converting to double would therefore call big + 1 equal to
    // double(big), which the groups below forbid.
    const qint64 big = qint64(1) << 53;
    auto ts = [](qint64 micros) { return V::timestamp(Timestamp::fromMicrosecondsSinceEpoch(micros)); };
    // Lists compare element by element and a shorter prefix comes first: [1], [1, 2], [2]. Maps go
    // entry by entry in key order, the key before its value, so {a: 1, b: 1} comes before {a: 2},
    // and {b: 0} comes after both.
    auto list = [](V::List items) { return V::list(std::move(items)); };
    // Ascending; values in one group compare equal.
    const std::vector<std::vector<V>> groups = {
        {V::null()},
        {V::boolean(false)},
        {V::boolean(true)},
        {V::real(std::nan(""))},
        {V::real(-inf)},
        {V::integer(std::numeric_limits<qint64>::min())},
        {V::real(-1.5)},
        {V::integer(-1), V::real(-1.0)},
        {V::real(-1e-310)}, // subnormal
        {V::integer(0), V::real(0.0), V::real(-0.0)},
        {V::real(1e-310)},
        {V::real(0.5)},
        {V::integer(1), V::real(1.0)},
        {V::integer(big), V::real(double(big))},
        {V::integer(big + 1)},
        {V::integer(std::numeric_limits<qint64>::max())},
        {V::real(1e300)},
        {V::real(inf)},
        {ts(-1)},
        {ts(0)},
        {ts(1)},
        {V::string("")},
        {V::string(QString(QChar(0)))},
        {V::string("a")},
        {V::string("ab")},
        {V::string("b")},
        {V::string(QStringLiteral("\u00e9"))},
        {V::string(QString(QChar(0xF8FF)))},
        {V::string(QStringLiteral("😀"))}, // after U+F8FF in UTF-8 order, before it in UTF-16
        {V::bytes(QByteArray())},
        {V::bytes(QByteArray(1, '\0'))},
        {V::bytes(QByteArray(1, char(0xFF)))},
        {list({})},
        {list({V::null()})},
        {list({V::integer(1)}), list({V::real(1.0)})},
        {list({V::integer(1), V::integer(2)})},
        {list({V::integer(2)})},
        {V::map({})},
        {V::map({{"", V::integer(9)}})},
        {V::map({{"a", V::integer(1)}})},
        {V::map({{"a", V::integer(1)}, {"b", V::integer(1)}})},
        {V::map({{"a", V::integer(2)}})},
        {V::map({{"b", V::integer(0)}})},
    };
    // Pairs every group with every group, itself included, in both directions. That also catches a
    // compare that is right for (a, b) but wrong for (b, a).
    for (size_t i = 0; i < groups.size(); ++i) {
        for (size_t j = 0; j < groups.size(); ++j) {
            for (const auto &a : groups[i]) {
                for (const auto &b : groups[j]) {
                    const int c = StoreValue::compare(a, b);
                    const int expected = i < j ? -1 : (i > j ? 1 : 0);
                    // Only the sign of compare is relied on, so its result is reduced to -1, 0 or
                    // 1 first.
                    EXPECT_EQ(c < 0 ? -1 : (c > 0 ? 1 : 0), expected) << "groups " << i << " and " << j;
                }
            }
        }
    }
}

TEST(StoreValueTest, TimestampKeepsMicrosecondsAndSplitsTowardsThePast)
{
    // One second before the epoch plus 500000 microseconds is -500000; the remaining 999 ns are
    // below the resolution and are dropped.
    const Timestamp before = Timestamp::fromSecondsAndNanoseconds(-1, 500000999);
    EXPECT_EQ(before.microsecondsSinceEpoch(), -500000);
    // Seconds round down, so the nanoseconds stay positive: -0.5 s is -1 s plus 500000000 ns.
    // Cutting towards zero would give 0 s and a negative remainder.
    EXPECT_EQ(before.seconds(), -1);
    EXPECT_EQ(before.nanoseconds(), 500000000);
    EXPECT_EQ(before.toIsoString(), QStringLiteral("1969-12-31T23:59:59.500000Z"));
    const Timestamp later = Timestamp::fromMicrosecondsSinceEpoch(1767225600123456);
    EXPECT_EQ(later.toIsoString(), QStringLiteral("2026-01-01T00:00:00.123456Z"));
    // A QDateTime holds milliseconds, so this conversion loses the last 456 microseconds.
    EXPECT_EQ(later.toDateTime().toMSecsSinceEpoch(), 1767225600123);
    EXPECT_EQ(QVariant(later), QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(1767225600123456)));
}

TEST(StoreValueTest, DamagedStoredBytesAreDataLoss)
{
    // The undamaged bytes must decode first, or the failures below would prove nothing.
    const QByteArray good = ValueCodec::encodeDocument(StoreValue::mapFromVariant(valueTestAllKinds()));
    EXPECT_EQ(valueTestDump(StoreValue::mapToVariant(ValueCodec::decodeDocument(good))),
              valueTestDump(valueTestAllKinds()));
    // Covers no bytes, bytes of another form, a cut end and a surplus byte: what follows a
    // complete document is an error and is not ignored.
    for (const QByteArray &bad : {QByteArray(), QByteArray("garbage"), good.left(good.size() - 3), good + "x"})
        EXPECT_EQ(storeCodeThrownBy([&] { ValueCodec::decodeDocument(bad); }), StoreCode::DataLoss);

    // Snapshots decode their fields when first read, long after the store
    // checked the bytes: the check must refuse exactly what decoding would,
    // or a damaged document throws out of some screen's read of a field.
    std::vector<QByteArray> variants;
    // Every proper prefix, from no bytes up to one byte short of the whole.
    for (qsizetype n = 0; n < good.size(); ++n)
        variants.push_back(good.left(n));
    for (qsizetype at = 0; at < good.size(); ++at) {
        // Flips the lowest bit, the highest bit and then all bits of one byte, leaving the others
        // as they were.
        for (const char flip : {char(0x01), char(0x80), char(0xFF)}) {
            QByteArray changed = good;
            changed[at] = char(changed[at] ^ flip);
            variants.push_back(changed);
        }
    }
    for (const QByteArray &bytes : variants) {
        // Some changed bytes still decode, for example when only a letter of a text differs. The
        // test therefore asks for the same outcome from both calls, be it a code or no failure,
        // and not for DataLoss throughout.
        const auto decodeFails = storeCodeThrownBy([&] { ValueCodec::decodeDocumentToVariant(bytes); });
        EXPECT_EQ(storeCodeThrownBy([&] { ValueCodec::checkDocument(bytes); }), decodeFails) << bytes.toHex().constData();
    }
}

TEST(StoreValueTest, StoredFieldsReadLikeTheirMapAndAChangedCopyIsItsOwn)
{
    const QVariantMap map = valueTestAllKinds();
    // Made from encoded bytes, while DocumentFields(map) starts from a map; the comparisons below
    // require the two forms to be equal in content.
    const DocumentFields stored = DocumentFields::fromStored(ValueCodec::encodeDocument(StoreValue::mapFromVariant(map)));
    DocumentFields copy = stored;
    // Reads the copy before it is changed, so the later writes meet fields that have already been
    // decoded.
    EXPECT_EQ(valueTestDump(copy.map()), valueTestDump(map));
    EXPECT_TRUE(stored == DocumentFields(stored.map()));
    EXPECT_TRUE(stored == DocumentFields::fromStored(ValueCodec::encodeDocument(StoreValue::mapFromVariant(map))));

    // Both ways of writing, insert and operator[], must give the copy its own data and leave
    // stored as it was.
    copy.insert(QStringLiteral("added"), 1);
    copy[QStringLiteral("text")] = QStringLiteral("changed");
    EXPECT_FALSE(stored.contains(QStringLiteral("added")));
    EXPECT_EQ(valueTestDump(stored.map()), valueTestDump(map));
    EXPECT_FALSE(stored == copy);
    EXPECT_EQ(copy.value(QStringLiteral("added")), QVariant(1));

    // The stored form keeps its own copy of the bytes it was made from.
    QByteArray buffer = ValueCodec::encodeDocument(StoreValue::mapFromVariant(map));
    const DocumentFields fromBuffer = DocumentFields::fromStored(buffer);
    // Overwrites the bytes in place if nothing else shares them, so fields that merely pointed
    // into the buffer would now read zeros.
    buffer.fill('\0');
    EXPECT_EQ(valueTestDump(fromBuffer.map()), valueTestDump(map));
    EXPECT_TRUE(fromBuffer == stored);
}

TEST(StoreValueTest, FieldsSharingBlocksReadAsTheirOwnAndOutliveEachOther)
{
    // Small documents fill several blocks; a large one is kept apart.
    std::vector<QVariantMap> maps;
    // Text lengths run from 0 to 39 and the letters cycle through the alphabet, so neighbours
    // differ in size and content, and a read at a wrong offset shows up.
    for (int i = 0; i < 600; ++i)
        maps.push_back({{"n", QVariant(qint64(i))}, {"text", QString(i % 40, QLatin1Char(char('a' + i % 26)))}});
    // Both replaced entries have odd indexes on purpose: the even ones are dropped below, and only
    // the odd ones are read afterwards.
    maps[17] = valueTestAllKinds();
    maps[301] = {{"large", QString(5000, QLatin1Char('L'))}};
    std::vector<DocumentFields> shared;
    {
        // Lives only for this scope, while the fields made with it stay in use, so they must keep
        // their memory alive without it.
        DocumentFields::StoredBlocks blocks;
        for (const QVariantMap &map : maps) {
            QByteArray bytes = ValueCodec::encodeDocument(StoreValue::mapFromVariant(map));
            shared.push_back(DocumentFields::fromStored(bytes, blocks));
            // As above, the source bytes are wiped at once to show that the fields do not depend
            // on them.
            bytes.fill('\0');
        }
    }
    // Every other one goes first, half of those on another thread, and the
    // rest are read after them.
    std::vector<DocumentFields> elsewhere;
    for (size_t i = 0; i < shared.size(); i += 2) {
        // Indexes 0, 4, 8 and so on are handed to the other thread; 2, 6, 10 and so on are
        // released here by the assignment below.
        if (i % 4 == 0)
            elsewhere.push_back(std::move(shared[i]));
        shared[i] = DocumentFields();
    }
    // The lambda owns the moved fields, so their last references go away on that thread. Joining
    // at once makes sure this has happened before the remaining fields are read.
    std::thread([gone = std::move(elsewhere)]() mutable { gone.clear(); }).join();
    for (size_t i = 1; i < shared.size(); i += 2) {
        EXPECT_EQ(valueTestDump(shared[i].map()), valueTestDump(maps[i])) << i;
        EXPECT_TRUE(shared[i] == DocumentFields::fromStored(
                                     ValueCodec::encodeDocument(StoreValue::mapFromVariant(maps[i]))))
            << i;
    }
    // Changing a copy must not write into memory that the original, or its neighbours in a block,
    // still read.
    DocumentFields changed = shared[1];
    changed.insert(QStringLiteral("added"), 2);
    EXPECT_FALSE(shared[1].contains(QStringLiteral("added")));
    EXPECT_EQ(valueTestDump(shared[1].map()), valueTestDump(maps[1]));
}

// Stored and received instants outside years 1 to 9999: the date arithmetic
// on them overflows a qint64, so none may get in, and none may come out.
TEST(StoreValueTest, TimestampsOutsideYearsOneToNineThousandNineHundredNinetyNineAreRefused)
{
    // The division drops the last 999 microseconds, which leaves the last whole millisecond in
    // range, so maxMs + 1 is the first one outside.
    constexpr qint64 maxMs = Timestamp::kMaxMicros / 1000;
    constexpr qint64 minMs = Timestamp::kMinMicros / 1000;
    // 2^64 / 1000 rounded up: times 1000 it wraps round to 1970 plus 384 us.
    constexpr qint64 wrapsToNearZero = 18446744073709552LL;
    struct Case {
        const char *name;
        Timestamp timestamp;
        bool inRange;
    };
    // The factory functions must not wrap round into a valid-looking instant. The seconds row
    // shows why: 18446744073709 s times 1000000 exceeds 64 bits and would wrap to -551616
    // microseconds, half a second before 1970. Such input has to end up out of range instead.
    const std::vector<Case> cases{
        {"last millisecond", Timestamp::fromMillisecondsSinceEpoch(maxMs), true},
        {"first millisecond", Timestamp::fromMillisecondsSinceEpoch(minMs), true},
        {"millisecond after the last", Timestamp::fromMillisecondsSinceEpoch(maxMs + 1), false},
        {"millisecond before the first", Timestamp::fromMillisecondsSinceEpoch(minMs - 1), false},
        {"milliseconds that wrap", Timestamp::fromMillisecondsSinceEpoch(wrapsToNearZero), false},
        {"largest milliseconds", Timestamp::fromMillisecondsSinceEpoch(std::numeric_limits<qint64>::max()), false},
        {"smallest milliseconds", Timestamp::fromMillisecondsSinceEpoch(std::numeric_limits<qint64>::min()), false},
        {"seconds that wrap", Timestamp::fromSecondsAndNanoseconds(wrapsToNearZero / 1000, 0), false},
        {"largest seconds", Timestamp::fromSecondsAndNanoseconds(std::numeric_limits<qint64>::max(), 999999999), false},
        {"smallest seconds", Timestamp::fromSecondsAndNanoseconds(std::numeric_limits<qint64>::min(), -999999999),
         false},
        {"last second", Timestamp::fromSecondsAndNanoseconds(Timestamp::kMaxMicros / 1000000, 999999999), true},
        {"date-time past year 9999",
         Timestamp::fromDateTime(QDateTime::fromMSecsSinceEpoch(wrapsToNearZero, Qt::UTC)), false},
    };
    for (const Case &c : cases) {
        // Names the row in any failure message below, since the checks themselves do not print it.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.timestamp.isInRange(), c.inRange);
        if (!c.inRange) {
            // Being out of range is only a property of the timestamp; it is the conversion to a
            // StoreValue that refuses it.
            EXPECT_EQ(storeCodeThrownBy([&] { StoreValue::fromVariant(QVariant::fromValue(c.timestamp)); }),
                      StoreCode::InvalidArgument);
        }
    }
    // Passes the QDateTime itself, so the range is also checked when fromVariant does the
    // conversion to a timestamp.
    EXPECT_EQ(storeCodeThrownBy([&] {
                  StoreValue::fromVariant(QDateTime::fromMSecsSinceEpoch(wrapsToNearZero, Qt::UTC));
              }),
              StoreCode::InvalidArgument);

    // Stored bytes holding such an instant are damaged, like any other bytes
    // no write could have produced.
    for (const qint64 micros : {Timestamp::kMaxMicros + 1, Timestamp::kMinMicros - 1,
                                std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
        SCOPED_TRACE(micros);
        // Relies on encodeDocument writing the instant without a range check, which is how the
        // test gets hold of bytes that decoding has to refuse.
        const QByteArray bytes = ValueCodec::encodeDocument(
            {{"when", StoreValue::timestamp(Timestamp::fromMicrosecondsSinceEpoch(micros))}});
        EXPECT_EQ(storeCodeThrownBy([&] { ValueCodec::decodeDocument(bytes); }), StoreCode::DataLoss);
    }
    // Both limits belong to the range: the exact first and last microsecond must survive encoding
    // and decoding.
    const QByteArray edge = ValueCodec::encodeDocument(
        {{"first", StoreValue::timestamp(Timestamp::fromMicrosecondsSinceEpoch(Timestamp::kMinMicros))},
         {"last", StoreValue::timestamp(Timestamp::fromMicrosecondsSinceEpoch(Timestamp::kMaxMicros))}});
    const StoreValue::Map decoded = ValueCodec::decodeDocument(edge);
    EXPECT_EQ(decoded.at("first").timestampValue().toIsoString(), QStringLiteral("0001-01-01T00:00:00.000000Z"));
    EXPECT_EQ(decoded.at("last").timestampValue().toIsoString(), QStringLiteral("9999-12-31T23:59:59.999999Z"));
}
