/*
 * Holds the plain JSON reader against Qt's own parser: what readPlain and readObject make of a
 * text is compared with what QJsonDocument makes of it. A fixed table pins which texts readPlain
 * takes and which it declines, and a seeded run of random edits to one sample document looks for
 * texts where the readings part. readPlain may answer nullopt for valid JSON, whereas readObject
 * must match Qt on each text, refusals included.
 */
#include "app/ai/model/ai_plain_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <gtest/gtest.h>

#include <random>

using namespace orvane;

namespace {

// Qt's reading of the text, the answer every reading must give.
std::optional<AiPlainJson> qtReading(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // An array at the top, as in [1,2], parses without error but still counts as no reading, so
    // readObject has to turn it down too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return AiPlainJson::fromQt(document.object());
}

// The adjacent raw literals join into one text. Inside them \n stays a backslash and an n, so the
// readers meet a JSON escape, not a bare line break, which a JSON string may not hold.
const char *kFileChange = R"J({"additions":3,"deletions":1,"isNewFile":false,"isStreaming":false,)J"
                          R"J("remainingLineCount":0,"hunkCount":1,"previewLines":[)J"
                          R"J({"t":"remove","text":"  final items = [];","o":12},)J"
                          R"J({"t":"add","text":"  final items = box.values.toList();","n":12}],)J"
                          R"J("diffString":"@@ -12 +12,2 @@\n-  final items = [];\n+  x","oldContent":null,)J"
                          R"J("newContent":"class Cart {}\n"})J";

} // namespace

TEST(AiPlainJsonTest, ReadsAsQtReadsWhicheverReaderTakesTheText)
{
    struct Case {
        QString text;
        // Whether readPlain itself must take the text. False does not mean bad JSON: it covers
        // valid texts left to Qt as well as faulty ones.
        bool plain;
    };
    const Case cases[] = {
        {QString::fromUtf8(kFileChange), true},
        {QStringLiteral(" \t\r\n{ \"a\" : [ 1 , -2 , 0 , true , false , null , { } , [ ] ] }\n "), true},
        {QStringLiteral(R"({"s":"q\"b\\s\/f\bf\fn\nr\rt\t","e":""})"), true},
        {QStringLiteral("{\"k\":\"caf\u00E9 \u4E2D\"}"), true},
        {QStringLiteral(R"({"n":999999999999999,"m":-999999999999999})"), true},
        {QStringLiteral("{\"a\":{\"b\":{\"c\":{\"d\":[[[[1]]]]}}}}"), true},
        // Outside the plain set: Qt decides, and its answer is the one given.
        {QStringLiteral(R"({"u":"\u00e9\ud83d\ude00"})"), false},
        {QStringLiteral(R"({"lone":"\ud800"})"), false},
        {QStringLiteral(R"({"n":1.5,"e":1e3,"E":-2E-2})"), false},
        {QStringLiteral(R"({"big":1234567890123456,"huge":123456789012345678901234567890})"), false},
        {QStringLiteral(R"({"z":-0})"), false},
        {QStringLiteral(R"({"d":1,"d":2})"), false},
        {QStringLiteral("{\"c\":\"tab\tin\"}"), false},
        {QStringLiteral("{\"x\":\"\u00A0\",\"y\":\"\uFFFE\",\"w\":\"\uFDD0\"}"), false},
        {QStringLiteral("{\"pair\":\"") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("\"}"), false},
        {QStringLiteral("{\"a\":") + QString(40, QLatin1Char('[')) + QString(40, QLatin1Char(']')) + QLatin1Char('}'),
         false},
        {QStringLiteral("{\"a\":") + QString(2000, QLatin1Char('[')) + QString(2000, QLatin1Char(']')) + QLatin1Char('}'),
         false},
        // Faults and what is not an object.
        {QStringLiteral(R"({"a":1,})"), false},
        {QStringLiteral(R"({"a":01})"), false},
        {QStringLiteral(R"({"a":1} x)"), false},
        {QStringLiteral(R"({"a":1}{})"), false},
        {QStringLiteral(R"({'a':1})"), false},
        {QStringLiteral(R"({"a":tru})"), false},
        {QStringLiteral(R"({"a":"\x"})"), false},
        {QStringLiteral(R"({"a":"open)"), false},
        {QStringLiteral(R"({"a" 1})"), false},
        {QStringLiteral(R"({a:1})"), false},
        {QStringLiteral(R"([1,2])"), false},
        {QStringLiteral("\"text\""), false},
        {QStringLiteral("{\"a\":1}\u00A0"), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        const auto plain = AiPlainJson::readPlain(c.text);
        // readObject's answer does not show which reader gave it, so the split is checked here.
        // The message is cut to 60 units because the deepest row is 4006 units long.
        EXPECT_EQ(plain.has_value(), c.plain) << c.text.left(60).toStdString();
        // Both sides are optionals: where Qt refuses a text, this must be empty too.
        EXPECT_EQ(AiPlainJson::readObject(c.text), qtReading(c.text)) << c.text.left(60).toStdString();
    }
    const auto change = AiPlainJson::readObject(QString::fromUtf8(kFileChange));
    // The lines below dereference the result, so the test has to stop here if there is none.
    ASSERT_TRUE(change.has_value());
    ASSERT_NE(change->member(QLatin1String("previewLines")), nullptr);
    EXPECT_EQ(change->member(QLatin1String("previewLines"))->items().size(), 2u);
    EXPECT_EQ(change->member(QLatin1String("additions"))->number(), 3.0);
    // A key holding JSON null is still a member, of kind null, while a key that is not there gives
    // a null pointer. Code that treats the two alike loses that difference.
    EXPECT_EQ(change->member(QLatin1String("oldContent"))->kind(), AiPlainJson::Kind::null);
    EXPECT_EQ(change->member(QLatin1String("absent")), nullptr);
}

TEST(AiPlainJsonTest, EveryPlainReadingOfABrokenDocumentIsQtsReading)
{
    // Documents near the usual shape with units dropped, doubled or
    // replaced: wherever the plain reader takes one, Qt reads the same.
    const QString base = QString::fromUtf8(kFileChange);
    // Mostly units that JSON gives a meaning, with the letters of true, false and null, so a
    // replacement often hits the grammar and not just the wording of a string.
    const QString alphabet = QStringLiteral("{}[]\",:\\ 0123456789-.eEtrufalsn\n\tx\u00E9");
    // The standard fixes the output of mt19937 for a given seed, so each run edits the sample in
    // the same way and a failure can be repeated.
    std::mt19937 random(4242);
    int plainCount = 0;
    for (int round = 0; round < 4000; ++round) {
        QString text = base;
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // The size is read anew for each edit, as the one before may have shortened the text.
            // At most three units go, so the text never becomes empty and the modulo never divides
            // by zero.
            const qsizetype at = qsizetype(random() % quint32(text.size()));
            switch (random() % 3) {
            case 0:
                text.remove(at, 1);
                break;
            case 1:
                text.insert(at, text.at(at));
                break;
            default:
                text[at] = alphabet.at(qsizetype(random() % quint32(alphabet.size())));
                break;
            }
        }
        const auto plain = AiPlainJson::readPlain(text);
        // Declining is no failure here; only a reading that was given must match Qt's.
        if (plain) {
            ++plainCount;
            EXPECT_EQ(plain, qtReading(text)) << text.toStdString();
        }
        EXPECT_EQ(AiPlainJson::readObject(text), qtReading(text)) << text.toStdString();
    }
    // The broken documents include ones the plain reader takes.
    EXPECT_GT(plainCount, 100);
}
