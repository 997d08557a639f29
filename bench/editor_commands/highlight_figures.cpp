// Highlighting figures: tokenising many lines, a fresh highlighter's first
// screen, and the spans of a screen after each keystroke.

#include "bench/bench_timing.h"
#include "bench/editor_bench_support.h"
#include "bench/editor_commands/figure_sections.h"
#include "scrivet/highlight/highlight_grammar.h"
#include "scrivet/highlight/lexer_highlight_engine.h"
#include "scrivet/highlight/syntax_highlighter.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

namespace orvane::bench {

namespace {

// Measures highlighting at three levels: the bare lexer engine, one highlighter fed the whole
// file, and single screens. The screen figures use a new highlighter per sample for the first
// paint, then one long-lived highlighter that takes edits. All of them read the same generated
// lines, and only the keystroke part changes text, in its own copy. Most results are CPU time,
// while the worker figure is wall time.
constexpr int kHighlightLines = 100000;
constexpr int kHighlightScreenLines = 60;

// Asks for 6,000,000 bytes of source, 60 for each line wanted, and splits it. The temporary
// directory goes away on return, so the lines are kept in memory only.
QStringList highlightBenchLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("source.dart"));
    writeSource(path, qint64(kHighlightLines) * 60);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Makes the count exact whatever the line lengths were: extra lines are cut, and a shortfall
    // is filled with empty strings, so indexes below kHighlightLines stay valid.
    lines.resize(kHighlightLines);
    return lines;
}

// A dark editor theme over the classes the lexers give.
HighlightTheme highlightBenchTheme()
{
    // Colours are 0xAARRGGBB. "root" and "subst" have alpha 0xcc, 204 of 255, and the others are
    // opaque.
    const std::pair<const char *, QRgb> entries[] = {
        {"root", 0xccd5d2d0},         {"keyword", 0xfff26623},     {"built_in", 0xffffd48a},
        {"type", 0xffffd48a},         {"literal", 0xff7fd4e8},     {"title.class", 0xffffd48a},
        {"title.function", 0xff7cb8f0}, {"string", 0xffa8d89a},    {"subst", 0xccd5d2d0},
        {"number", 0xfff7951f},       {"comment", 0xff7a8499},     {"meta", 0xffc8e088},
        {"property", 0xffd8b4fe},     {"punctuation", 0xff9da3b4}, {"operator", 0xffb8bcc8},
    };
    HighlightTheme theme;
    // fromRgba keeps the alpha byte; building a QColor straight from a QRgb would drop it and make
    // "root" opaque.
    for (const auto &[name, rgb] : entries)
        theme.insert(QString::fromLatin1(name), HighlightStyle{QColor::fromRgba(rgb), std::nullopt, std::nullopt});
    return theme;
}

// Builds the theme and the highlighter anew on each call. Called inside a timed block, that cost
// is part of the figure; called outside, as for the whole file and the keystrokes, it is not.
std::unique_ptr<SyntaxHighlighter> freshBenchHighlighter()
{
    return std::make_unique<SyntaxHighlighter>(HighlightStyle{QColor::fromRgba(0xccd5d2d0), std::nullopt, std::nullopt},
                                               highlightBenchTheme(), HighlightGrammar::dart(),
                                               LexerHighlightEngine::factory());
}

// Turns the end of a task into a flag that a plain loop can poll. The task is taken by value so
// that the coroutine owns it while suspended; the flag is a raw pointer and must stay alive until
// it is set.
QCoro::Task<void> highlightBenchAwait(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

void runHighlightFigures()
{
    const QStringList lines = highlightBenchLines();

    LexerHighlightEngine engine;
    engine.registerLanguage(QStringLiteral("dart"), HighlightGrammar::dart());
    // The sum is printed, so the result of each highlight call is used.
    qsizetype pieces = 0;
    const Timed tokenised = timeOnce([&] {
        for (const QString &line : lines)
            pieces += engine.highlight(QStringLiteral("dart"), line).size();
    });
    std::printf("%d lines tokenised (%lld pieces): %.1f ms cpu, %.1f ms wall (budget 1000 ms)\n", kHighlightLines,
                static_cast<long long>(pieces), tokenised.cpuMs, tokenised.wallMs);

    auto whole = freshBenchHighlighter();
    const Timed spans = timeOnce([&] {
        // Lines go in from the top in order, through a highlighter that has seen nothing before.
        for (int i = 0; i < kHighlightLines; ++i)
            whole->getLineSpan(i, lines[i]);
    });
    std::printf("%d lines as spans through one highlighter: %.1f ms cpu, %.1f ms wall\n", kHighlightLines, spans.cpuMs,
                spans.wallMs);

    // Fresh highlighters on different screens, as a newly opened editor
    // paints its first screen.
    std::vector<double> firstSpans, firstParagraphs, firstWorker;
    for (int run = 0; run < 21; ++run) {
        const int top = run * 1000;
        firstSpans.push_back(timeOnce([&] {
                                 auto h = freshBenchHighlighter();
                                 for (int i = top; i < top + kHighlightScreenLines; ++i)
                                     h->getLineSpan(i, lines[i]);
                             }).cpuMs);
        firstParagraphs.push_back(timeOnce([&] {
                                      auto h = freshBenchHighlighter();
                                      for (int i = top + 100; i < top + 100 + kHighlightScreenLines; ++i)
                                          h->buildHighlightedParagraph(i, lines[i], QTextOption(),
                                                                       QStringLiteral("Monospace"), std::nullopt, 13);
                                  }).cpuMs);
        firstWorker.push_back(timeOnce([&] {
                                  auto h = freshBenchHighlighter();
                                  bool done = false;
                                  QCoro::Task<void> waiter = highlightBenchAwait(
                                      h->preHighlightLines(top + 200, top + 200 + kHighlightScreenLines - 1,
                                                           [&](qint64 i) { return lines[int(i)]; }),
                                      &done);
                                  // Events have to be pumped here, or a result delivered to this
                                  // thread would never be handled and the flag would stay false.
                                  // Each call processes events for at most about 1 ms before the
                                  // flag is checked again.
                                  while (!done)
                                      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                              }).wallMs);
    }
    std::printf("fresh highlighter, first %d lines as spans: median %.3f ms cpu (budget 5 ms)\n", kHighlightScreenLines,
                median(firstSpans));
    std::printf("fresh highlighter, first %d lines laid out as paragraphs: median %.3f ms cpu\n", kHighlightScreenLines,
                median(firstParagraphs));
    std::printf("fresh highlighter, %d lines pre-highlighted on the worker: median %.3f ms wall\n", kHighlightScreenLines,
                median(firstWorker));

    // A keystroke on a visible line, reported as the view reports it, then
    // the screen's spans.
    QStringList doc = lines;
    auto h = freshBenchHighlighter();
    const int top = 50000;
    // Fills the highlighter for the screen first, so the first keystroke is not charged for a cold
    // start. The non-const doc[i] also makes the list detach from lines here, which keeps copying
    // 100,000 entries out of the timing.
    for (int i = top; i < top + kHighlightScreenLines; ++i)
        h->getLineSpan(i, doc[i]);
    std::vector<double> keystrokes, keystrokeParagraphs;
    for (int key = 0; key < 201; ++key) {
        const int line = top + 5 + key % 50;
        const Timed one = timeOnce([&] {
            // The text changes first, then the edit is reported and the line invalidated, and only
            // then are spans asked for, so they are built from the new text.
            doc[line] += QLatin1Char('x');
            h->applyDocumentEdit(line, 0, 0, QStringLiteral("x"), QString());
            h->invalidateLines({line});
            for (int i = top; i < top + kHighlightScreenLines; ++i)
                h->getLineSpan(i, doc[i]);
        });
        keystrokes.push_back(one.cpuMs);
        // Makes an edit of its own on the same line, so the paragraphs also follow a change
        // instead of reusing the screen the first sample has just finished.
        const Timed withLayout = timeOnce([&] {
            doc[line] += QLatin1Char('y');
            h->applyDocumentEdit(line, 0, 0, QStringLiteral("y"), QString());
            h->invalidateLines({line});
            for (int i = top; i < top + kHighlightScreenLines; ++i)
                h->buildHighlightedParagraph(i, doc[i], QTextOption(), QStringLiteral("Monospace"), std::nullopt, 13);
        });
        keystrokeParagraphs.push_back(withLayout.cpuMs);
    }
    std::printf("keystroke then %d spans: median %.3f ms cpu (budget 1 ms)\n", kHighlightScreenLines, median(keystrokes));
    std::printf("keystroke then %d paragraphs laid out: median %.3f ms cpu\n", kHighlightScreenLines,
                median(keystrokeParagraphs));
}

// The lowest order of the groups, so these figures print first; "highlight" is also the argument
// that picks them alone.
const RegisterFigureSection highlightFigureSection("highlight", 10, runHighlightFigures);

} // namespace

} // namespace orvane::bench
