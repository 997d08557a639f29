/*
 * Checks the tokenizer's ids, counts and decoding for two encodings, first on short mixed texts
 * and then on very long runs. Further tests load small hand-made resources, damaged and valid, and
 * compare ids for pieces of nearly equal length. Texts are encoded to ids and mostly decoded
 * again, so a wrong split and a lost byte both show up.
 */
#include "app/core/errors.h"
#include "app/platform/tokenizer/bpe_tokenizer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

const BpeTokenizer &cl100k()
{
    return BpeTokenizer::forEncoding(BpeTokenizer::Encoding::cl100kBase);
}

const BpeTokenizer &o200k()
{
    return BpeTokenizer::forEncoding(BpeTokenizer::Encoding::o200kBase);
}

} // namespace

// Counts and leading tokens as the published encodings give them (taken from
// the reference package the rank tables come from).
TEST(BpeTokenizerTest, MatchesThePublishedEncodings)
{
    // A count covers the whole text, while a head lists just the leading ids and may be shorter
    // than the count.
    struct Row {
        QString text;
        int cl100kCount;
        std::vector<int> cl100kHead;
        int o200kCount;
        std::vector<int> o200kHead;
    };
    // Some counts can be worked out by hand. Digits go in groups of up to three, so 8 digits give
    // 3 tokens and 100 give 34. The 3000 letters `a` make 375 tokens of eight, and each
    // `abcdefghij` makes two, hence 600 for 300 repeats.
    const Row rows[] = {
        {"hello world", 2, {15339, 1917}, 2, {24912, 2375}},
        {"Hello, World!\n\n", 4, {9906, 11, 4435, 2268}, 4, {13225, 11, 5922, 1703}},
        {"12345678", 3, {4513, 10961, 2495}, 3, {7633, 19354, 4388}},
        {QString::fromUtf8("naïve café — 日本語のテキスト 🚀"),
         16,
         {3458, 38672, 588, 53050, 2001, 76502, 22656, 45918, 252, 16144, 57933, 62903},
         13,
         {1503, 9954, 737, 30469, 2733, 17428, 40909, 3385}},
        // Special-token texts are ordinary text.
        {"<|endoftext|> is text", 9, {27, 91, 8862, 728, 428, 91, 29, 374, 1495}, 9,
         {27, 91, 419, 1440, 919, 91, 29, 382}},
        {"  leading and trailing  \n\n\n  ", 6, {220, 6522, 323, 28848, 80326, 256}, 6,
         {220, 8117, 326, 57985, 145331, 256}},
        {"don't I'LL we've", 7, {15357, 956, 358, 6, 4178, 584, 3077}, 4, {91418, 3413, 7454, 24716}},
        {"x = f(a, b)\n\tif (x) { return 42; }\r\n", 17, {87, 284, 282, 2948, 11, 293, 340, 748, 320, 87, 8, 314}, 17,
         {87, 314, 285, 6271, 11, 287, 446, 1224}},
        {QString::fromUtf8("Ünïcödé ΑΒΓ абв 中文 🙂🙂 \u00a0nbsp"), 24,
         {53591, 77, 38672, 66, 3029, 67, 978, 8008, 239, 138, 240, 138}, 16,
         {8858, 77, 191375, 43369, 377, 17495, 35144, 23628}},
        {QString(3000, QLatin1Char('a')), 375, {70540, 70540, 70540}, 375, {117525, 117525, 117525}},
        {QStringLiteral("abcdefghij").repeated(300), 600, {57847, 3251, 57847, 3251}, 600, {130783, 681, 130783, 681}},
        {QStringLiteral("1234567890").repeated(10), 34, {4513, 10961, 16474, 11531, 12901, 17458, 19319, 11727}, 34,
         {7633, 19354, 29338, 19267, 22901, 30833, 35616, 20771}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.left(40).toStdString());
        const auto cl = cl100k().encode(row.text);
        EXPECT_EQ(int(cl.size()), row.cl100kCount);
        // `std::min` keeps the end iterator within the result. If too few tokens come back, the
        // vectors differ and the check fails instead of reading past the end.
        EXPECT_EQ(std::vector<int>(cl.begin(), cl.begin() + std::min(cl.size(), row.cl100kHead.size())), row.cl100kHead);
        EXPECT_EQ(cl100k().countTokens(row.text), row.cl100kCount);
        // Compared as UTF-8 bytes, because byte pair tokens can end in the middle of a character.
        EXPECT_EQ(cl100k().decodeBytes(cl), row.text.toUtf8());
        const auto o = o200k().encode(row.text);
        EXPECT_EQ(int(o.size()), row.o200kCount);
        EXPECT_EQ(std::vector<int>(o.begin(), o.begin() + std::min(o.size(), row.o200kHead.size())), row.o200kHead);
    }
    EXPECT_EQ(cl100k().vocabularySize(), 100256);
    EXPECT_EQ(o200k().vocabularySize(), 199998);
    EXPECT_EQ(cl100k().countTokens(QString()), 0);
}

// One piece of 120,000 letters: the merge must not rescan per merge (the
// test's time-out is the guard) and must still give back the text.
TEST(BpeTokenizerTest, MergesAVeryLongPieceQuickly)
{
    const QString piece = QStringLiteral("abcdefghij").repeated(12000);
    const auto tokens = cl100k().encode(piece);
    // Two tokens for each of the 12000 repeats, the same ratio as in the shorter row above.
    EXPECT_EQ(int(tokens.size()), 24000);
    EXPECT_EQ(cl100k().decodeBytes(tokens), piece.toUtf8());
    const QString same(120000, QLatin1Char('a'));
    // Eight letters to a token: 120000 / 8 = 15000.
    EXPECT_EQ(cl100k().countTokens(same), 15000);
    // Long runs of one class of characters, for the pattern as well.
    for (const QString &run : {QString(120000, QLatin1Char(' ')), QString(120000, QLatin1Char('!')),
                               QStringLiteral(" \n").repeated(60000), QString(120000, QLatin1Char('7'))}) {
        // No ids are listed for these runs; getting the same bytes back shows that no part was
        // skipped or doubled.
        const auto runTokens = cl100k().encode(run);
        EXPECT_EQ(cl100k().decodeBytes(runTokens), run.toUtf8());
    }
    // Three digits to a token: 120000 / 3 = 40000.
    EXPECT_EQ(cl100k().countTokens(QString(120000, QLatin1Char('7'))), 40000);
}

TEST(BpeTokenizerTest, RefusesDamagedResources)
{
    EXPECT_THROW(BpeTokenizer::fromResource(QByteArray("nope")), OrvaneError);
    // The length is passed explicitly because the data holds zero bytes, at which a plain C string
    // would end. It must be kept in step with the literal.
    EXPECT_THROW(BpeTokenizer::fromResource(QByteArray("OBPE\x01\0\0\0\xff\0\0\0x", 13)), OrvaneError);
    QByteArray badPattern("OBPE\x01\0\0\0\x01\0\0\0(\x01\0\0\0\x01" "a", 19);
    EXPECT_THROW(BpeTokenizer::fromResource(badPattern), OrvaneError);
    // The literal is split before `a` and `b` because a hex escape takes in every hex digit that
    // follows: `\x01a` would be one byte.
    QByteArray tiny("OBPE\x01\0\0\0\x05\0\0\0\\p{L}\x02\0\0\0\x01" "a\x01" "b", 25);
    const auto tokenizer = BpeTokenizer::fromResource(tiny);
    // The pattern matches one letter at a time, so `a` gives 0 and `b` gives 1. The space matches
    // nothing and yields no token.
    EXPECT_EQ(tokenizer->encode(u"ab ba"), (std::vector<int>{0, 1, 1, 0}));
}

// Pieces just below, at and above the length where the merge switches from
// a scan of the neighbouring pairs to the heap merge the long pieces take:
// both merge lowest rank first, leftmost of equals, and give the same ids.
TEST(BpeTokenizerTest, PiecesAroundTheShortMergesLimitKeepTheirIds)
{
    const QString word = QStringLiteral("supercalifragilisticexpialidociousantidisestablishment");
    // These 13 ids are shared by all four lengths; the rows below add the ids of the last letters.
    const std::vector<int> head = {13066, 3035, 278, 333, 4193, 321, 4633, 4683, 532, 307, 78287, 519, 85342};
    // One more letter can change how the end merges: 49 letters end in three ids, 16 in all, while
    // at 50 the end becomes a single id, 14 in all.
    const struct {
        int length;
        std::vector<int> tail;
    } rows[] = {
        {47, {478, 62573}},
        {48, {478, 370, 747}},
        {49, {478, 370, 48303}},
        {50, {34500}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.length);
        std::vector<int> expected = head;
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        // `left` would return the whole word for a length beyond its end, so the word must stay at
        // least as long as the largest row.
        EXPECT_EQ(cl100k().encode(word.left(row.length)), expected);
    }
}
