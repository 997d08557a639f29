/*
 * Runs RopeTree and RopeTreeBuilder against answers worked out the slow way from plain text. The
 * main test applies the same random edit to a tree and to a vector of code points, then compares
 * text, lines and offsets, so both must receive identical arguments at each step. Offsets count
 * Unicode scalars unless a name says UTF-16, and a text with n line breaks has n + 1 lines. The
 * other tests fix chosen cases: clamping, line starts, surrogate pairs, strict decoding across
 * blocks, and copies that outlive edits.
 */
#include "scrivet/native/rope_tree.h"
#include "scrivet/native/rope_tree_builder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>
#include <string>
#include <vector>

using namespace orvane;

namespace {

// The plain model: a vector of code points.
struct RopeModel {
    std::u32string text;

    // Encodes without validating, so the text must hold no surrogates or values past U+10FFFF; the
    // test alphabet has none. U+00E9 takes the second branch: 0xE9 >> 6 is 3, giving 0xC3, and the
    // low six bits 0x29 give 0xA9.
    std::string utf8() const
    {
        std::string out;
        for (char32_t c : text) {
            if (c < 0x80) {
                out += char(c);
            } else if (c < 0x800) {
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            } else {
                out += char(0xF0 | (c >> 18));
                out += char(0x80 | ((c >> 12) & 0x3F));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
};

// Returns 0 to maxLen characters, both ends included, so empty insertions are exercised too. The
// alphabet covers one to four UTF-8 bytes, and its size has to match the 10 in the modulus below.
std::u32string ropeTestPiece(std::mt19937 &rng, int maxLen)
{
    static const char32_t alphabet[] = {U'a', U'b', U' ', U'\n', U'{', U'}', U'é', U'中', U'\U0001F600', U'x'};
    std::u32string out;
    const int n = int(rng() % unsigned(maxLen + 1));
    for (int i = 0; i < n; ++i)
        out += alphabet[rng() % 10];
    return out;
}

std::string ropeTestUtf8(const std::u32string &s) { return RopeModel{s}.utf8(); }

} // namespace

TEST(RopeTreeTest, RandomEditsAgreeWithModelOnEveryQuery)
{
    std::mt19937 rng(1234);
    RopeModel model;
    RopeTree tree;
    for (int step = 0; step < 3000; ++step) {
        const auto len = std::int64_t(model.text.size());
        // An empty model has nothing to remove, so it takes an insertion whatever the draw.
        if (rng() % 3 != 0 || len == 0) {
            // Large pieces now and then, so leaves split and trees join.
            const std::u32string piece = ropeTestPiece(rng, rng() % 20 == 0 ? 6000 : 12);
            const std::int64_t at = std::int64_t(rng() % std::uint32_t(len + 1));
            tree = tree.inserted(at, ropeTestUtf8(piece));
            model.text.insert(size_t(at), piece);
        } else {
            const std::int64_t a = std::int64_t(rng() % std::uint32_t(len + 1));
            // Capped at the length so that b - a is exactly what the model erases; b may equal a,
            // which must change nothing.
            const std::int64_t b = std::min<std::int64_t>(len, a + std::int64_t(rng() % (rng() % 10 == 0 ? 5000 : 8)));
            tree = tree.removed(a, b);
            model.text.erase(size_t(a), size_t(b - a));
        }
        ASSERT_TRUE(tree.isBalanced()) << step;
        ASSERT_EQ(tree.lenChars(), std::int64_t(model.text.size())) << step;
        if (step % 50 != 0)
            continue;
        ASSERT_EQ(tree.text(), model.utf8()) << step;
        // Expected line and UTF-16 position at every offset, then a sample.
        const size_t n = model.text.size();
        // Entry i describes the position before character i, and entry n the end of the text. For
        // a letter, a break and U+1F600, lineAt is 0, 0, 1, 1, utf16At is 0, 1, 2, 4, and
        // lineStarts is 0, 2.
        std::vector<std::int64_t> lineAt(n + 1), utf16At(n + 1), lineStarts{0};
        for (size_t i = 0; i < n; ++i) {
            lineAt[i + 1] = lineAt[i] + (model.text[i] == U'\n');
            utf16At[i + 1] = utf16At[i] + (model.text[i] > 0xFFFF ? 2 : 1);
            if (model.text[i] == U'\n')
                lineStarts.push_back(std::int64_t(i + 1));
        }
        ASSERT_EQ(tree.lenLines(), std::int64_t(lineStarts.size()));
        for (size_t l = 0; l < lineStarts.size(); ++l)
            ASSERT_EQ(tree.lineToChar(std::int64_t(l)), lineStarts[l]) << l;
        const std::vector<std::int64_t> utf16Lengths = tree.lineUtf16Lengths();
        ASSERT_EQ(utf16Lengths.size(), lineStarts.size()) << step;
        for (size_t l = 0; l < lineStarts.size(); ++l) {
            // A line's length leaves out its break, hence the - 1; the last line has no break and
            // runs to n.
            const size_t end = l + 1 < lineStarts.size() ? size_t(lineStarts[l + 1] - 1) : n;
            ASSERT_EQ(utf16Lengths[l], utf16At[end] - utf16At[size_t(lineStarts[l])]) << step << " line " << l;
        }
        for (int k = 0; k < 200; ++k) {
            const size_t i = rng() % (n + 1);
            ASSERT_EQ(tree.charToLine(std::int64_t(i)), lineAt[i]) << i;
            ASSERT_EQ(tree.charToUtf16(std::int64_t(i)), utf16At[i]) << i;
            // utf16At[i] falls between characters, never inside a surrogate pair, so the way back
            // must give exactly i.
            ASSERT_EQ(tree.utf16ToChar(utf16At[i]), std::int64_t(i)) << i;
        }
        const size_t someLine = rng() % lineStarts.size();
        const size_t lineEnd = someLine + 1 < lineStarts.size() ? size_t(lineStarts[someLine + 1] - 1) : n;
        ASSERT_EQ(tree.line(std::int64_t(someLine)),
                  ropeTestUtf8(model.text.substr(size_t(lineStarts[someLine]), lineEnd - size_t(lineStarts[someLine]))));
        const std::int64_t a = std::int64_t(rng() % std::uint32_t(model.text.size() + 1));
        // b may pass the end of the text: slice has to clamp it just as substr does, while a stays
        // within the length because substr throws beyond it.
        const std::int64_t b = a + std::int64_t(rng() % 30);
        ASSERT_EQ(tree.slice(a, b), ropeTestUtf8(model.text.substr(size_t(a), size_t(b - a))));
    }
}

TEST(RopeTreeTest, EmptyTextAndTrailingBreakAndClampedArguments)
{
    const RopeTree empty;
    EXPECT_EQ(empty.lenChars(), 0);
    EXPECT_EQ(empty.lenLines(), 1);
    EXPECT_EQ(empty.line(0), "");
    EXPECT_EQ(empty.lineToChar(0), 0);
    EXPECT_EQ(empty.charToLine(5), 0);

    // The final break opens a third, empty line that starts at offset 6, the length of the text.
    const RopeTree tree = RopeTree::fromUtf8("ab\ncd\n");
    EXPECT_EQ(tree.lenLines(), 3);
    EXPECT_EQ(tree.charToLine(tree.lenChars()), 2);
    EXPECT_EQ(tree.line(2), "");
    EXPECT_EQ(tree.lineToChar(2), 6);
    // Out of range: clamped, never a crash.
    EXPECT_EQ(tree.lineToChar(99), 6);
    EXPECT_EQ(tree.charToLine(-4), 0);
    EXPECT_EQ(tree.slice(4, 100), "d\n");
    // The end lies before the start, so the range is taken as empty.
    EXPECT_EQ(tree.removed(5, 1).text(), "ab\ncd\n");
    EXPECT_EQ(tree.inserted(100, "!").text(), "ab\ncd\n!");
}

// Line starts are found by counting breaks in blocks of bytes: runs of empty
// lines, lines ending on and beside a block's edge and multi-byte text all
// land each line where its text puts it.
TEST(RopeTreeTest, EveryLineStartsAfterItsBreakWhateverTheLinesLengths)
{
    const std::vector<std::pair<const char *, std::string>> shapes = {
        {"empty lines", std::string(10000, '\n')},
        {"lines of 15 to 17 bytes", [] {
             std::string text;
             // Lines of 14, 15 and 16 letters plus a break take 15 + 16 + 17 = 48 bytes, so line
             // starts fall at 0, 15, 31, 48 and so on.
             for (int i = 0; i < 900; ++i)
                 text += std::string(size_t(14 + i % 3), 'x') + '\n';
             return text;
         }()},
        {"multi-byte lines and runs of breaks", [] {
             std::string text;
             for (int i = 0; i < 700; ++i)
                 text += std::string(size_t(i % 5), '\n') + "\xc3\xa9t\xc3\xa9 \xf0\x9f\x99\x82" + std::string(size_t(i % 23), 'a') + '\n';
             return text + "end";
         }()},
    };
    for (const auto &[name, text] : shapes) {
        const RopeTree tree = RopeTree::fromUtf8(text);
        std::vector<std::int64_t> lineStarts{0};
        std::int64_t scalars = 0;
        for (unsigned char c : text) {
            if ((c & 0xC0) != 0x80)
                ++scalars;
            // The break has already been counted above, so scalars is now the offset just after
            // it.
            if (c == '\n')
                lineStarts.push_back(scalars);
        }
        ASSERT_EQ(tree.lenLines(), std::int64_t(lineStarts.size())) << name;
        for (size_t l = 0; l < lineStarts.size(); ++l)
            ASSERT_EQ(tree.lineToChar(std::int64_t(l)), lineStarts[l]) << name << " line " << l;
        // split keeps empty parts, also the one after a final break, so its count matches
        // lenLines; QString sizes are UTF-16 units.
        const QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
        const std::vector<std::int64_t> utf16Lengths = tree.lineUtf16Lengths();
        ASSERT_EQ(utf16Lengths.size(), size_t(lines.size())) << name;
        for (qsizetype l = 0; l < lines.size(); ++l)
            ASSERT_EQ(utf16Lengths[size_t(l)], lines[l].size()) << name << " line " << l;
    }
}

TEST(RopeTreeTest, PositionInsideSurrogatePairCountsThatCharacter)
{
    // U+1F600 is scalar 1 and fills UTF-16 units 1 and 2. Unit 2 is its second half and maps to 2,
    // the scalar after it, as unit 3 does.
    const RopeTree tree = RopeTree::fromUtf8("a\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(tree.lenUtf16(), 4);
    EXPECT_EQ(tree.charToUtf16(2), 3);
    EXPECT_EQ(tree.utf16ToChar(2), 2);
    EXPECT_EQ(tree.utf16ToChar(3), 2);
}

TEST(RopeTreeBuilderTest, StrictUtf8AcrossBlockBoundaries)
{
    struct Case {
        const char *name;
        std::string bytes;
        bool valid;
    };
    const std::string smile = "\xF0\x9F\x98\x80";
    // In the split case the 3-byte block at 2046 holds the last letter and F0 9F; 98 80 arrive
    // with the next block.
    const Case cases[] = {
        {"ascii", "hello\nworld", true},
        {"four-byte split over blocks", std::string(2047, 'a') + smile + "z", true},
        {"overlong slash", "a\xC0\xAF", false},
        {"surrogate half", "a\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lone continuation", "ab\x80", false},
        {"cut short at end", "ab\xE4\xB8", false},
    };
    for (const Case &c : cases) {
        RopeTreeBuilder builder;
        bool ok = true;
        try {
            // Feed in 3-byte blocks so sequences straddle the blocks.
            for (size_t i = 0; i < c.bytes.size(); i += 3)
                builder.append(std::string_view(c.bytes).substr(i, 3));
            // A sequence cut off by the end of input can only be recognised here; append cannot
            // yet tell it from one that the next block completes.
            const RopeTree tree = builder.finish();
            EXPECT_EQ(tree.text(), c.bytes) << c.name;
            EXPECT_TRUE(tree.isBalanced()) << c.name;
        } catch (const std::runtime_error &) {
            ok = false;
        }
        EXPECT_EQ(ok, c.valid) << c.name;
    }
}

TEST(RopeTreeTest, SnapshotIsUnchangedByLaterEdits)
{
    std::string long_text(100000, 'x');
    long_text += "\nend";
    RopeTree tree = RopeTree::fromUtf8(long_text);
    const RopeTree snapshot = tree;
    // Edits return a new tree, and the copy keeps the old text. Removing 50000 of 100004 scalars
    // leaves 50004, and the 8 inserted make 50012.
    tree = tree.removed(0, 50000).inserted(10, "new\ntext");
    EXPECT_EQ(snapshot.lenChars(), 100004);
    EXPECT_EQ(snapshot.lenLines(), 2);
    EXPECT_EQ(tree.lenLines(), 3);
    EXPECT_EQ(tree.lenChars(), 50012);
}
