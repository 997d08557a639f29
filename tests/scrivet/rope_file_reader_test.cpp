#include "scrivet/core/scrivet_error.h"
#include "scrivet/native/rope_bridge.h"
#include "scrivet/native/rope_file_reader.h"
#include "tests/scrivet/controller_harness.h"

#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>

using namespace orvane;

namespace {

const std::string kFileSmile = "\xF0\x9F\x98\x80"; // U+1F600, four bytes

void writeRopeFile(const QString &path, const std::string &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// Text of every width: ASCII, two, three and four bytes, and line breaks.
std::string mixedFileText(std::size_t bytes, unsigned seed)
{
    static const char *const pieces[] = {"a", "bc", "\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "{ x }\n"};
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < bytes)
        out += pieces[rng() % std::size(pieces)];
    return out;
}

// Every leaf starts on a character and is valid UTF-8 by itself, within the
// leaf size limit: position lookups inside a leaf rely on it.
void expectSoundLeaves(const RopeTree &tree, const std::string &what)
{
    tree.forEachChunk(0, [&](std::string_view chunk) {
        TextMetrics metrics;
        EXPECT_EQ(Utf8Scan::measureValidPrefix(chunk, metrics), chunk.size()) << what;
        EXPECT_LE(chunk.size(), RopeTree::kMaxLeafBytes) << what;
        return true;
    });
    EXPECT_TRUE(tree.isBalanced()) << what;
}

// Strict UTF-8 read the plain way, one character at a time: decode, then
// refuse overlong forms, surrogates and values past U+10FFFF.
std::size_t plainValidPrefix(std::string_view text, TextMetrics &metrics, bool &incomplete)
{
    metrics = {};
    incomplete = false;
    auto sequenceLength = [](unsigned char c) -> std::size_t {
        return c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    };
    auto valid = [&](std::string_view seq) {
        const std::size_t len = sequenceLength(static_cast<unsigned char>(seq[0]));
        char32_t cp = static_cast<unsigned char>(seq[0]) & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            if (!Utf8Scan::isContinuation(static_cast<unsigned char>(seq[k])))
                return false;
            cp = (cp << 6) | (static_cast<unsigned char>(seq[k]) & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        return cp >= least[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = sequenceLength(static_cast<unsigned char>(text[i]));
        if (len == 0)
            break;
        if (i + len > text.size()) {
            // Cut short when some ending would make it whole.
            for (char fill : {'\x80', '\x90', '\xA0'})
                incomplete = incomplete || valid(std::string(text.substr(i)) + std::string(i + len - text.size(), fill));
            break;
        }
        if (!valid(text.substr(i, len)))
            break;
        metrics.bytes += std::int64_t(len);
        metrics.scalars += 1;
        metrics.utf16 += len == 4 ? 2 : 1;
        metrics.newlines += text[i] == '\n';
        i += len;
    }
    return i;
}

} // namespace

TEST(Utf8ScanTest, CheckingAndCountingAgreeWithAPlainReading)
{
    // Runs of ASCII of every length around the widths read at once, between
    // characters of every width and broken sequences.
    static const char *const pieces[] = {"a",    "\n",           "\xC3\xA9",     "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                         "\x80", "\xF0",         "\xED\xA0\x80", "\xC0\xAF",     "\xE0\x80",
                                         "\xF4\x90", "\xEF\xBF\xBF"};
    std::mt19937 rng(9);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const bool broken = round % 4 == 0;
        const int parts = int(rng() % 12);
        for (int p = 0; p < parts; ++p) {
            if (rng() % 2 == 0)
                text += std::string(rng() % 40, rng() % 5 == 0 ? '\n' : 'x');
            else
                text += pieces[rng() % (broken ? std::size(pieces) : 5)];
        }
        const std::size_t cut = text.empty() ? 0 : rng() % (text.size() + 1);
        for (std::string_view part : {std::string_view(text), std::string_view(text).substr(0, cut)}) {
            TextMetrics fast, plain;
            bool fastIncomplete = false, plainIncomplete = false;
            const std::size_t valid = Utf8Scan::measureValidPrefix(part, fast, &fastIncomplete);
            ASSERT_EQ(valid, plainValidPrefix(part, plain, plainIncomplete)) << round;
            ASSERT_EQ(fastIncomplete, plainIncomplete) << round;
            ASSERT_EQ(fast.bytes, plain.bytes) << round;
            ASSERT_EQ(fast.scalars, plain.scalars) << round;
            ASSERT_EQ(fast.utf16, plain.utf16) << round;
            ASSERT_EQ(fast.newlines, plain.newlines) << round;
        }
    }
}

TEST(RopeFileReaderTest, CharactersSplitByBlockEndsOpenToExactlyTheirText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blocks.txt"));
    struct Case {
        std::size_t blockBytes;
        std::size_t smileBeforeEnd; // bytes of U+1F600 that fit in the first block
    };
    // Small blocks put several block ends inside a leaf's worth of text;
    // 5000-byte blocks hold leaves of the normal size.
    const Case cases[] = {{5000, 1}, {5000, 2}, {5000, 3}, {37, 1}, {37, 2}, {37, 3}, {16, 2}};
    for (const Case &c : cases) {
        const std::string what = "block " + std::to_string(c.blockBytes) + ", " + std::to_string(c.smileBeforeEnd);
        const std::string text = std::string(c.blockBytes - c.smileBeforeEnd, 'a') + kFileSmile +
                                 mixedFileText(c.blockBytes * 5, unsigned(c.blockBytes + c.smileBeforeEnd));
        writeRopeFile(path, text);
        const RopeTree tree = RopeFileReader::read(path, c.blockBytes);

        const QString expected = QString::fromUtf8(text.data(), qsizetype(text.size()));
        const QStringList lines = expected.split(QLatin1Char('\n'));
        ASSERT_EQ(tree.text(), text) << what;
        EXPECT_EQ(tree.lenLines(), lines.size()) << what;
        EXPECT_EQ(tree.lenChars(), expected.toUcs4().size()) << what;
        EXPECT_EQ(tree.lenUtf16(), expected.size()) << what;
        // The character across the first block end is one scalar, two UTF-16 units.
        const std::int64_t smileAt = std::int64_t(c.blockBytes - c.smileBeforeEnd);
        EXPECT_EQ(tree.slice(smileAt, smileAt + 1), kFileSmile) << what;
        EXPECT_EQ(tree.charToUtf16(smileAt + 1), smileAt + 2) << what;
        for (qsizetype i = 0; i < lines.size(); ++i)
            ASSERT_EQ(QString::fromStdString(tree.line(i)), lines[i]) << what << ", line " << i;
        expectSoundLeaves(tree, what);
    }
}

TEST(RopeFileReaderTest, InvalidUtf8AtABlockEndFailsTheOpenAtItsPosition)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    constexpr std::size_t kBlock = 5000;
    // Each file is a run of 'a' and a tail.
    struct Case {
        const char *name;
        std::size_t leadLength;
        const char *tail;
        std::int64_t at;
    };
    const Case cases[] = {
        {"four-byte lead, then ASCII in the next block", kBlock - 1, "\xF0" "abc", kBlock - 1},
        {"lone continuation opens the next block", kBlock - 1, "a\x80" "bc", kBlock},
        {"U+1F600 cut short across the end", kBlock - 2, "\xF0\x9F\x98" "A", kBlock - 2},
        {"surrogate half across the end", kBlock - 1, "\xED\xA0\x80", kBlock - 1},
        {"file ends inside a sequence at the block end", kBlock - 1, "\xE4", kBlock - 1},
        {"file ends inside a sequence after the block end", kBlock - 1, "a\xE4\xB8", kBlock},
    };
    for (const Case &c : cases) {
        writeRopeFile(path, std::string(c.leadLength, 'a') + c.tail);
        try {
            (void)RopeFileReader::read(path, kBlock);
            ADD_FAILURE() << c.name;
        } catch (const ScrivetError &e) {
            EXPECT_EQ(e.kind(), ScrivetError::Kind::Format) << c.name;
            EXPECT_TRUE(e.message().contains(QStringLiteral("invalid UTF-8 at byte %1").arg(c.at)))
                << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(RopeFileReaderTest, EditsAfterOpeningLeaveTheOpenedTextUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edit.txt"));
    const std::string text = mixedFileText(3000, 11);
    writeRopeFile(path, text);
    const RopeTree opened = RopeFileReader::read(path, 37);
    const std::u32string original = QString::fromUtf8(text.data(), qsizetype(text.size())).toStdU32String();

    // Inserts, removals and replacements at random places, checked against
    // a plain string of code points after every step.
    std::mt19937 rng(5);
    std::u32string model = original;
    RopeTree tree = opened;
    for (int step = 0; step < 400; ++step) {
        const std::int64_t start = std::int64_t(rng() % (model.size() + 1));
        const std::int64_t end = std::min<std::int64_t>(std::int64_t(model.size()), start + std::int64_t(rng() % 40));
        const std::u32string inserted =
            step % 3 == 0 ? std::u32string() : std::u32string(U"x\u00E9\U0001F600\n").substr(rng() % 4);
        model.replace(std::size_t(start), std::size_t(end - start), inserted);
        const QByteArray utf8 = QString::fromStdU32String(inserted).toUtf8();
        tree = tree.removed(start, end).inserted(start, std::string_view(utf8.constData(), std::size_t(utf8.size())));
        const QByteArray expected = QString::fromStdU32String(model).toUtf8();
        ASSERT_EQ(tree.text(), expected.toStdString()) << "step " << step;
    }
    expectSoundLeaves(tree, "edited");
    // The opened version shares its blocks with the edited one and still
    // reads as the file did.
    EXPECT_EQ(opened.text(), text);
    EXPECT_EQ(opened.lenChars(), std::int64_t(original.size()));
}

namespace {

class RopeFileOpenTest : public test::ControllerHarness {};

} // namespace

TEST_F(RopeFileOpenTest, DocumentKeepsItsTextWhenTheFileIsRewrittenOrTruncatedAndStaysEditable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    // Over two blocks of the real size, all ASCII up to U+1F600 across the
    // first block end, so that scalar offsets there are byte offsets.
    const std::size_t boundary = RopeTreeBuilder::kBlockBytes;
    std::string text;
    while (text.size() < boundary - 2)
        text += "line of text\n";
    text.resize(boundary - 2);
    text += kFileSmile + mixedFileText(RopeTreeBuilder::kBlockBytes + 100000, 3);
    writeRopeFile(path, text);
    controller->setOpenedFile(path);
    const QString opened = QString::fromUtf8(text.data(), qsizetype(text.size()));
    ASSERT_EQ(controller->text(), opened);
    const qint64 lines = controller->lineCount();
    EXPECT_EQ(lines, opened.count(QLatin1Char('\n')) + 1);

    // Another program rewrites the file in place, then cuts it to nothing:
    // a document resting on a mapping of the file would change or crash.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const std::string other(text.size(), 'Z');
        ASSERT_EQ(f.write(other.data(), qint64(other.size())), qint64(other.size()));
    }
    EXPECT_EQ(controller->text(), opened);
    ASSERT_TRUE(QFile::resize(path, 0));
    EXPECT_EQ(controller->text(), opened);
    EXPECT_EQ(controller->lineCount(), lines);
    EXPECT_EQ(controller->getLineText(lines - 1), opened.section(QLatin1Char('\n'), -1));

    // Edits across the block end, then undone and redone.
    const qint64 smile = qint64(boundary - 2);
    std::u32string model = opened.toStdU32String();
    auto edit = [&](qint64 start, qint64 end, const QString &replacement) {
        controller->replaceRange(start, end, replacement);
        model.replace(std::size_t(start), std::size_t(end - start), replacement.toStdU32String());
        clock.advance(1000); // each edit its own undo step
        ASSERT_EQ(controller->text(), QString::fromStdU32String(model));
    };
    edit(smile, smile, QStringLiteral("\u03A9"));
    edit(smile + 1, smile + 2, QString());
    edit(smile - 3000, smile + 3000, QStringLiteral("joined \U0001F600\n"));
    edit(0, 5, QStringLiteral("start"));
    const QString edited = controller->text();
    while (undo.undo()) {
    }
    EXPECT_EQ(controller->text(), opened);
    while (undo.redo()) {
    }
    EXPECT_EQ(controller->text(), edited);
}

namespace {

const QString kBomChar = QString(QChar(0xFEFF));
const std::string kBomBytes = "\xEF\xBB\xBF";

} // namespace

// U+FEFF is a character like any other inside the rope: every read of the
// bridge gives it back, wherever the text, a line or a slice starts with it.
TEST(RopeBridgeTest, ReadsKeepAU0000FEFFThatStartsWhatTheyRead)
{
    const QString text = kBomChar + QStringLiteral("ab\n") + kBomChar + QStringLiteral("cd\nef");
    const std::shared_ptr<RopeBridge> rope = RopeBridge::create(text);
    ASSERT_EQ(rope->lenChars(), quint64(text.size()));
    EXPECT_EQ(rope->getText(), text);
    struct Case {
        const char *what;
        QString got;
        QString expected;
    };
    const Case cases[] = {
        {"first line", rope->line(0), kBomChar + QStringLiteral("ab")},
        {"second line", rope->line(1), kBomChar + QStringLiteral("cd")},
        {"slice at the start", rope->slice(0, 2), kBomChar + QStringLiteral("a")},
        {"slice inside", rope->slice(4, 6), kBomChar + QStringLiteral("c")},
        {"the mark alone", rope->charAt(4), kBomChar},
        {"cached lines", rope->cachedLinesRange(1, 3).join(QLatin1Char('|')), kBomChar + QStringLiteral("cd|ef")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

namespace {

struct MarkedFileCase {
    const char *name;
    std::string file;                 // the bytes on disk
    QString opened;                   // the document's text
    std::vector<std::pair<qint64, QString>> typing; // caret offset, then keys
    QString edited;                   // the document afterwards
    std::string saved;                // the bytes to write back
};

class MarkedFileOpenTest : public test::ControllerHarness, public ::testing::WithParamInterface<MarkedFileCase> {};

} // namespace

// A file that starts with a byte-order mark opens to its text without the
// mark, takes typing anywhere (before its first character too), and its
// bytes come back with the mark in front; untouched, byte for byte.
TEST_P(MarkedFileOpenTest, OpensWithoutTheMarkAndGivesItBackInItsBytes)
{
    const MarkedFileCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marked.txt"));
    writeRopeFile(path, c.file);
    controller->setOpenedFile(path);
    ASSERT_EQ(controller->text(), c.opened) << c.name;
    EXPECT_EQ(controller->length(), c.opened.size()) << c.name;
    EXPECT_EQ(controller->fileBytes().toStdString(), c.file) << c.name << ": nothing edited";

    for (const auto &[caret, keys] : c.typing) {
        controller->setSelectionSilently(EditorSelection::collapsed(caret));
        type(keys);
        ASSERT_EQ(controller->length(), controller->text().size()) << c.name;
    }
    clock.advance(1000); // the typed line reaches the rope
    EXPECT_EQ(controller->text(), c.edited) << c.name;
    EXPECT_EQ(controller->fileBytes().toStdString(), c.saved) << c.name;
}

TEST(RopeFileReaderTest, AMarkedFileFailsAtTheInvalidBytesPositionInTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    writeRopeFile(path, kBomBytes + "ab\x80");
    try {
        (void)RopeFileReader::read(path);
        ADD_FAILURE() << "opened";
    } catch (const ScrivetError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("invalid UTF-8 at byte 5"))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    RopeFileOpenTest, MarkedFileOpenTest,
    ::testing::Values(
        MarkedFileCase{"line 1 column 1, then lines 2 and 3", kBomBytes + "ab\ncd\nef\n",
                       QStringLiteral("ab\ncd\nef\n"),
                       {{0, QStringLiteral("X")}, {4, QStringLiteral("Y")}, {8, QStringLiteral("Z")}},
                       QStringLiteral("Xab\nYcd\nZef\n"), kBomBytes + "Xab\nYcd\nZef\n"},
        MarkedFileCase{"inside the first line, then at a line end", kBomBytes + "ab\ncd\n",
                       QStringLiteral("ab\ncd\n"),
                       {{1, QStringLiteral("X")}, {6, QStringLiteral("Y")}}, QStringLiteral("aXb\ncdY\n"),
                       kBomBytes + "aXb\ncdY\n"},
        MarkedFileCase{"a second mark is text", kBomBytes + kBomBytes + "ab\n",
                       kBomChar + QStringLiteral("ab\n"),
                       {{0, QStringLiteral("X")}, {2, QStringLiteral("Y")}}, QStringLiteral("X") + kBomChar +
                       QStringLiteral("Yab\n"), kBomBytes + "X" + kBomBytes + "Yab\n"},
        MarkedFileCase{"no mark", "ab\ncd\n", QStringLiteral("ab\ncd\n"), {{0, QStringLiteral("X")}},
                       QStringLiteral("Xab\ncd\n"), "Xab\ncd\n"},
        MarkedFileCase{"only the mark", kBomBytes, QString(), {{0, QStringLiteral("X")}}, QStringLiteral("X"),
                       kBomBytes + "X"}),
    [](const ::testing::TestParamInfo<MarkedFileCase> &info) { return "Case" + std::to_string(info.index); });
