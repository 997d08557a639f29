/*
 * Exercises SyntaxHighlighter's caches, worker runs and paint output, mostly with a fake engine
 * whose result can be read off the text itself. Tests take a highlighter from make(), whose engine
 * factory and engines write to one shared FakeEngineLog, and then check how often and on which
 * thread the engine was asked. To act while a run is in flight, a test closes the log's gate,
 * starts preHighlightLines over 60 lines, does its work and opens the gate again. The tests of the
 * lexer engine use the real LexerHighlightEngine instead, and the last test checks the edit helper
 * alone.
 */
#include "scrivet/highlight/highlight_engine.h"
#include "scrivet/highlight/highlight_grammar.h"
#include "scrivet/highlight/lexer_highlight_engine.h"
#include "scrivet/highlight/scrivet_syntax_highlight_edit_helper.h"
#include "scrivet/highlight/syntax_highlighter.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace orvane {
namespace {

// What the fake engines of one highlighter did, across threads.
struct FakeEngineLog {
    // Guards the counters, the text list and the gate flag, since a worker's engine writes to the
    // log while the test thread may be using it. Tests that read enginesMade or texts directly
    // first wait for their worker runs to end.
    std::mutex mutex;
    int enginesMade = 0;
    // With 2, the highlighter's own engine is made normally and the engine of its first worker run
    // throws. The default of -1 turns failures off.
    int failFactoryFrom = -1; // the n-th engine made (1-based) and later ones throw
    QStringList texts;
    int callsOffMainThread = 0;

    // Worker threads wait here while the test holds the gate closed, so a
    // test can act while a background run is certainly still computing.
    std::condition_variable gateChanged;
    // Open by default, so tests that don't depend on timing are not held up.
    bool gateOpen = true;

    // The flag changes under the mutex, so a worker that has just seen a closed gate cannot miss
    // the wake-up before it sleeps. Notifying after the lock is released spares the woken worker a
    // second wait.
    void setGate(bool open)
    {
        {
            std::lock_guard lock(mutex);
            gateOpen = open;
        }
        gateChanged.notify_all();
    }
    void passGateOffMainThread()
    {
        // The test thread is the one that opens the gate, so it must not wait here: a foreground
        // engine call behind a closed gate would block for good.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            return;
        std::unique_lock lock(mutex);
        // The predicate lets a thread straight through an open gate and sends it back to sleep
        // after a spurious wake-up.
        gateChanged.wait(lock, [this] { return gateOpen; });
    }

    // Includes calls that failed, because highlight() logs the text before it can throw.
    int calls()
    {
        std::lock_guard lock(mutex);
        return int(texts.size());
    }
    int offMain()
    {
        std::lock_guard lock(mutex);
        return callsOffMainThread;
    }
};

// Each run of letters is a piece whose class is the word itself ("keyword",
// "tag"); everything else is unclassed. "boom" makes the grammar fail and
// "gap" makes it return pieces that leave a hole.
class FakeHighlightEngine final : public HighlightEngine {
public:
    explicit FakeHighlightEngine(std::shared_ptr<FakeEngineLog> log) : m_log(std::move(log)) {}

    // Keeps the id and ignores the grammar: highlight() only has to know whether the language was
    // registered.
    void registerLanguage(const QString &id, std::shared_ptr<const HighlightGrammar>) override { m_ids << id; }

    // Splits the text where letters meet other characters. "keyword x1 comment" gives the pieces
    // (0, 7, "keyword"), (7, 1, none), (8, 1, "x"), (9, 2, none) and (11, 7, "comment"). Empty
    // text gives no pieces.
    HighlightPieces highlight(const QString &languageId, const QString &text) const override
    {
        // Has to come before the lock below, because the gate takes the same mutex and that mutex
        // is not recursive.
        m_log->passGateOffMainThread();
        {
            std::lock_guard lock(m_log->mutex);
            m_log->texts << text;
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                ++m_log->callsOffMainThread;
        }
        if (!m_ids.contains(languageId))
            throw HighlightError("unknown language");
        if (text.contains(QStringLiteral("boom")))
            throw HighlightError("grammar failed");
        HighlightPieces pieces;
        qsizetype i = 0;
        while (i < text.size()) {
            qsizetype j = i;
            const bool word = text[i].isLetter();
            // The first pass always matches, so j ends past i and the outer loop moves on.
            // Surrogate halves are not letters, so an emoji joins the unclassed run around it.
            while (j < text.size() && text[j].isLetter() == word)
                ++j;
            pieces.append({i, j - i, word ? text.mid(i, j - i) : QString()});
            i = j;
        }
        // The hole is at the end: "keyword gap" loses its "gap" piece, and the remaining two cover
        // 8 of the 11 characters.
        if (text.contains(QStringLiteral("gap")) && !pieces.isEmpty())
            pieces.removeLast();
        return pieces;
    }

private:
    // Shared with the fixture and the factory, so the log still exists for a worker whose
    // highlighter has been dropped.
    std::shared_ptr<FakeEngineLog> m_log;
    QStringList m_ids;
};

// Builds the factory that the highlighter calls for its own engine and again for a worker run. The
// lambda holds the log by value, so engines made later report to the log that was current when
// make() ran.
HighlightEngineFactory fakeHighlightEngines(const std::shared_ptr<FakeEngineLog> &log)
{
    return [log]() -> std::unique_ptr<HighlightEngine> {
        // A worker held here has not yet made its engine, so a closed gate also delays a failure
        // set up through failFactoryFrom.
        log->passGateOffMainThread();
        int made = 0;
        {
            std::lock_guard lock(log->mutex);
            // The number is copied under the lock, so the check below uses this engine's own place
            // in the order. An attempt that then throws has been counted too.
            made = ++log->enginesMade;
        }
        if (log->failFactoryFrom > 0 && made >= log->failFactoryFrom)
            throw HighlightError("no engine");
        return std::make_unique<FakeHighlightEngine>(log);
    };
}

HighlightStyle hlColored(QRgb rgb) { return HighlightStyle{QColor::fromRgb(rgb), std::nullopt, std::nullopt, std::nullopt}; }

// Base and root have different colours, so an assertion can tell which of the two a fallback
// reached.
const HighlightStyle kHlBase = hlColored(0xff101010);
// Keyword sets a weight and comment sets italics, so the paragraph test can check both attributes
// separately.
const HighlightStyle kHlKeyword{QColor::fromRgb(0xffaa0000), int(QFont::Bold), std::nullopt};
const HighlightStyle kHlComment{QColor::fromRgb(0xff00aa00), std::nullopt, true};
const HighlightStyle kHlRoot = hlColored(0xff202020);

QString hlLineOf(qint64 i) { return QStringLiteral("keyword line") + QString::number(i); }

class HighlighterTest : public ::testing::Test {
protected:
    // Builds a highlighter over the fake engines, with a small default theme. The log is read at
    // the time of the call, so a test that wants fresh counts has to replace it first.
    std::unique_ptr<SyntaxHighlighter> make(HighlightTheme theme = {}, std::optional<HighlightStyle> base = kHlBase)
    {
        // An empty theme means the default one, so a test that wants no useful entry has to pass
        // some unrelated entry instead.
        if (theme.isEmpty())
            theme = {{QStringLiteral("keyword"), kHlKeyword}, {QStringLiteral("comment"), kHlComment},
                     {QStringLiteral("root"), kHlRoot}};
        return std::make_unique<SyntaxHighlighter>(base, theme, HighlightGrammar::dart(), fakeHighlightEngines(log));
    }
    static std::function<QString(qint64)> lines() { return [](qint64 i) { return hlLineOf(i); }; }

    std::shared_ptr<FakeEngineLog> log = std::make_shared<FakeEngineLog>();
};

// A line of one piece becomes a single span holding the text itself. Several pieces become a
// parent without text, in the base style, with one child per piece. An empty line has no span at
// all.
TEST_F(HighlighterTest, LineSpansFollowPiecesThemeAndBaseStyle)
{
    auto h = make();
    EXPECT_EQ(h->getLineSpan(0, QString()), nullptr);

    const HighlightSpanPtr one = h->getLineSpan(1, QStringLiteral("keyword"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(*one, (HighlightSpan{QStringLiteral("keyword"), kHlKeyword, {}}));

    const HighlightSpanPtr many = h->getLineSpan(2, QStringLiteral("keyword x1 comment"));
    ASSERT_NE(many, nullptr);
    EXPECT_FALSE(many->text.has_value());
    EXPECT_EQ(many->style, kHlBase);
    const std::vector<HighlightSpan> expected{{QStringLiteral("keyword"), kHlKeyword, {}},
                                              {QStringLiteral(" "), kHlBase, {}},
                                              {QStringLiteral("x"), kHlBase, {}}, // a class the theme lacks
                                              {QStringLiteral("1 "), kHlBase, {}},
                                              {QStringLiteral("comment"), kHlComment, {}}};
    EXPECT_EQ(many->children, expected);
    // The id is the grammar's address in decimal, so this holds only while
    // HighlightGrammar::dart() hands out the same object on every call.
    EXPECT_EQ(h->langId(), QString::number(reinterpret_cast<quintptr>(HighlightGrammar::dart().get())));
}

// A thrown error and pieces that don't cover the text both end as one unsplit span in the base
// style, not as an error for the caller.
TEST_F(HighlighterTest, GrammarFailuresGivePlainLinesInForegroundAndWorker)
{
    auto h = make();
    const HighlightSpan plainBoom{QStringLiteral("keyword boom"), kHlBase, {}};
    EXPECT_EQ(*h->getLineSpan(0, QStringLiteral("keyword boom")), plainBoom);
    EXPECT_EQ(*h->getLineSpan(1, QStringLiteral("keyword gap")),
              (HighlightSpan{QStringLiteral("keyword gap"), kHlBase, {}}));

    auto texts = [](qint64 i) { return i == 7 ? QStringLiteral("keyword boom") : hlLineOf(i); };
    test::runTask(h->preHighlightLines(0, 59, texts));
    // Confirms that the 60 lines really went to a worker; otherwise the checks below would only
    // repeat the foreground case.
    ASSERT_GT(log->offMain(), 0);
    EXPECT_EQ(*h->grammarLineCache().value(7).span, plainBoom);
    // The line after the failing one still has its keyword, so one bad line does not spoil the
    // rest of the run.
    EXPECT_EQ(h->grammarLineCache().value(8).span->children.front().style, kHlKeyword);
}

// The limit is 2048 Unicode scalars. The emoji is one scalar but two UTF-16 units, so counting
// units would wrongly turn the first line plain.
TEST_F(HighlighterTest, LongLinesArePlainOnTheUiThreadOnlyPastTheLimitInScalars)
{
    auto h = make();
    // 2048 scalars but 2049 UTF-16 units: still highlighted.
    const QString atLimit = QString::fromUtf8("\xF0\x9F\x98\x80") + QString(2047, QLatin1Char('a'));
    ASSERT_EQ(atLimit.size(), 2049);
    const QString overLimit = QString(2049, QLatin1Char('b'));
    // Two children, the emoji and the run of "a", show that the line was really split.
    EXPECT_EQ(h->getLineSpan(0, atLimit)->children.size(), 2u);
    EXPECT_EQ(*h->getLineSpan(1, overLimit), (HighlightSpan{overLimit, kHlBase, {}}));
    // The long line is missing from the log: it was turned plain without asking the engine.
    EXPECT_EQ(log->texts, QStringList{atLimit});

    // The worker has no limit.
    auto texts = [&](qint64 i) { return i == 3 ? overLimit + QStringLiteral(" c") : hlLineOf(i); };
    test::runTask(h->preHighlightLines(0, 49, texts));
    // The run of "b", the space and the "c" make three children, where a plain line would have
    // none.
    EXPECT_EQ(h->grammarLineCache().value(3).span->children.size(), 3u);
}

// Checks both sides of the threshold. Lines are counted inclusively, so a last line of 48 means 49
// lines and stays inline, while 49 means 50 lines and goes to the worker.
TEST_F(HighlighterTest, FortyNineLinesRunInlineAndFiftyOnTheWorker)
{
    struct Case {
        qint64 lastLine;
        bool onWorker;
    };
    for (const Case c : {Case{48, false}, Case{49, true}}) {
        SCOPED_TRACE(c.lastLine + 1);
        // Replaced before make(), because the factory keeps whichever log it is given and the
        // counts must start from zero for each case.
        log = std::make_shared<FakeEngineLog>();
        auto h = make();
        auto observed = test::observe(h->preHighlightLines(0, c.lastLine, lines()));
        // Inline work is done before the call returns; a worker may also be
        // done by then, so only the thread that did the work tells them apart.
        if (!c.onWorker) {
            EXPECT_TRUE(observed->done);
            EXPECT_EQ(h->grammarLineCache().size(), c.lastLine + 1);
        }
        ASSERT_TRUE(test::pumpUntil([&] { return observed->done; }));
        EXPECT_EQ(h->grammarLineCache().size(), c.lastLine + 1);
        // All the texts differ, so the worker makes one engine call per line: 50 for the second
        // case.
        EXPECT_EQ(log->offMain(), c.onWorker ? c.lastLine + 1 : 0);
        EXPECT_EQ(log->enginesMade, c.onWorker ? 2 : 1); // the worker builds its own
        EXPECT_FALSE(h->hasPendingPreHighlight());
        const HighlightedLine line = h->grammarLineCache().value(4);
        EXPECT_EQ(line.text, hlLineOf(4));
        EXPECT_EQ(line.generation, h->cacheGeneration());
        EXPECT_EQ(line.span->children.front(), (HighlightSpan{QStringLiteral("keyword"), kHlKeyword, {}}));
    }
}

TEST_F(HighlighterTest, AnEditDuringAWorkerRunDropsItsResult)
{
    auto h = make();
    // Closed before the run starts, so the worker cannot finish ahead of the invalidation.
    log->setGate(false);
    auto first = test::observe(h->preHighlightLines(0, 59, lines()));
    h->invalidateLines({3});
    log->setGate(true);
    ASSERT_TRUE(test::pumpUntil([&] { return first->done; }));
    EXPECT_TRUE(h->grammarLineCache().isEmpty());
    // An outdated result is no failure: the waiter is released normally and simply finds nothing
    // in the cache.
    EXPECT_FALSE(first->error);
    EXPECT_FALSE(h->hasPendingPreHighlight());

    // The next paint's run fills the cache for the new generation.
    test::runTask(h->preHighlightLines(0, 59, lines()));
    EXPECT_EQ(h->grammarLineCache().size(), 60);
}

// Callers in the same generation wait on one run instead of starting another. An edit ends that
// sharing, because the older run's result will not be kept.
TEST_F(HighlighterTest, ASecondCallSharesThePendingRunUntilAnEdit)
{
    auto h = make();
    log->setGate(false);
    auto first = test::observe(h->preHighlightLines(0, 59, lines()));
    auto second = test::observe(h->preHighlightLines(0, 59, lines()));
    log->setGate(true);
    ASSERT_TRUE(test::pumpUntil([&] { return first->done && second->done; }));
    // One engine belongs to the highlighter and one to the single worker run. Two separate runs
    // would have made 3 engines and up to 120 calls.
    EXPECT_EQ(log->enginesMade, 2);
    EXPECT_EQ(log->offMain(), 60);

    // After an edit a pending run of the old generation is not shared.
    auto third = test::observe(h->preHighlightLines(0, 59, lines()));
    EXPECT_TRUE(third->done); // nothing left to do
    h->invalidateAll();
    auto fourth = test::observe(h->preHighlightLines(0, 59, lines()));
    h->invalidateAll();
    auto fifth = test::observe(h->preHighlightLines(0, 59, lines()));
    ASSERT_TRUE(test::pumpUntil([&] { return fourth->done && fifth->done; }));
    // The fourth and fifth calls are in different generations, so each starts its own run and
    // makes one more engine: 2 + 2 = 4. The third call found all its lines cached and made none.
    EXPECT_EQ(log->enginesMade, 4);
    EXPECT_EQ(h->grammarLineCache().size(), 60);
}

// Both callers must get the error, and the pending run must be gone afterwards, or later calls
// would keep joining a run that has already failed.
TEST_F(HighlighterTest, AFailedRunReachesEveryWaiterAfterThePendingStateIsCleared)
{
    auto h = make();
    // Set after make(), when the highlighter's own engine already exists as number 1, so the
    // worker's engine is the one that fails.
    log->failFactoryFrom = 2;
    // Holds the worker inside the factory until the second caller has joined the same run.
    log->setGate(false);
    auto first = test::observe(h->preHighlightLines(0, 59, lines()));
    auto second = test::observe(h->preHighlightLines(0, 59, lines()));
    log->setGate(true);
    ASSERT_TRUE(test::pumpUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(log->enginesMade, 2); // one run, shared
    EXPECT_TRUE(first->error);
    EXPECT_TRUE(second->error);
    EXPECT_FALSE(h->hasPendingPreHighlight());
    EXPECT_TRUE(h->grammarLineCache().isEmpty());
}

// The highlighter is destroyed while its worker is held at the gate. The run must still end, and
// without an error, although there is no cache left to receive its lines.
TEST_F(HighlighterTest, AHighlighterDroppedDuringAWorkerRunIsLeftAlone)
{
    auto h = make();
    log->setGate(false);
    auto run = test::observe(h->preHighlightLines(0, 59, lines()));
    h.reset();
    log->setGate(true);
    ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
    EXPECT_FALSE(run->error);
}

// Uses the real lexer engine. Without a grammar the line stays one base-styled span, while the
// same text with the Dart grammar starts with a styled "final".
TEST_F(HighlighterTest, TheLexerEngineWithoutAGrammarShowsPlainText)
{
    SyntaxHighlighter h(kHlBase, {{QStringLiteral("keyword"), kHlKeyword}}, nullptr, LexerHighlightEngine::factory());
    EXPECT_EQ(*h.getLineSpan(0, QStringLiteral("final x = 1;")),
              (HighlightSpan{QStringLiteral("final x = 1;"), kHlBase, {}}));
    SyntaxHighlighter dart(kHlBase, {{QStringLiteral("keyword"), kHlKeyword}}, HighlightGrammar::dart(),
                           LexerHighlightEngine::factory());
    EXPECT_EQ(dart.getLineSpan(0, QStringLiteral("final x = 1;"))->children.front(),
              (HighlightSpan{QStringLiteral("final"), kHlKeyword, {}}));
}

// Both paths must give equal spans for the same text. Two highlighters are used so that neither
// can answer from the other's caches.
TEST_F(HighlighterTest, WorkerSpansEqualForegroundSpans)
{
    // The samples include string interpolation, a character outside the 16-bit range, an empty
    // line, an annotation and a hexadecimal number.
    const QStringList dart = {QStringLiteral("class A extends B {"),
                              QStringLiteral("  final s = 'x $y ${z.w}'; // \U0001F600"),
                              QString(),
                              QStringLiteral("  @override int get n => 0x1F;"),
                              QStringLiteral("}")};
    const HighlightTheme theme{{QStringLiteral("keyword"), kHlKeyword}, {QStringLiteral("comment"), kHlComment},
                               {QStringLiteral("string"), hlColored(0xff0000aa)}};
    SyntaxHighlighter worker(kHlBase, theme, HighlightGrammar::dart(), LexerHighlightEngine::factory());
    SyntaxHighlighter foreground(kHlBase, theme, HighlightGrammar::dart(), LexerHighlightEngine::factory());
    // Five samples repeated over 60 lines are enough to send the run to the worker.
    auto texts = [&](qint64 i) { return dart[i % dart.size()]; };
    test::runTask(worker.preHighlightLines(0, 59, texts));
    ASSERT_EQ(worker.grammarLineCache().size(), 60);
    for (qint64 i = 0; i < 60; ++i) {
        const HighlightSpanPtr fromWorker = worker.grammarLineCache().value(i).span;
        const HighlightSpanPtr inline_ = foreground.getLineSpan(i, texts(i));
        // Every fifth line is empty and has a null span on both sides, so null is compared before
        // anything is dereferenced. These lines still have cache entries, which is why the size
        // above is 60.
        ASSERT_EQ(fromWorker == nullptr, inline_ == nullptr) << i;
        if (fromWorker) {
            EXPECT_EQ(*fromWorker, *inline_) << i;
        }
    }
}

// A theme without "tag" lends it the style of "selector-tag", or failing that of "name". With none
// of the three, the class stays out of the resolved theme and the text takes the base style. The
// last case passes "root" so that make() doesn't put in its default theme.
TEST_F(HighlighterTest, TagFallsBackToSelectorTagThenName)
{
    const HighlightStyle tag = hlColored(0xff000001), selectorTag = hlColored(0xff000002), name = hlColored(0xff000003);
    struct Case {
        HighlightTheme theme;
        std::optional<HighlightStyle> expected;
    };
    const Case cases[] = {
        {{{QStringLiteral("tag"), tag}, {QStringLiteral("selector-tag"), selectorTag}}, tag},
        {{{QStringLiteral("selector-tag"), selectorTag}, {QStringLiteral("name"), name}}, selectorTag},
        {{{QStringLiteral("name"), name}}, name},
        {{{QStringLiteral("root"), kHlRoot}}, kHlBase},
    };
    for (const Case &c : cases) {
        auto h = make(c.theme);
        // "tag" is a single piece, so its style sits on the returned span and not on a child.
        EXPECT_EQ(h->getLineSpan(0, QStringLiteral("tag"))->style, c.expected);
        EXPECT_EQ(h->resolvedTheme().contains(QStringLiteral("tag")), c.expected != kHlBase);
    }
}

// Follows one highlighter through the ways of invalidating it, checking which caches shrink and
// how far the generation moves.
TEST_F(HighlighterTest, InvalidationsDropTheirLines)
{
    auto h = make();
    auto fill = [&] {
        test::runTask(h->preHighlightLines(0, 30, [](qint64 i) { return hlLineOf(i % 31); }));
        for (qint64 i = 0; i <= 30; ++i)
            h->getLineSpan(i, QStringLiteral("keyword ") + QString::number(i));
    };
    // A QHash has no fixed order, so the keys are sorted before they are compared.
    auto keys = [](const QHash<qint64, HighlightedLine> &cache) {
        QList<qint64> k = cache.keys();
        std::sort(k.begin(), k.end());
        return k;
    };
    QList<qint64> zeroToNine;
    for (qint64 i = 0; i < 10; ++i)
        zeroToNine << i;

    fill();
    ASSERT_EQ(h->grammarLineCache().size(), 31);
    qint64 generation = h->cacheGeneration();
    h->invalidateRange(10, 20);
    EXPECT_EQ(keys(h->grammarLineCache()), zeroToNine);
    EXPECT_EQ(keys(h->lineCache()), zeroToNine);
    EXPECT_EQ(h->cacheGeneration(), ++generation);

    h->invalidateLines({2, 5});
    EXPECT_EQ(keys(h->grammarLineCache()), (QList<qint64>{0, 1, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(h->cacheGeneration(), ++generation);
    // Dropping lines does not empty the cache keyed by text, since that one doesn't depend on line
    // numbers.
    EXPECT_GT(h->spanCacheByTextSize(), 0);

    h->clearSemanticHighlighting();
    EXPECT_TRUE(h->lineCache().isEmpty());
    EXPECT_EQ(h->spanCacheByTextSize(), 0);
    EXPECT_EQ(h->grammarLineCache().size(), 8);

    h->invalidateAll();
    EXPECT_TRUE(h->grammarLineCache().isEmpty());
    // The two steps are one from clearSemanticHighlighting and one from invalidateAll.
    EXPECT_EQ(h->cacheGeneration(), generation + 2);

    fill();
    h->dispose();
    EXPECT_TRUE(h->grammarLineCache().isEmpty());
    EXPECT_TRUE(h->lineCache().isEmpty());
    EXPECT_EQ(h->spanCacheByTextSize(), 0);
}

TEST_F(HighlighterTest, DocumentEditsDropMovedLinesOnlyForPureInsertionsAndDeletions)
{
    struct Case {
        const char *name;
        qint64 startOffset;
        qint64 oldEnd;
        QString inserted;
        QString removed;
        qsizetype linesLeft;
    };
    const Case cases[] = {
        {"insertion of a break", 40, 40, QStringLiteral("\n"), {}, 5},
        {"deletion of a break", 40, 41, {}, QStringLiteral("\n"), 5},
        {"replacement adding a break", 40, 42, QStringLiteral("a\nb"), QStringLiteral("xy"), 10},
        {"typing in a line", 40, 40, QStringLiteral("a"), {}, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto h = make();
        test::runTask(h->preHighlightLines(0, 9, lines()));
        h->getLineSpan(0, hlLineOf(0));
        const qint64 generation = h->cacheGeneration();
        h->applyDocumentEdit(5, c.startOffset, c.oldEnd, c.inserted, c.removed);
        EXPECT_EQ(h->grammarLineCache().size(), c.linesLeft);
        EXPECT_EQ(h->spanCacheByTextSize(), 0);
        EXPECT_EQ(h->cacheGeneration(), generation + 1);
    }
}

// The order is the pre-highlighted line, if its text matches, then a result cached for the same
// text, and the engine last. The call counts show which of them answered.
TEST_F(HighlighterTest, SpansComeFromTheFreshestCacheThatMatchesTheText)
{
    auto h = make();
    test::runTask(h->preHighlightLines(0, 2, lines()));
    EXPECT_EQ(log->calls(), 3);
    // The pre-highlighted line serves the paint without the engine.
    const HighlightSpanPtr fromGrammar = h->getLineSpan(1, hlLineOf(1));
    // Compares pointers: the paint gets the cached span itself, not an equal copy.
    EXPECT_EQ(fromGrammar, h->grammarLineCache().value(1).span);
    EXPECT_EQ(log->calls(), 3);
    // Other text at that index is highlighted anew.
    h->getLineSpan(1, QStringLiteral("keyword other"));
    EXPECT_EQ(log->calls(), 4);
    // Equal texts at other lines share one result.
    EXPECT_EQ(h->getLineSpan(9, QStringLiteral("keyword other")), h->getLineSpan(1, QStringLiteral("keyword other")));
    EXPECT_EQ(log->calls(), 4);
}

// Counts engine calls over a whole edit cycle, for a foreground repaint first and then for a
// worker run.
TEST_F(HighlighterTest, AnEditTokenisesOnlyTheChangedLines)
{
    auto h = make();
    std::vector<QString> doc;
    for (qint64 i = 0; i < 60; ++i)
        doc.push_back(hlLineOf(i));
    auto texts = [&doc](qint64 i) { return doc[size_t(i)]; };
    test::runTask(h->preHighlightLines(0, 59, texts));
    for (qint64 i = 0; i < 60; ++i)
        h->getLineSpan(i, doc[size_t(i)]);
    ASSERT_EQ(log->calls(), 60);

    // A keystroke on line 7, as the view reports it.
    doc[7] += QStringLiteral("x");
    h->applyDocumentEdit(7, 200, 200, QStringLiteral("x"), {});
    h->invalidateLines({7});
    for (qint64 i = 0; i < 60; ++i)
        h->getLineSpan(i, doc[size_t(i)]);
    EXPECT_EQ(log->calls(), 61);
    EXPECT_EQ(log->texts.last(), doc[7]);

    // The worker is handed what the foreground knows.
    doc[8] += QStringLiteral("y");
    h->applyDocumentEdit(8, 300, 300, QStringLiteral("y"), {});
    h->invalidateLines({8});
    test::runTask(h->preHighlightLines(0, 59, texts));
    EXPECT_EQ(log->calls(), 62);
    EXPECT_EQ(h->grammarLineCache().size(), 60);
    // "keyword line8y" splits after the digit, so the added letter is a piece of its own.
    EXPECT_EQ(h->grammarLineCache().value(8).span->children.back().text, QStringLiteral("y"));
}

TEST_F(HighlighterTest, CachesArePrunedToAWindowAroundTheViewport)
{
    auto h = make();
    for (qint64 i = 0; i <= 6000; ++i)
        h->getLineSpan(i, QStringLiteral("keyword ") + QString::number(i));
    EXPECT_EQ(h->lineCache().size(), 6001);
    EXPECT_EQ(h->spanCacheByTextSize(), 6001);
    test::runTask(h->preHighlightLines(3000, 3000, lines()));
    EXPECT_EQ(h->lineCache().size(), 1001);
    EXPECT_TRUE(h->lineCache().contains(2500));
    EXPECT_TRUE(h->lineCache().contains(3500));
    EXPECT_FALSE(h->lineCache().contains(3501));
    // The text cache has a higher limit. It survives at 6001 entries, but after 2000 more texts
    // the next run empties it completely.
    EXPECT_EQ(h->spanCacheByTextSize(), 6001);

    for (qint64 i = 6001; i <= 8000; ++i)
        h->getLineSpan(i, QStringLiteral("keyword ") + QString::number(i));
    test::runTask(h->preHighlightLines(3001, 3001, lines()));
    EXPECT_EQ(h->spanCacheByTextSize(), 0);

    // What the prunes dropped is freed a batch per later run, never at once.
    std::size_t left = h->retiredCount();
    // More than one batch has to be waiting, or the loop below would not show that freeing is
    // spread over several runs.
    ASSERT_GT(left, SyntaxHighlighter::kRetireBatch);
    while (left > 0) {
        test::runTask(h->preHighlightLines(3001, 3001, lines()));
        // The minimum covers the last run, where less than a full batch may be left.
        EXPECT_EQ(h->retiredCount(), left - std::min(left, SyntaxHighlighter::kRetireBatch));
        left = h->retiredCount();
    }
}

// The first call drops the painted lines and raises the generation. The second must change
// nothing, or repeated calls would keep throwing away good results.
TEST_F(HighlighterTest, RichHighlightingIsSwitchedOnOnce)
{
    auto h = make();
    h->getLineSpan(0, hlLineOf(0));
    const qint64 generation = h->cacheGeneration();
    h->setAnalyzerRichHighlightingEnabled();
    EXPECT_TRUE(h->analyzerRichHighlightingEnabled());
    EXPECT_TRUE(h->lineCache().isEmpty());
    EXPECT_EQ(h->cacheGeneration(), generation + 1);
    h->getLineSpan(0, hlLineOf(0));
    h->setAnalyzerRichHighlightingEnabled();
    EXPECT_EQ(h->lineCache().size(), 1);
    EXPECT_EQ(h->spanCacheByTextSize(), 1);
    EXPECT_EQ(h->cacheGeneration(), generation + 1);
}

// Format ranges count UTF-16 units, as QTextLayout expects. The emoji takes two and the space one,
// so "keyword" starts at 3.
TEST_F(HighlighterTest, ParagraphsCarryPaintStylesAtUtf16Positions)
{
    auto h = make();
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    auto layout = h->buildHighlightedParagraph(0, emoji + QStringLiteral(" keyword"), QTextOption(),
                                               QStringLiteral("Monospace"), std::nullopt, 13);
    EXPECT_EQ(layout->text(), emoji + QStringLiteral(" keyword"));
    const QList<QTextLayout::FormatRange> formats = layout->formats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0].start, 0);
    EXPECT_EQ(formats[0].length, 3);
    EXPECT_EQ(formats[0].format.foreground().color(), kHlBase.color);
    EXPECT_EQ(formats[1].start, 3);
    EXPECT_EQ(formats[1].length, 7);
    EXPECT_EQ(formats[1].format.foreground().color(), kHlKeyword.color);
    EXPECT_EQ(formats[1].format.fontWeight(), int(QFont::Bold));
    EXPECT_EQ(layout->lineCount(), 1);
    EXPECT_EQ(layout->font().pixelSize(), 13);

    auto comment = h->buildHighlightedParagraph(1, QStringLiteral("comment"), QTextOption(), QStringLiteral("Monospace"),
                                                std::nullopt, 13);
    EXPECT_TRUE(comment->formats().front().format.fontItalic());

    // An empty line lays out one space in the base style.
    auto empty = h->buildHighlightedParagraph(2, QString(), QTextOption(), QStringLiteral("Monospace"), 200.0, 13);
    EXPECT_EQ(empty->text(), QStringLiteral(" "));
    EXPECT_EQ(empty->formats().front().format.foreground().color(), kHlBase.color);
    EXPECT_GT(empty->boundingRect().height(), 0);

    // A narrow width wraps the line.
    auto wrapped = h->buildHighlightedParagraph(3, QStringLiteral("keyword keyword keyword keyword"), QTextOption(),
                                                QStringLiteral("Monospace"), 40.0, 13);
    EXPECT_GT(wrapped->lineCount(), 1);
}

// The styles here set a weight but no colour, so the colour has to come from further down: the
// theme's "root", then black. The weight must survive the fallback.
TEST_F(HighlighterTest, PaintColoursFallBackToRootThenBlack)
{
    const HighlightStyle bold{std::nullopt, int(QFont::Bold), std::nullopt};
    struct Case {
        const char *name;
        HighlightTheme theme;
        std::optional<HighlightStyle> base;
        QColor expected;
    };
    const Case cases[] = {
        {"root colour", {{QStringLiteral("keyword"), bold}, {QStringLiteral("root"), kHlRoot}}, bold, *kHlRoot.color},
        {"black", {{QStringLiteral("keyword"), bold}}, bold, QColor(Qt::black)},
        {"no base style: root", {{QStringLiteral("keyword"), bold}, {QStringLiteral("root"), kHlRoot}}, std::nullopt,
         *kHlRoot.color},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto h = make(c.theme, c.base);
        auto layout = h->buildHighlightedParagraph(0, QStringLiteral("keyword x"), QTextOption(),
                                                   QStringLiteral("Monospace"), std::nullopt, 13);
        // Every range is checked, since the unclassed " " and "x" need the fallback as much as the
        // keyword does.
        for (const QTextLayout::FormatRange &range : layout->formats())
            EXPECT_EQ(range.format.foreground().color(), c.expected);
        EXPECT_EQ(layout->formats().front().format.fontWeight(), int(QFont::Bold));
    }
}

// The change must run from 0 to the new length, and the two lengths must differ by at least 32
// either way: 100 to 132 counts, 100 to 131 does not. A rebound document counts whatever the
// numbers are. The end comes before the start in the argument order.
TEST(ScrivetSyntaxHighlightEditHelperTest, FullReplacementNeedsTheWholeTextAndThirtyTwoCharacters)
{
    struct Case {
        qint64 changeEnd, changeStart;
        bool rebound;
        qint64 newLength, oldLength;
        bool expected;
    };
    const Case cases[] = {
        {132, 0, false, 132, 100, true},  {131, 0, false, 131, 100, false}, {100, 0, false, 100, 132, true},
        {132, 1, false, 132, 100, false}, {131, 0, false, 132, 100, false}, {5, 3, true, 10, 10, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScrivetSyntaxHighlightEditHelper::isFullDocumentReplace(c.changeEnd, c.changeStart, c.rebound,
                                                                          c.newLength, c.oldLength),
                  c.expected)
            << c.changeEnd << " " << c.changeStart << " " << c.newLength << " " << c.oldLength;
}

} // namespace
} // namespace orvane
