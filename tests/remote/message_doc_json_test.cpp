/*
 * Pins the exact bytes that the encoder produces for a table of QVariant values, from containers
 * and text to numbers and times. A single test encodes each row and compares the result with the
 * bytes stored beside it. Small helpers build the strings that are awkward or impossible to write
 * as literals.
 */
#include "app/platform/backend/timestamp.h"
#include "app/remote/message_doc_json.h"

#include <QDateTime>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {

struct DocJsonCase {
    const char *name;
    QVariant value;
    QByteArray golden;
};

QString fromUnits(std::initializer_list<char16_t> units)
{
    QString text;
    for (char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

QString allControlCharacters()
{
    QString text;
    for (char16_t unit = 0; unit < 0x20; ++unit)
        text.append(QChar(unit));
    text.append(QChar(0x7F));
    return text;
}

// Values whose JSON form the size budget of chat documents is measured on.
// The golden bytes were written by the encoder before it moved onto the
// JSON library: sizes of stored documents, and so where messages split, must
// not move.
QList<DocJsonCase> docJsonCases()
{
    const double inf = std::numeric_limits<double>::infinity();
    // Covers empty containers and an invalid QVariant inside a list, which becomes null. The
    // output has no spaces after commas or colons.
    QVariantMap nested{{QStringLiteral("list"), QVariantList{1, QVariantList{}, QVariantMap{}, QVariant()}},
                       {QStringLiteral("map"), QVariantMap{{QStringLiteral("x"), QVariantMap{{QStringLiteral("y"), true}}}}}};
    // Keys are sorted by UTF-16 unit, not by code point or number. So "10" precedes "9", "B"
    // precedes "a", and the emoji, which starts with 0xD83D, precedes U+FFFD although its code
    // point is higher. Each value is the key's length in units: 2 for the emoji, 3 for a"b.
    QVariantMap keys;
    for (const QString &key : {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("\u00e9"),
                               fromUnits({0xD83D, 0xDE00}), QStringLiteral("\uFFFD"), QStringLiteral(""),
                               QStringLiteral("a\"b"), QStringLiteral("10"), QStringLiteral("9")})
        keys.insert(key, key.size());
    // QHash has no fixed order, so the encoder must sort these keys itself to give the same bytes
    // on each run.
    QVariantHash hash{{QStringLiteral("z"), 1}, {QStringLiteral("a"), 2}, {QStringLiteral("m"), 3}};
    return {
        {"empty map", QVariantMap(), QByteArray("{}")},
        {"empty list", QVariantList(), QByteArray("[]")},
        {"empty text", QString(), QByteArray("\"\"")},
        {"nested", nested, QByteArray("{\"list\":[1,[],{},null],\"map\":{\"x\":{\"y\":true}}}")},
        {"key order", keys, QByteArray("{\"\":0,\"10\":2,\"9\":1,\"B\":1,\"a\":1,\"a\\\"b\":3,\"b\":1,\"\xc3""\xa9""\":1,\"\xf0""\x9f""\x98""\x80""\":2,\"\xef""\xbf""\xbd""\":1}")},
        {"hash keys", hash, QByteArray("{\"a\":2,\"m\":3,\"z\":1}")},
        {"text list", QStringList{QStringLiteral("a"), QString(), QStringLiteral("\"")}, QByteArray("[\"a\",\"\",\"\\\"\"]")},
        {"escapes", QStringLiteral("q\" b\\ s/ t\t n\n r\r f\f b\b"), QByteArray("\"q\\\" b\\\\ s/ t\\t n\\n r\\r f\\f b\\b\"")},
        {"control characters", allControlCharacters(), QByteArray("\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\x7f""\"")},
        {"line separators", QStringLiteral("a\u2028b\u2029c"), QByteArray("\"a\xe2""\x80""\xa8""b\xe2""\x80""\xa9""c\"")},
        {"non-ascii", QStringLiteral("\u00e9\u4e2d\u0800\u07ff\uFFFF"), QByteArray("\"\xc3""\xa9""\xe4""\xb8""\xad""\xe0""\xa0""\x80""\xdf""\xbf""\xef""\xbf""\xbf""\"")},
        {"emoji", fromUnits({u'x', 0xD83D, 0xDE00, u'y'}), QByteArray("\"x\xf0""\x9f""\x98""\x80""y\"")},
        {"lone high surrogate", fromUnits({u'a', 0xD800, u'b'}), QByteArray("\"a\\ud800b\"")},
        {"lone low surrogate", fromUnits({0xDC00}), QByteArray("\"\\udc00\"")},
        {"swapped pair", fromUnits({0xDE00, 0xD83D}), QByteArray("\"\\ude00\\ud83d\"")},
        {"high surrogate at end", fromUnits({u'a', 0xD83D}), QByteArray("\"a\\ud83d\"")},
        {"lone surrogates between escapes", fromUnits({u'"', 0xD800, u'\n', 0xD83D, 0xDE00, 0xDC00, 0x1F, u'/'}),
         QByteArray("\"\\\"\\ud800\\n\xf0\x9f\x98\x80\\udc00\\u001f/\"")},
        {"zero", 0.0, QByteArray("0.0")},
        {"negative zero", -0.0, QByteArray("0.0")},
        {"tenth", 0.1, QByteArray("0.1")},
        {"one and a half", 1.5, QByteArray("1.5")},
        {"whole real", 3.0, QByteArray("3.0")},
        {"negative whole real", -3.0, QByteArray("-3.0")},
        {"1e15", 1e15, QByteArray("1000000000000000.0")},
        {"1e16", 1e16, QByteArray("10000000000000000.0")},
        {"2^53+2", 9007199254740994.0, QByteArray("9007199254740994.0")},
        {"1e20", 1e20, QByteArray("100000000000000000000.0")},
        {"1e21", 1e21, QByteArray("1e+21")},
        {"-1e21", -1e21, QByteArray("-1e+21")},
        {"1e300", 1e300, QByteArray("1e+300")},
        {"largest double", std::numeric_limits<double>::max(), QByteArray("1.7976931348623157e+308")},
        {"smallest double", std::numeric_limits<double>::denorm_min(), QByteArray("5e-324")},
        {"1e-7", 1e-7, QByteArray("1e-07")},
        {"0.000123", 0.000123, QByteArray("0.000123")},
        {"123456.789", 123456.789, QByteArray("123456.789")},
        {"fraction near 2^52", 4503599627370495.5, QByteArray("4503599627370495.5")},
        {"float", QVariant(0.1f), QByteArray("0.10000000149011612")},
        {"NaN", std::nan(""), QByteArray("NaN")},
        {"infinity", inf, QByteArray("Infinity")},
        {"negative infinity", -inf, QByteArray("-Infinity")},
        {"int", 42, QByteArray("42")},
        {"negative int", -7, QByteArray("-7")},
        {"largest integer", std::numeric_limits<qint64>::max(), QByteArray("9223372036854775807")},
        {"smallest integer", std::numeric_limits<qint64>::min(), QByteArray("-9223372036854775808")},
        {"largest unsigned", std::numeric_limits<qulonglong>::max(), QByteArray("18446744073709551615")},
        {"unsigned int", QVariant(4000000000u), QByteArray("4000000000")},
        {"true", true, QByteArray("true")},
        {"false", false, QByteArray("false")},
        {"invalid", QVariant(), QByteArray("null")},
        {"null", QVariant::fromValue(nullptr), QByteArray("null")},
        {"timestamp", QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(1767323045123456LL)), QByteArray("1767323045123")},
        {"timestamp before 1970", QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(-1500)), QByteArray("-2")},
        {"date-time", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC), QByteArray("\"2026-01-02T03:04:05.006Z\"")},
        {"byte array", QByteArray("bytes"), QByteArray("\"bytes\"")},
        {"list of mixed", QVariantList{QStringLiteral("t"), 1, 1.0, -0.5, false, QVariant()}, QByteArray("[\"t\",1,1.0,-0.5,false,null]")},
    };
}

} // namespace

TEST(MessageDocJsonTest, EncodesEveryValueAsBefore)
{
    for (const DocJsonCase &c : docJsonCases()) {
        const QByteArray encoded = MessageDocJson::encode(c.value);
        // A mismatch is reported with the name of its row and the loop goes on, so one run shows
        // all rows whose bytes have changed.
        EXPECT_EQ(encoded, c.golden) << c.name;
    }
}
