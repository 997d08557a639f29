/*
 * Checks text search over the cached workspace files at three depths: the literal matcher on a
 * single text, the search task over the whole cache, and the controller that keeps query, results
 * and error. A test fills CloudWorkspaceFileCache, runs a search to its end or holds it back with
 * a thread pool, then compares path, line, column and line text. The cache and the app container
 * are shared by all tests here, so the fixture clears both before and after each one. The root
 * given to a search must not be blank, but the texts come from the cache.
 */
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/ide/find/controller_find_in_files.h"
#include "app/ide/find/find_in_files_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include "tests/fixtures/held_thread_pool.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace orvane {
namespace {

// Searches take a root and a query but no project, so every fill in these tests uses this one id.
const QString findProject = QStringLiteral("p1");

// Big enough that the scan goes to a worker, so a search is still running
// when the test looks.
void fillFindCacheWithBulk()
{
    // 28 characters times 1200 is 33,600 per file, about 134,000 over the four files. The line
    // holds none of the words searched for beside it ("marker", "alpha", "beta"), so it adds work
    // but no hits.
    const QString filler = QStringLiteral("let value = compute(index);\n").repeated(1200);
    for (int i = 0; i < 4; ++i)
        CloudWorkspaceFileCache::putFile(filler, QStringLiteral("bulk/f%1.js").arg(i), findProject);
}

// The plain way: split into lines, look at each. The helper must agree.
std::optional<FindInFilesMatchModel> findReferenceMatch(const QString &text, const QString &query,
                                                        const QString &path)
{
    QString unified = text;
    // The pair has to go first. With a lone "\r" replaced first, "\r\n" would turn into "\n\n" and
    // count as two line ends.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = unified.split(QLatin1Char('\n'));
    // A final terminator ends the last line and starts no new one: "a\n" splits into "a" and "",
    // and the "" is dropped.
    if (unified.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        // indexOf counts from 0 and the model from 1, for lines and columns alike: "hit" in "x hit
        // hit" is found at 2 and reported as column 3.
        const qsizetype at = lines[i].indexOf(query);
        if (at >= 0)
            return FindInFilesMatchModel{path, i + 1, int(at) + 1, lines[i]};
    }
    return std::nullopt;
}

// Gives each test an empty cache and a reset container, so paths, hit counts and search
// generations can be checked as exact values.
class FindInFilesTest : public ::testing::Test {
protected:
    FindInFilesTest()
    {
        CloudWorkspaceFileCache::clear();
        appContainer().resetForTest();
    }
    ~FindInFilesTest() override
    {
        // Queued events are run before the clearing below, so that work a test left behind does
        // not arrive in the next test's state.
        test::processEvents();
        CloudWorkspaceFileCache::clear();
        appContainer().resetForTest();
    }
    ControllerFindInFiles &controller() { return appContainer().read<ControllerFindInFiles>(); }
    static QList<FindInFilesMatchModel> searchNow(const QString &query)
    {
        // The folder need not exist. runTask waits for the task and returns its value; an error in
        // the task comes out as an exception, which the blank-root test catches.
        return test::runTask(FindInFilesHelper::search(QStringLiteral("/home/u/app"), query));
    }
};

TEST_F(FindInFilesTest, NormalizeQueryKeepsTheFirstNonBlankLineTrimmed)
{
    // Leading blank lines are skipped, the first line with text is trimmed, and the rest is
    // dropped, whichever terminator ends it. Spaces inside the line stay, because the query is
    // matched literally. Input with nothing but white space gives an empty query.
    const struct {
        const char *raw;
        const char *searched;
    } cases[] = {
        {"  word  ", "word"},
        {"first line\r\nsecond", "first line"},
        {"first\rsecond", "first"},
        {"\n\n  \n  word\nnext", "word"},
        {"\r\n\r\n word \r\n", "word"},
        {"two  inner   spaces", "two  inner   spaces"},
        {" \r\n \n\t", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindInFilesHelper::normalizeQuery(QString::fromUtf8(c.raw)), QString::fromUtf8(c.searched))
            << c.raw;
}

TEST_F(FindInFilesTest, FirstMatchGivesLineColumnAndLineText)
{
    const QString path = QStringLiteral("src/a.js");
    const struct {
        const char *text;
        const char *query;
        int line; // 0: no hit
        int column;
        const char *lineText;
    } cases[] = {
        // Case matters.
        {"const Value = 1;\n", "value", 0, 0, ""},
        {"const value = 1;\n", "Value", 0, 0, ""},
        // Hits on lines 3 and 7: one, on line 3, at its first occurrence.
        {"a\nb\nx hit hit\nd\ne\nf\nhit\n", "hit", 3, 3, "x hit hit"},
        // "\r" alone ends lines too.
        {"a\rb\rc hit\rd", "hit", 3, 3, "c hit"},
        {"a\r\nb\r\n\r\nhit\r\n", "hit", 4, 1, "hit"},
        // Mixed terminators, each counted once.
        {"a\r\n\rb\n\r\nhit", "hit", 5, 1, "hit"},
        // Columns are UTF-16 code units: the emoji takes two.
        {"x\n\xF0\x9F\x98\x80 hit end\n", "hit", 2, 4, "\xF0\x9F\x98\x80 hit end"},
        {"hit", "hit", 1, 1, "hit"},
        {"", "hit", 0, 0, ""},
    };
    for (const auto &c : cases) {
        const auto match =
            FindInFilesHelper::_firstLiteralMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.query), path);
        if (c.line == 0) {
            EXPECT_FALSE(match.has_value()) << c.text;
            continue;
        }
        // ASSERT rather than EXPECT, because the next line dereferences the match.
        ASSERT_TRUE(match.has_value()) << c.text;
        EXPECT_EQ(*match, (FindInFilesMatchModel{path, c.line, c.column, QString::fromUtf8(c.lineText)})) << c.text;
    }
}

TEST_F(FindInFilesTest, FirstMatchAgreesWithSplittingIntoLines)
{
    // Random texts with every kind of terminator: counting breaks up to the
    // hit must give what splitting the whole file gives.
    std::mt19937 random(58);
    // Pieces also combine: "\r" followed by "\n" makes one "\r\n" terminator across two picks, and
    // "b" followed by " a" makes the query "b a". The seed above is fixed, so a failing round
    // comes back on the next run.
    const QString pieces[] = {QStringLiteral("ab"), QStringLiteral("b"),   QStringLiteral("\n"),
                              QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral(" a"),
                              QStringLiteral("é")};
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // Between 0 and 29 pieces, so empty texts are tried as well.
        const int count = int(random() % 30);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % std::size(pieces)];
        for (const QString &query : {QStringLiteral("ab"), QStringLiteral("b a"), QStringLiteral("é")}) {
            const auto got = FindInFilesHelper::_firstLiteralMatch(text, query, QStringLiteral("f"));
            const auto want = findReferenceMatch(text, query, QStringLiteral("f"));
            ASSERT_EQ(got, want) << text.toStdString() << " / " << query.toStdString();
        }
    }
}

TEST_F(FindInFilesTest, SearchCoversOnlyTextsTheCacheHolds)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // On disk, but never loaded into the cache.
    QFile onDisk(root.filePath(QStringLiteral("disk.txt")));
    ASSERT_TRUE(onDisk.open(QIODevice::WriteOnly));
    onDisk.write("needle on disk\n");
    onDisk.close();

    // A listing only names paths. "listed.txt" and "disk.txt" get no text in the cache and so give
    // no hit, while "c.txt" below is cached without being listed.
    CloudWorkspaceFileCache::publishListing({QStringLiteral("listed.txt"), QStringLiteral("disk.txt"),
                                             QStringLiteral("z.txt"), QStringLiteral("a/b.txt")},
                                            findProject);
    // The bytes spell the query, but an entry stored as binary is not searched.
    CloudWorkspaceFileCache::putBinary(QByteArray("needle in bytes"), QStringLiteral("image.png"), findProject);
    // Stored before "a/b.txt" and expected after it: hits come in path order, not in the order of
    // filling.
    CloudWorkspaceFileCache::putFile(QStringLiteral("one\nthe needle\n"), QStringLiteral("z.txt"), findProject);
    CloudWorkspaceFileCache::putFile(QStringLiteral("needle"), QStringLiteral("a/b.txt"), findProject);
    CloudWorkspaceFileCache::putFile(QStringLiteral("no match here"), QStringLiteral("c.txt"), findProject);

    // The query is normalized on the way in, so the padding and the line break do not keep
    // "needle" from matching.
    const auto hits = test::runTask(FindInFilesHelper::search(root.path(), QStringLiteral("  needle \n")));
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0], (FindInFilesMatchModel{QStringLiteral("a/b.txt"), 1, 1, QStringLiteral("needle")}));
    EXPECT_EQ(hits[1], (FindInFilesMatchModel{QStringLiteral("z.txt"), 2, 5, QStringLiteral("the needle")}));
    // The cache scan, called directly with the trimmed query, has to give the same list as the
    // task.
    EXPECT_EQ(FindInFilesHelper::_searchWorkspaceCache(QStringLiteral("needle")), hits);
}

TEST_F(FindInFilesTest, EachLineHoldingTheQueryIsOneHit)
{
    const QString path = QStringLiteral("notes.txt");
    const struct {
        const char *text;
        QList<FindInFilesMatchModel> hits;
    } cases[] = {
        // Three lines of one file: three hits, not one.
        {"Orvane one\nnothing\nthe Orvane two\r\nOrvane three",
         {{path, 1, 1, QStringLiteral("Orvane one")},
          {path, 3, 5, QStringLiteral("the Orvane two")},
          {path, 4, 1, QStringLiteral("Orvane three")}}},
        // Twice on one line is one row, at the first occurrence.
        {"x OrvaneOrvane Orvane\n", {{path, 1, 3, QStringLiteral("x OrvaneOrvane Orvane")}}},
        // "\r" alone ends lines while counting between hits too.
        {"Orvane\r\rOrvane\r", {{path, 1, 1, QStringLiteral("Orvane")}, {path, 3, 1, QStringLiteral("Orvane")}}},
        {"orvane\n", {}},
    };
    for (const auto &c : cases) {
        // Each case searches its own text alone.
        CloudWorkspaceFileCache::clear();
        CloudWorkspaceFileCache::putFile(QString::fromUtf8(c.text), path, findProject);
        EXPECT_EQ(searchNow(QStringLiteral("Orvane")), c.hits) << c.text;
    }
}

TEST_F(FindInFilesTest, TheCapCountsHitsWithinAFileToo)
{
    CloudWorkspaceFileCache::putFile(QStringLiteral("token\n").repeated(600), QStringLiteral("a.txt"), findProject);
    CloudWorkspaceFileCache::putFile(QStringLiteral("token\n"), QStringLiteral("b.txt"), findProject);
    const auto hits = searchNow(QStringLiteral("token"));
    ASSERT_EQ(hits.size(), FindInFilesHelper::maxResults);
    EXPECT_EQ(hits.last(), (FindInFilesMatchModel{QStringLiteral("a.txt"), 500, 1, QStringLiteral("token")}));
}

TEST_F(FindInFilesTest, SixHundredMatchingFilesGiveTheFirstFiveHundredByPath)
{
    // Put in reverse so the result's order comes from the search, not the fill.
    for (int i = 599; i >= 0; --i) {
        // Padding to three digits makes text order equal number order: 7 becomes "src/f007.js",
        // whereas unpadded "f10" would sort before "f2". The token stands on the second line of
        // each file.
        CloudWorkspaceFileCache::putFile(QStringLiteral("x\ntoken %1\n").arg(i),
                                         QStringLiteral("src/f%1.js").arg(i, 3, 10, QLatin1Char('0')), findProject);
    }
    const auto hits = searchNow(QStringLiteral("token"));
    ASSERT_EQ(hits.size(), FindInFilesHelper::maxResults);
    // Row i must be file i, so the result runs from f000 to f499 and the last hundred files are
    // cut.
    for (int i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].path, QStringLiteral("src/f%1.js").arg(i, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(hits[i].line, 2);
    }
}

TEST_F(FindInFilesTest, BlankRootFailsAndBlankQueryFindsNothing)
{
    CloudWorkspaceFileCache::putFile(QStringLiteral("word"), QStringLiteral("a.txt"), findProject);
    try {
        searchNow(QStringLiteral("word"));
    } catch (...) {
        FAIL() << "a named root must search";
    }
    // A blank query is no error: the task succeeds with an empty list. A blank root, below, makes
    // it fail.
    EXPECT_TRUE(searchNow(QStringLiteral(" \r\n ")).isEmpty());
    try {
        test::runTask(FindInFilesHelper::search(QStringLiteral("  \t"), QStringLiteral("word")));
        FAIL() << "a blank root must fail";
    } catch (const OrvaneError &error) {
        EXPECT_EQ(error.text(), QStringLiteral("Bad state: No project folder linked"));
    }
}

TEST_F(FindInFilesTest, CacheChangeDuringAScanLeavesTheSnapshotsResult)
{
    fillFindCacheWithBulk();
    CloudWorkspaceFileCache::putFile(QStringLiteral("marker one"), QStringLiteral("a.txt"), findProject);
    CloudWorkspaceFileCache::putFile(QStringLiteral("nothing"), QStringLiteral("b.txt"), findProject);

    // The pool has to be held before the search starts; otherwise the scan could finish before the
    // cache is changed.
    test::HeldThreadPool pool;
    auto running = test::observe(FindInFilesHelper::search(QStringLiteral("/p"), QStringLiteral("marker")));
    ASSERT_FALSE(running->done) << "the scan should run on a worker";
    // These three changes would each alter the result if the scan read the live cache: the only
    // match goes away, b.txt begins to match, and c.txt arrives with a match.
    CloudWorkspaceFileCache::removePath(QStringLiteral("a.txt"));
    CloudWorkspaceFileCache::putFile(QStringLiteral("marker two"), QStringLiteral("b.txt"), findProject);
    CloudWorkspaceFileCache::putFile(QStringLiteral("marker three"), QStringLiteral("c.txt"), findProject);
    pool.release();

    ASSERT_TRUE(test::pumpUntil([&] { return running->done; }));
    // The error is ruled out first, since the value is dereferenced next.
    ASSERT_FALSE(running->error);
    EXPECT_EQ(*running->value,
              (QList<FindInFilesMatchModel>{{QStringLiteral("a.txt"), 1, 1, QStringLiteral("marker one")}}));
}

TEST_F(FindInFilesTest, ControllerAppliesOnlyTheNewestSearch)
{
    fillFindCacheWithBulk();
    CloudWorkspaceFileCache::putFile(QStringLiteral("alpha"), QStringLiteral("a.txt"), findProject);
    CloudWorkspaceFileCache::putFile(QStringLiteral("beta"), QStringLiteral("b.txt"), findProject);
    ControllerFindInFiles &find = controller();

    test::HeldThreadPool pool;
    // Both searches start while the pool is held, so neither can finish before the other has
    // begun.
    auto first = test::observe(find.search(QStringLiteral("/p"), QStringLiteral("alpha")));
    auto second = test::observe(find.search(QStringLiteral("/p"), QStringLiteral(" beta ")));
    // Generation and query change as soon as a search starts, before any result, and the query is
    // kept in its trimmed form.
    EXPECT_EQ(find.searchGeneration(), 2);
    EXPECT_EQ(find.query(), QStringLiteral("beta"));
    ASSERT_FALSE(first->done);
    pool.release();

    // Until the second is applied the controller is searching, whatever
    // the first does meanwhile.
    ASSERT_TRUE(test::pumpUntil([&] {
        // Checked on each pass of the pump, not just at the end, so a brief showing of the first
        // search's "alpha" result would fail here.
        EXPECT_TRUE(find.isSearching() || second->done);
        EXPECT_TRUE(find.results().isEmpty() || second->done);
        return first->done && second->done;
    }));
    EXPECT_FALSE(find.isSearching());
    EXPECT_EQ(find.results(), (QList<FindInFilesMatchModel>{{QStringLiteral("b.txt"), 1, 1, QStringLiteral("beta")}}));
    EXPECT_EQ(find.resultCount(), 1);
    EXPECT_FALSE(find.errorText().has_value());
}

TEST_F(FindInFilesTest, ControllerBlankQueryAndBlankRoot)
{
    CloudWorkspaceFileCache::putFile(QStringLiteral("word"), QStringLiteral("a.txt"), findProject);
    ControllerFindInFiles &find = controller();
    test::runTask(find.search(QStringLiteral("/p"), QStringLiteral("word")));
    // There must be a result first, or the clearing checked below would prove nothing.
    ASSERT_EQ(find.resultCount(), 1);

    QSignalSpy changes(&find, &ChangeNotifier::changed);
    test::runTask(find.search(QStringLiteral("/p"), QStringLiteral(" \r\n  ")));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(find.results().isEmpty());
    EXPECT_FALSE(find.errorText().has_value());
    // A blank query clears the results with a single notification and does not count as a new
    // search, so the generation stays at 1.
    EXPECT_EQ(find.searchGeneration(), 1);
    EXPECT_FALSE(find.isSearching());

    // The controller keeps the failure as error text instead of passing it on, so runTask does not
    // throw here. Unlike a blank query, a blank root does raise the generation, to 2.
    test::runTask(find.search(QStringLiteral("   "), QStringLiteral("word")));
    EXPECT_TRUE(find.results().isEmpty());
    EXPECT_EQ(find.errorText(), std::optional<QString>(QStringLiteral("Bad state: No project folder linked")));
    EXPECT_FALSE(find.isSearching());
    EXPECT_EQ(find.searchGeneration(), 2);

    // A search that succeeds again clears the failure.
    test::runTask(find.search(QStringLiteral("/p"), QStringLiteral("word")));
    EXPECT_FALSE(find.errorText().has_value());
    EXPECT_EQ(find.resultCount(), 1);
}

TEST_F(FindInFilesTest, ControllerVisibilityAndQueryNotifications)
{
    ControllerFindInFiles &find = controller();
    QSignalSpy changes(&find, &ChangeNotifier::changed);
    // hide on a hidden panel is silent, and so is setQuery with the same text. reveal notifies on
    // every call, even when already visible, so the counts run 0, 2, 3, 4.
    find.hide();
    EXPECT_EQ(changes.count(), 0);
    find.reveal();
    find.reveal();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(find.isVisible());
    find.setQuery(QStringLiteral("abc"));
    find.setQuery(QStringLiteral("abc"));
    EXPECT_EQ(changes.count(), 3);
    find.hide();
    EXPECT_FALSE(find.isVisible());
    EXPECT_EQ(find.query(), QStringLiteral("abc"));
    EXPECT_EQ(changes.count(), 4);
}

} // namespace
} // namespace orvane
