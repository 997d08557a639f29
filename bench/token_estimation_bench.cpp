// Figures of token counting: the byte-pair encoder over 1 MB of mixed prose,
// code and non-ASCII text, and the estimator on an uncached 120,000-character
// text, then prose alone and C++ source alone (this repository's editor
// sources, about 1 MB). One thread; prints one line per figure; run it by
// hand (CI does not).
// With a file argument it also prints the cl100k_base count of that file.

#include "app/ai/model/ai_token_calibration.h"
#include "app/ai/model/ai_token_estimator.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/tokenizer/bpe_tokenizer.h"
#include "bench/bench_timing.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace orvane;
using namespace orvane::bench;

namespace {

// Deterministic mixed text: paragraphs of prose, source code and non-ASCII
// text drawn by a fixed generator, until the UTF-8 form reaches `bytes`.
QString mixedText(qsizetype bytes, quint32 seed)
{
    static const char *const prose[] = {
        "The quick brown fox jumps over the lazy dog while the committee reviews its quarterly budget.",
        "Nobody expected the migration to finish before lunch, yet the logs showed every table copied.",
        "She wrote: \"Don't forget to water the plants; they've been dry since Tuesday.\"",
        "In 2024, roughly 37.5% of respondents said they'd rather work from home three days a week.",
        "Configuration files live under ~/.config, and backups are kept for 30 days (sometimes longer).",
    };
    static const char *const code[] = {
        "for (int i = 0; i < count; ++i) {\n    total += values[i] * weights[i];\n}\n",
        "def parse(line: str) -> dict:\n    key, _, value = line.partition('=')\n    return {key.strip(): value.strip()}\n",
        "const result = await fetch(`/api/items?page=${page}`).then((r) => r.json());\n",
        "if (!ok) { qWarning() << \"failed:\" << error; return std::nullopt; }\n",
        "SELECT id, name FROM users WHERE created_at > '2024-01-01' ORDER BY name LIMIT 50;\n",
    };
    static const char *const other[] = {
        "naïve café — crème brûlée, Ångström, São Paulo, Zürich, façade.",
        "日本語のテキストを数えると、トークンの数は文字の数とは違います。",
        "Привет, мир! Это проверка подсчёта токенов для кириллицы.",
        "中文分词与字节对编码的结合方式很有意思。",
        "Emoji 🚀🎉👍🏽 and symbols ∑∫√∞ ≤ ≥ ≠ → ← ✓ appear in chats.",
        "Ελληνικά γράμματα: αβγδε, και αριθμοί ١٢٣ عربي.",
    };
    QString text;
    quint32 state = seed;
    // Each call advances the captured `state`, with quint32 arithmetic wrapping modulo 2^32, and
    // returns a value in 0..n-1, so n must not be 0. The shift drops the low bits, which repeat
    // quickly in such a generator: the lowest one merely alternates. With seed 7 the first state
    // is 1025555898, shifted 4006077, and modulo 3 gives 0, so that text opens with a prose
    // paragraph.
    const auto draw = [&](quint32 n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    // Kept as a running sum of paragraph sizes, so the growing text is not converted again on each
    // pass. Paragraphs are never cut, so the result may exceed `bytes` by part of the last one.
    qsizetype utf8Size = 0;
    while (utf8Size < bytes) {
        QString paragraph;
        const quint32 kind = draw(3);
        // Two to six lines. The order of the draws is part of the output: adding, removing or
        // moving one changes the text that follows, and with it the token counts and checksums.
        const int lines = 2 + int(draw(5));
        for (int i = 0; i < lines; ++i) {
            if (kind == 0)
                paragraph += QString::fromUtf8(prose[draw(std::size(prose))]) + QLatin1Char(' ');
            else if (kind == 1)
                paragraph += QString::fromUtf8(code[draw(std::size(code))]);
            else
                paragraph += QString::fromUtf8(other[draw(std::size(other))]) + QLatin1Char(' ');
        }
        paragraph += QStringLiteral("\n\n");
        utf8Size += paragraph.toUtf8().size();
        text += paragraph;
    }
    return text;
}

// About `bytes` of the C++ sources next to this program's own source.
QString cppSource(qsizetype bytes)
{
    // __FILE__ is relative to the build folder: the source folder comes from the build.
    const QString root = QStringLiteral(ORVANE_SOURCE_DIR "/scrivet");
    QString text;
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order. Sorting keeps the text, and so its checksum, the same
    // between runs over the same sources.
    files.sort();
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
        // `size()` counts UTF-16 units, so with non-ASCII sources the UTF-8 size that `throughput`
        // prints can be larger than `bytes`.
        if (text.size() >= bytes)
            break;
    }
    return text.left(bytes);
}

// FNV-1a over the ids: a change of the encoder's speed must leave this line
// as it was before the change.
unsigned long long idsChecksum(const BpeTokenizer &tokenizer, const QString &text)
{
    unsigned long long hash = 0xcbf29ce484222325ULL;
    for (const int id : tokenizer.encode(text)) {
        // The whole id is mixed in at once, not byte by byte, and the multiplication wraps modulo
        // 2^64. The hash depends on the order of the ids as well as their values; an empty text
        // leaves the starting value.
        hash ^= static_cast<unsigned int>(id);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

void throughput(const BpeTokenizer &tokenizer, const char *what, const QString &text, double target)
{
    qint64 tokens = 0;
    // Larger than any real run, so the first measurement replaces it. The minimum of five runs is
    // the one least disturbed by other load.
    double best = 1e18;
    for (int run = 0; run < 5; ++run)
        best = std::min(best, timeOnce([&] { tokens = tokenizer.countTokens(text); }).cpuMs);
    // Tokens per millisecond divided by 1e3 is millions per second: 240,000 tokens in 30 ms print
    // as 8.00. The target is printed for comparison and not checked.
    std::printf("%s: %lld UTF-8 bytes, %lld tokens in %.1f ms cpu, %.2f million tokens/s (target at least %.0f)\n", what,
                (long long)text.toUtf8().size(), (long long)tokens, best, double(tokens) / best / 1e3, target);
    // Encodes the text once more, outside the timed runs, so hashing does not count towards the
    // figure.
    std::printf("  %s ids checksum %016llx\n", what, idsChecksum(tokenizer, text));
}

} // namespace

// The exit code says nothing about the targets: it is 1 when the file argument cannot be opened
// and 0 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BpeTokenizer *cl100k = nullptr;
    // The first request for the encoding in this program, so the time includes whatever loading it
    // needs. The lambda stores a pointer because a reference could not be bound inside it and used
    // afterwards.
    const Timed load =
        timeOnce([&] { cl100k = &BpeTokenizer::forEncoding(BpeTokenizer::Encoding::cl100kBase); });
    std::printf("cl100k_base load: %.1f ms cpu (%.1f ms wall)\n", load.cpuMs, load.wallMs);

    const QString megabyte = mixedText(1 << 20, 7);
    const qsizetype megabyteBytes = megabyte.toUtf8().size();
    qint64 tokens = 0;
    Timed best{1e18, 1e18};
    for (int run = 0; run < 5; ++run) {
        const Timed t = timeOnce([&] { tokens = cl100k->countTokens(megabyte); });
        // The two minima are taken separately, so the printed cpu and wall times may come from
        // different runs.
        best.cpuMs = std::min(best.cpuMs, t.cpuMs);
        best.wallMs = std::min(best.wallMs, t.wallMs);
    }
    std::printf("1 MB mixed text: %lld UTF-8 bytes, %lld chars, %lld tokens in %.1f ms cpu (%.1f ms wall), "
                "best of 5\n",
                (long long)megabyteBytes, (long long)megabyte.size(), (long long)tokens, best.cpuMs, best.wallMs);
    std::printf("  %.2f million tokens/s cpu (target at least 8)\n", double(tokens) / best.cpuMs / 1e3);
    std::printf("  1 MB mixed text ids checksum %016llx\n", idsChecksum(*cl100k, megabyte));
    QString prose;
    // The SELECT line also starts with a capital but holds a semicolon; the Greek, Cyrillic and
    // emoji lines fail the size comparison, which holds for pure ASCII alone. A prose paragraph
    // with the "She wrote" line has a semicolon too and is left out.
    for (const QString &paragraph : mixedText(4 << 20, 3).split(QStringLiteral("\n\n"))) {
        // Prose paragraphs only: they start with a capital letter of the prose lines.
        if (!paragraph.isEmpty() && paragraph.front().isUpper() && !paragraph.contains(QLatin1Char(';')) &&
            paragraph.toUtf8().size() == paragraph.size())
            prose += paragraph + QStringLiteral("\n\n");
        // An upper limit: the text stays shorter if the 4 MB source yields fewer matching
        // paragraphs.
        if (prose.size() >= (1 << 20))
            break;
    }
    throughput(*cl100k, "prose", prose, 8);
    throughput(*cl100k, "C++ source", cppSource(1 << 20), 5);

    // `initAt` is not called on this storage, so the calibration is built on a helper that has not
    // been opened.
    GetStorageHelper notReady;
    AiTokenCalibration calibration(notReady);
    AiTokenEstimator estimator(std::make_shared<BpeTokenCounter>(), calibration);
    // UTF-8 needs at most 3 bytes per UTF-16 unit, so 400,000 bytes give at least 133,333 units,
    // enough to fill the 120,000 named in the printed label. That label is fixed text and does not
    // follow `wholeTextLimit`.
    const QString mixed120k = mixedText(400000, 11).left(AiTokenEstimator::wholeTextLimit);
    qint64 estimate = 0;
    // Timed once, not as a best of five: a repeat with the same text and model would measure the
    // cache, as the next call does on purpose.
    const Timed uncached = timeOnce([&] { estimate = estimator.estimate(mixed120k, QStringLiteral("grok-4.7")); });
    std::printf("uncached 120,000-char mixed text: %lld tokens in %.1f ms cpu (%.1f ms wall) (target within 50 ms)\n",
                (long long)estimate, uncached.cpuMs, uncached.wallMs);
    const Timed cached = timeOnce([&] { estimate = estimator.estimate(mixed120k, QStringLiteral("grok-4.7")); });
    std::printf("same text again (cached): %.3f ms cpu\n", cached.cpuMs);
    // Ten letters times 12,000, with no space or punctuation to split at, so the encoder faces one
    // very long piece. The text differs from the one above and is not cached yet.
    const QString onePiece = QStringLiteral("abcdefghij").repeated(12000);
    const Timed piece = timeOnce([&] { estimate = estimator.estimate(onePiece, QStringLiteral("grok-4.7")); });
    std::printf("uncached 120,000 letters in one piece: %lld tokens in %.1f ms cpu (%.1f ms wall)\n",
                (long long)estimate, piece.cpuMs, piece.wallMs);

    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        // Bytes that are not valid UTF-8 become replacement characters here, so for such a file
        // the count is that of the decoded text.
        std::printf("%s: %lld tokens\n", argv[1], (long long)cl100k->countTokens(QString::fromUtf8(file.readAll())));
    }
    return 0;
}
