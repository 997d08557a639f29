/*
 * Feeds small texts to OrvaneSourceAnalyzer and checks the line, column, type and sometimes the
 * message of each issue. The file extension picks the check: JavaScript goes to a node process,
 * replaced here by a shell script on PATH, while JSON, YAML, CSS, HTML and Dart are checked in
 * process. The result of looking for node is kept between analyzers, so tests that change PATH
 * reset it before and after. The last group sends very large or hostile texts through the checks,
 * partly on a thread with a small stack, and looks at the issue cap and at number overflow.
 */
#include "app/ide/find/code_issue_collector.h"
#include "app/ide/find/orvane_source_analyzer.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace orvane {
namespace {

QList<CodeIssue> analyzerRun(const QString &path, const QString &text)
{
    // Each call makes a new analyzer; only the node lookup carries over from one call to the next.
    return test::runTask(OrvaneSourceAnalyzer().analyze(path, text));
}

// Lines and columns count from 1. Column 0 means that no column is known, as with issues that come
// from node.
struct ExpectedIssue {
    int line;
    int column;
    CodeIssueType type;
};

void expectIssues(const QList<CodeIssue> &issues, const QList<ExpectedIssue> &expected, const QString &label)
{
    // Issues are compared by position in the list, so their order counts too. A wrong size leaves
    // this helper before anything is indexed; the calling test itself goes on.
    ASSERT_EQ(issues.size(), expected.size()) << label.toStdString();
    for (qsizetype k = 0; k < issues.size(); ++k) {
        EXPECT_EQ(issues[k].line, expected[k].line) << label.toStdString() << " #" << k;
        EXPECT_EQ(issues[k].column, expected[k].column) << label.toStdString() << " #" << k;
        EXPECT_EQ(issues[k].type, expected[k].type) << label.toStdString() << " #" << k;
        // The analyzer gets the path but leaves the issue's file empty.
        EXPECT_TRUE(issues[k].file.isEmpty());
        EXPECT_FALSE(issues[k].message.isEmpty());
    }
}

// A stand-in for node on a PATH of its own: it logs its arguments and
// answers by what the checked text asks for.
class FakeNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid());
        // A lookup kept from an earlier test would point to another node, or to none, and the
        // script would not be run.
        OrvaneSourceAnalyzer::resetNodeLookupForTest();
        // Each run adds one line of arguments to the log, reads the whole text from standard input
        // and picks its answer by a word in it. cat and sleep have full paths because PATH will
        // hold this folder alone. SLOW prints its error before it creates the marker and sleeps;
        // QUIET creates the marker without printing anything.
        const QString script = QStringLiteral(
            "#!/bin/sh\n"
            "echo \"$@\" >> '%1'\n"
            "input=$(/bin/cat)\n"
            "case \"$input\" in\n"
            "  *BAD7*) printf '[stdin]:7\\n  }\\n  ^\\n\\nSyntaxError: Unexpected token }\\n    at x\\n' >&2; exit 1;;\n"
            "  *NOMESSAGE*) printf 'something odd\\n' >&2; exit 1;;\n"
            "  *NOTUTF8*) printf '[stdin]:2\\nSyntaxError: \\377\\376\\n' >&2; exit 1;;\n"
            "  *SLOW*) printf '[stdin]:3\\nSyntaxError: slow\\n' >&2; : > '%2'; /bin/sleep 10;;\n"
            "  *QUIET*) : > '%2'; /bin/sleep 10;;\n"
            "  *WARN*) printf 'warning only\\n' >&2; exit 0;;\n"
            "esac\n"
            "exit 0\n")
                                   .arg(argsLog(), marker());
        ASSERT_TRUE(test::writeTestFile(bin.filePath(QStringLiteral("node")), script.toUtf8()));
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(bin.filePath(QStringLiteral("node")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        path = std::make_unique<test::ScopedEnv>("PATH", bin.path().toUtf8());
    }
    // The kept lookup names a file in this test's folder, which is deleted with the fixture.
    void TearDown() override { OrvaneSourceAnalyzer::resetNodeLookupForTest(); }

    QString argsLog() const { return bin.filePath(QStringLiteral("args.log")); }
    // Created by the script just before it sleeps, so a test can wait until the process is really
    // running.
    QString marker() const { return bin.filePath(QStringLiteral("started")); }
    // One entry for each start of node, its arguments joined by spaces. No log file means that
    // node has not been started, which gives an empty list.
    QStringList runs() const
    {
        QFile file(argsLog());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Declared before path and so destroyed after it: PATH is put back before the folder it names
    // is removed.
    QTemporaryDir bin;
    std::unique_ptr<test::ScopedEnv> path;
};

TEST_F(FakeNodeTest, JavaScriptIsCheckedByNodeWithItsLineAndText)
{
    const QList<CodeIssue> issues = analyzerRun(QStringLiteral("web/app.js"), QStringLiteral("let a = 1;\n// BAD7\n"));
    expectIssues(issues, {{7, 0, CodeIssueType::error}}, QStringLiteral("line 7"));
    EXPECT_EQ(issues[0].message, QStringLiteral("Unexpected token }"));
    // The final "-" has node read the text from standard input, so the check does not depend on a
    // saved file.
    EXPECT_EQ(runs(), QStringList{QStringLiteral("--input-type=module --check -")});

    const QList<CodeIssue> odd = analyzerRun(QStringLiteral("web/odd.mjs"), QStringLiteral("NOMESSAGE"));
    expectIssues(odd, {{1, 0, CodeIssueType::error}}, QStringLiteral("no line mark"));
    EXPECT_EQ(odd[0].message, QStringLiteral("Invalid JavaScript syntax"));
    // A zero exit is clean whatever node printed.
    EXPECT_TRUE(analyzerRun(QStringLiteral("web/ok.js"), QStringLiteral("WARN")).isEmpty());
}

TEST_F(FakeNodeTest, WhichFilesReachNodeAndHow)
{
    // The extension is matched without regard to case, so MAIN.JS is checked. BAD7 makes the
    // script report an error whenever it runs, so a row with 0 issues and that text did not get
    // node's answer.
    const struct {
        const char *path;
        const char *text;
        int issues;
        const char *arguments; // nullptr: node is not started
    } cases[] = {
        {"SRC/MAIN.JS", "BAD7", 1, "--input-type=module --check -"},
        // CommonJS is checked as CommonJS: a module check would reject require().
        {"lib/server.cjs", "const x = require('x'); BAD7", 1, "--input-type=commonjs --check -"},
        {"ui/App.JSX", "BAD7", 0, nullptr},
        {"ui/app.jsx", "BAD7", 0, nullptr},
        {"src/main.ts", "BAD7", 0, nullptr},
        {"src/view.tsx", "BAD7", 0, nullptr},
        {"src/empty.js", "", 0, nullptr},
        {"notes.txt", "BAD7", 0, nullptr},
    };
    for (const auto &c : cases) {
        // The log grows from case to case, so each case compares the number of runs before and
        // after it instead of expecting a total.
        const QStringList before = runs();
        const QList<CodeIssue> issues = analyzerRun(QString::fromLatin1(c.path), QString::fromLatin1(c.text));
        EXPECT_EQ(issues.size(), c.issues) << c.path;
        const QStringList after = runs();
        if (c.arguments) {
            ASSERT_EQ(after.size(), before.size() + 1) << c.path;
            EXPECT_EQ(after.last(), QString::fromLatin1(c.arguments)) << c.path;
        } else {
            EXPECT_EQ(after.size(), before.size()) << c.path;
        }
    }
}

TEST_F(FakeNodeTest, OutputThatIsNotUtf8GivesNoIssues)
{
    // The script prints the bytes 0xFF 0xFE, which no valid UTF-8 holds. The exit code is 1 and a
    // line mark is there, but the output is dropped as a whole. The count below shows that node
    // did run.
    EXPECT_TRUE(analyzerRun(QStringLiteral("a.js"), QStringLiteral("NOTUTF8")).isEmpty());
    EXPECT_EQ(runs().size(), 1);
}

TEST_F(FakeNodeTest, ARunLongerThanFiveSecondsIsKilled)
{
    // The time limit runs on this clock while the process runs in real time, so the test need not
    // wait out the full limit.
    test::FakeClock clock;
    const struct {
        const char *text;
        int issues;
    } cases[] = {{"SLOW", 1}, {"QUIET", 0}};
    for (const auto &c : cases) {
        // The marker of the case before would end the wait below before this run has started.
        QFile::remove(marker());
        QElapsedTimer real;
        real.start();
        // The analyzer is a temporary that is gone after this statement, while its run goes on.
        // The task must therefore not need the analyzer object once it has started.
        auto out = test::observe(OrvaneSourceAnalyzer().analyze(QStringLiteral("slow.js"), QString::fromLatin1(c.text)));
        ASSERT_TRUE(test::pumpUntil([this] { return QFileInfo::exists(marker()); }, 5000)) << c.text;
        test::processEvents();
        // One millisecond short of the limit nothing may happen; the next millisecond ends the
        // run. This pins the limit exactly.
        clock.advance(OrvaneSourceAnalyzer::kNodeCheckTimeoutMs - 1);
        EXPECT_FALSE(out->done) << c.text;
        clock.advance(1);
        ASSERT_TRUE(test::pumpUntil([&] { return out->done; }, 4000)) << c.text;
        // The script sleeps for ten seconds, so a result within nine cannot have waited for the
        // sleep to end.
        EXPECT_LT(real.elapsed(), 9000) << c.text;
        ASSERT_FALSE(out->error);
        ASSERT_TRUE(out->value);
        EXPECT_EQ(out->value->size(), c.issues) << c.text;
        if (c.issues) {
            EXPECT_EQ(out->value->first().line, 3);
        }
    }
}

TEST(SourceAnalyzerNoNode, WithoutNodeJavaScriptGetsNoIssuesAndTheLookupIsMadeOnce)
{
    QTemporaryDir empty;
    test::ScopedEnv path("PATH", empty.path().toUtf8());
    // The lookup also searches the user's own bin folder.
    test::ScopedEnv home("HOME", empty.path().toUtf8());
    OrvaneSourceAnalyzer::resetNodeLookupForTest();
    test::LogCapture logs;
    // The text is not valid JavaScript, so the empty result comes from the absence of node and not
    // from a passed check.
    EXPECT_TRUE(analyzerRun(QStringLiteral("a.js"), QStringLiteral("let = ;")).isEmpty());
    EXPECT_TRUE(analyzerRun(QStringLiteral("b.mjs"), QStringLiteral("let = ;")).isEmpty());
    // A failed lookup is remembered as well: two files, one search and one log entry.
    EXPECT_EQ(OrvaneSourceAnalyzer::nodeLookupCountForTest(), 1);
    EXPECT_EQ(logs.count(QStringLiteral("nodejs")), 1);
    // Otherwise the next test would start with "not found" as the remembered answer.
    OrvaneSourceAnalyzer::resetNodeLookupForTest();
}

TEST(SourceAnalyzerInProcess, JsonAndYamlFailuresAtTheirPositions)
{
    const struct {
        const char *path;
        const char *text;
        QList<ExpectedIssue> expected;
    } cases[] = {
        {"package.json", "{", {{1, 2, CodeIssueType::error}}},
        {"package.json", "x", {{1, 1, CodeIssueType::error}}},
        {"data.JSON", "{\n  \"a\": 1,\n  \"b\": ]\n}", {{3, 8, CodeIssueType::error}}},
        // Offsets count UTF-16 units, not bytes.
        {"data.json", "[\"\u00e9\u00e9\", x]", {{1, 8, CodeIssueType::error}}},
        {"ok.json", "{\"a\": [1, 2]}", {}},
        {"pubspec.yaml", "name: app\ndeps:\n  a: 1\n b: 2\n", {{4, 2, CodeIssueType::error}}},
        {"list.yml", "- a\n- [b\n", {{3, 1, CodeIssueType::error}}},
        {"ok.yaml", "a:\n  b: [1, 2]\n", {}},
    };
    for (const auto &c : cases)
        expectIssues(analyzerRun(QString::fromLatin1(c.path), QString::fromUtf8(c.text)), c.expected,
                     QString::fromLatin1(c.path) + QLatin1Char(' ') + QString::fromUtf8(c.text));
}

// A U+FEFF that starts the text (the editor keeps one that follows a file's
// byte-order mark) is a character of the first line like any other: it
// moves an issue of that line one column on and no other issue.
TEST(SourceAnalyzerInProcess, AU00FEFFThatStartsJsonTakesAColumnOfTheFirstLine)
{
    const struct {
        const char *path;
        const char *text;
    } cases[] = {
        {"package.json", "{"},
        {"data.json", "[1, x]"},
        {"pubspec.yaml", "a: b: c\n"},
        {"list.yml", "[1, 2\n"},
        {"pubspec.yaml", "name: app\ndeps:\n  a: 1\n b: 2\n"},
        {"list.yml", "- \u00e9\n- [b\n"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QList<CodeIssue> plain = analyzerRun(QString::fromLatin1(c.path), text);
        const QList<CodeIssue> marked = analyzerRun(QString::fromLatin1(c.path), QChar(0xFEFF) + text);
        ASSERT_EQ(plain.size(), 1) << c.text;
        ASSERT_EQ(marked.size(), 1) << c.text;
        EXPECT_EQ(marked[0].line, plain[0].line) << c.text;
        EXPECT_EQ(marked[0].column, plain[0].column + (plain[0].line == 1 ? 1 : 0)) << c.text;
    }
}

TEST(SourceAnalyzerInProcess, OffsetsBecomeLinesAndColumns)
{
    const QString text = QStringLiteral("ab\ncd");
    EXPECT_EQ(OrvaneSourceAnalyzer::_lineForOffset(text, std::nullopt), 1);
    EXPECT_EQ(OrvaneSourceAnalyzer::_lineForOffset(text, 0), 1);
    EXPECT_EQ(OrvaneSourceAnalyzer::_lineForOffset(text, 4), 2);
    EXPECT_EQ(OrvaneSourceAnalyzer::_lineForOffset(text, 99), 2);
    EXPECT_EQ(OrvaneSourceAnalyzer::_columnForOffset(text, std::nullopt), 0);
    EXPECT_EQ(OrvaneSourceAnalyzer::_columnForOffset(text, -1), 0);
    EXPECT_EQ(OrvaneSourceAnalyzer::_columnForOffset(text, 0), 1);
    EXPECT_EQ(OrvaneSourceAnalyzer::_columnForOffset(text, 4), 2);
}

TEST(SourceAnalyzerInProcess, TailwindDirectivesAreBlankedSoLaterErrorsKeepTheirLines)
{
    const QString sheet = QStringLiteral("@tailwind base;\n@tailwind components;\n\n@layer components;\n"
                                         "@layer utilities {\n  .btn {\n    @apply px-4 py-2;\n  }\n  .card {\n"
                                         "    @apply rounded;\n  }\n}\n.broken { color: red;\n");
    const QString prepared = OrvaneSourceAnalyzer::preprocessCssForParser(sheet);
    // Same length and same number of line breaks: every character after a directive keeps its
    // offset, so positions found in the prepared text hold for the original sheet.
    EXPECT_EQ(prepared.size(), sheet.size());
    EXPECT_EQ(prepared.count(QLatin1Char('\n')), sheet.count(QLatin1Char('\n')));
    EXPECT_FALSE(prepared.contains(QLatin1Char('@')));
    expectIssues(analyzerRun(QStringLiteral("styles/app.css"), sheet), {{13, 9, CodeIssueType::error}},
                 QStringLiteral("after directives"));
    // The same sheet without its last rule has no issue, so the directives and the nested @layer
    // block cause none themselves.
    EXPECT_TRUE(analyzerRun(QStringLiteral("styles/app.css"), sheet.left(sheet.indexOf(QStringLiteral(".broken"))))
                    .isEmpty());
}

TEST(SourceAnalyzerInProcess, CssTokensAndBlocks)
{
    // An open string, bracket or comment is reported where it begins, not where the text ends: the
    // quote at column 14, the "(" of "f(1;" at column 9. The "}" after each of them still closes
    // its block, so there is one issue and not two. An open comment is only a warning.
    const struct {
        const char *text;
        QList<ExpectedIssue> expected;
    } cases[] = {
        {"a { color: red; }\n@media (min-width: 4px) { b { x: url(a.png); } }", {}},
        {"a { content: \"open\n}", {{1, 14, CodeIssueType::error}}},
        {"a { }\n}", {{2, 1, CodeIssueType::error}}},
        {"a { b: url(x y); }", {{1, 8, CodeIssueType::error}}},
        {"a { }\n/* never closed", {{2, 1, CodeIssueType::warning}}},
        {"a { b: f(1; }", {{1, 9, CodeIssueType::error}}},
    };
    for (const auto &c : cases)
        expectIssues(analyzerRun(QStringLiteral("s.css"), QString::fromLatin1(c.text)), c.expected,
                     QString::fromLatin1(c.text));
}

TEST(SourceAnalyzerInProcess, HtmlTokenizerErrorsAndStrayEndTags)
{
    // A missing end tag for p, br or img is no issue, but an end tag that closes nothing is. A
    // repeated attribute is reported at its second name, column 16 in the first faulty row. Script
    // content is not read as markup, so the "<" and "</p>" in it pass. A tag cut off by the end of
    // the text is reported at that end.
    const struct {
        const char *text;
        QList<ExpectedIssue> expected;
    } cases[] = {
        {"<!DOCTYPE html>\n<html><body><p>Hi<br><img src=a.png></body></html>", {}},
        {"<div class=\"a\" class=\"b\"></div>", {{1, 16, CodeIssueType::error}}},
        {"<p>ok</p>\n</span>", {{2, 1, CodeIssueType::error}}},
        {"<a href=>x</a>", {{1, 9, CodeIssueType::error}}},
        {"<div id=\"a\"class=\"b\"></div>", {{1, 12, CodeIssueType::error}}},
        {"<p>text\n<!-- open", {{2, 1, CodeIssueType::error}}},
        {"<script>if (a < b) { x('</p>'); }</script>", {}},
        {"<div\n", {{2, 1, CodeIssueType::error}}},
    };
    for (const auto &c : cases)
        expectIssues(analyzerRun(QStringLiteral("index.HTML"), QString::fromLatin1(c.text)), c.expected,
                     QString::fromLatin1(c.text));
}

TEST(SourceAnalyzerInProcess, DartStringsCommentsAndBracketsComeOutSorted)
{
    // In the last row the "}" at column 8 does not end the interpolation, because the "(" at 7 is
    // still open, so it matches nothing. The quote at 9 then opens another string, which takes in
    // the final ")". That leaves the bracket at 2, the string at 3, the interpolation at 4 and the
    // "(" at 7 open as well: six issues.
    const struct {
        const char *text;
        QList<ExpectedIssue> expected;
    } cases[] = {
        {"void main() {\n  final s = '${a + '}'}' r'\\' \"\"\"x\n\"\"\";\n  /* a /* b */ c */\n}\n", {}},
        // Reported as the string, then the bracket it left open; sorted by column.
        {"void main() {\n  print('hi);\n}\n", {{2, 8, CodeIssueType::error}, {2, 9, CodeIssueType::error}}},
        {"class A {\n  void f() {}\n", {{1, 9, CodeIssueType::error}}},
        {"void f() {}\n}\n", {{2, 1, CodeIssueType::error}}},
        {"/* open", {{1, 1, CodeIssueType::error}}},
        // A closer passes over openers of other kinds and reports them.
        {"([)]", {{1, 2, CodeIssueType::error}, {1, 4, CodeIssueType::error}}},
        // Inside an interpolation a closer reaches no opener outside it.
        {"('${)}')", {{1, 5, CodeIssueType::error}}},
        {"f('${a(}')",
         {{1, 2, CodeIssueType::error},
          {1, 3, CodeIssueType::error},
          {1, 4, CodeIssueType::error},
          {1, 7, CodeIssueType::error},
          {1, 8, CodeIssueType::error},
          {1, 9, CodeIssueType::error}}},
    };
    for (const auto &c : cases)
        expectIssues(analyzerRun(QStringLiteral("lib/main.dart"), QString::fromLatin1(c.text)), c.expected,
                     QString::fromLatin1(c.text));
}

constexpr qsizetype kBadInputUnits = 1 << 20;
// One byte of stack for each unit of input. A check that called itself once per nesting level
// would run out long before the end: the three-unit pattern "${ alone nests about 349,000 deep.
constexpr qsizetype kSmallStackBytes = 1 << 20;

// Runs a check on a thread with a small stack, as a background worker of a
// lean platform has: nesting that the file controls must not reach it.
QList<CodeIssue> checkOnSmallStack(const QString &path, const QString &text)
{
    QList<CodeIssue> issues;
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        // An exception must not leave the thread's function, as that would end the whole program.
        // It is carried over and thrown again on the calling thread.
        try {
            // Calls the check itself rather than analyze, so that it runs on this thread and its
            // stack.
            issues = orvaneSourceAnalyzePureOnIsolate({path, text});
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // Has to come before start; a running thread keeps the stack it was given.
    thread->setStackSize(kSmallStackBytes);
    thread->start();
    // The thread writes to local variables of this function, so it must have ended before they are
    // read or go away.
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
    // The expected columns are in file order, so the issues are put in order before they are
    // compared.
    std::stable_sort(issues.begin(), issues.end(), compareCodeIssuesByLine);
    return issues;
}

QString badInputRepeat(const QString &unit)
{
    // The unit must not be empty, since its size is the divisor. The division rounds down: a unit
    // of 3 is repeated 349,525 times, one character short of the full size.
    return unit.repeated(kBadInputUnits / unit.size());
}

QString badInputOpenThenClose(const QString &open, const QString &close)
{
    // As many closers as openers: for "(" and "]" that is 524,288 of each.
    const qsizetype n = kBadInputUnits / (open.size() + close.size());
    return open.repeated(n) + close.repeated(n);
}

// A megabyte of what a check meets at its worst: nesting as deep as the
// file, an issue on every unit, closers that match nothing. Each check
// returns, with no more issues than the cap, and the first in the file.
TEST(SourceCheckBadInput, AMegabyteOfAnythingReturnsItsFirstIssuesCapped)
{
    // The columns follow from the length of the unit. Repeating "${ leaves a string open at 1, its
    // interpolation at 2, the next string at 4, then 5 and 7. In the row of repeated attributes
    // the first name, at column 4, is no repeat, so the issues begin at 6. An empty list checks
    // only that the call returns and stays within the cap.
    const struct {
        const char *path;
        const char *shape;
        QString text;
        // Columns on line 1 of the first issues, sorted.
        QList<int> firstColumns;
    } cases[] = {
        {"deep.dart", "nested interpolation", badInputRepeat(QStringLiteral("\"${")), {1, 2, 4, 5, 7}},
        {"deep.dart", "nested interpolation, single quotes", badInputRepeat(QStringLiteral("'${")), {1, 2, 4, 5}},
        {"deep.dart", "nested multi-line strings", badInputRepeat(QStringLiteral("\"\"\"${")), {1, 4, 6, 9}},
        {"deep.dart", "interpolation in brackets", badInputRepeat(QStringLiteral("('${")), {1, 2, 3, 5, 6}},
        {"closers.dart", "closers only", badInputRepeat(QStringLiteral(")")), {1, 2, 3}},
        {"mixed.dart", "openers then closers of another kind", badInputOpenThenClose(QStringLiteral("("),
                                                                                       QStringLiteral("]")),
         {1, 2, 3}},
        {"nul.dart", "NULs", QString(kBadInputUnits, QChar(0)), {}},
        {"closers.css", "closers only", badInputRepeat(QStringLiteral("}")), {1, 2, 3}},
        {"mixed.css", "openers then closers of another kind", badInputOpenThenClose(QStringLiteral("["),
                                                                                     QStringLiteral(")")),
         {1, 2, 3}},
        {"nul.css", "NULs", QString(kBadInputUnits, QChar(0)), {}},
        {"directives.css", "directives without an end", badInputRepeat(QStringLiteral("@apply x(\n")), {9}},
        {"nul.html", "NULs", QString(kBadInputUnits, QChar(0)), {1, 2, 3}},
        {"closers.html", "end tags only", badInputRepeat(QStringLiteral("</b>")), {1, 5, 9}},
        {"mixed.html", "open elements then other end tags", badInputOpenThenClose(QStringLiteral("<a>"),
                                                                                  QStringLiteral("</b>")),
         {}},
        {"attributes.html", "one tag of repeated attributes",
         QStringLiteral("<p a") + badInputRepeat(QStringLiteral(" a")) + QStringLiteral(">"), {6, 8, 10}},
        {"attributes.html", "one tag of distinct attributes",
         [] {
             QString text = QStringLiteral("<p");
             // Each name is new, so no attribute may be reported as a repeat, however many came
             // before it.
             for (int k = 0; text.size() < kBadInputUnits; ++k)
                 text += QStringLiteral(" a%1").arg(k);
             return text + QLatin1Char('>');
         }(),
         {}},
        {"deep.json", "nested arrays", badInputRepeat(QStringLiteral("[")), {}},
        {"numbers.json", "huge numbers", QStringLiteral("[") + badInputRepeat(QStringLiteral("1e999,")), {2}},
        {"nul.json", "NULs", QString(kBadInputUnits, QChar(0)), {1}},
    };
    for (const auto &c : cases) {
        const std::string label = std::string(c.path) + ": " + c.shape;
        const QList<CodeIssue> issues = checkOnSmallStack(QString::fromLatin1(c.path), c.text);
        EXPECT_LE(issues.size(), CodeIssueCollector::kMaxIssuesPerFile) << label;
        // Guards the indexing below; more issues than the listed ones are fine.
        ASSERT_GE(issues.size(), c.firstColumns.size()) << label;
        for (qsizetype k = 0; k < c.firstColumns.size(); ++k) {
            EXPECT_EQ(issues[k].line, 1) << label << " #" << k;
            EXPECT_EQ(issues[k].column, c.firstColumns[k]) << label << " #" << k;
        }
    }
}

// The nearest issues are kept even where the check finds them last, as it
// does with a bracket left open at the top of the file.
TEST(SourceCheckBadInput, TheCapKeepsTheIssuesNearestTheStart)
{
    // Each text holds well over this many faults, so the result must be exactly this long. The
    // first message belongs to the fault that can only be known at the end of the text: the open
    // "{", or the comment that never closes.
    const qsizetype cap = CodeIssueCollector::kMaxIssuesPerFile;
    const struct {
        const char *path;
        QString text;
        QString firstMessage;
        // Where the k-th issue after the first one stands.
        int lineStep;
        int columnStep;
    } cases[] = {
        {"a.dart", QStringLiteral("{") + QStringLiteral(")").repeated(3 * cap), QStringLiteral("Expected to find '}'."),
         0, 1},
        {"a.css", QStringLiteral("{") + QStringLiteral("\n)").repeated(3 * cap),
         QStringLiteral("Expected '}' before the end of the file."), 1, 0},
        {"a.html", QStringLiteral("<!--").repeated(3 * cap), QStringLiteral("eof-in-comment"), 0, 4},
    };
    for (const auto &c : cases) {
        const QList<CodeIssue> issues =
            test::runTask(OrvaneSourceAnalyzer().analyze(QString::fromLatin1(c.path), c.text));
        ASSERT_EQ(issues.size(), cap) << c.path;
        EXPECT_EQ(issues.first().message, c.firstMessage) << c.path;
        for (qsizetype k = 0; k < issues.size(); ++k) {
            EXPECT_EQ(issues[k].line, 1 + k * c.lineStep) << c.path << " #" << k;
            EXPECT_EQ(issues[k].column, 1 + k * c.columnStep) << c.path << " #" << k;
        }
    }
}

// A number past the range of a double is a fault of the file, not of the
// check: one issue where the number starts, in UTF-16 columns.
TEST(SourceCheckBadInput, JsonNumbersBeyondADoubleAreOneIssueWhereTheyStart)
{
    // The largest double is about 1.8e308, so 2e308 is reported while 1.5e308 passes. 1e-999 is
    // too small rather than too large and is accepted. The minus sign belongs to the number, so
    // [-1e400] is reported at column 2, and a tab counts as one column. In [1e999, x] the overflow
    // is the only issue, although x is wrong too.
    const struct {
        const char *text;
        int line; // 0: no issue
        int column;
    } cases[] = {
        {"{\"a\": 1e999}", 1, 7},
        {"[-1e400]", 1, 2},
        {"[1,\n  2e308]", 2, 3},
        {"{\"\u00e9\u00e9\": [\n\t-1E+999 ]}", 2, 2},
        {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000",
         1, 1},
        {"[1e999, x]", 1, 2},
        {"[1e-999, 1.5e308, -0.0]", 0, 0},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QList<CodeIssue> issues;
        // The overflow must come back as an issue in the list and not as an exception out of the
        // task.
        ASSERT_NO_THROW(issues = test::runTask(OrvaneSourceAnalyzer().analyze(QStringLiteral("data.json"), text)))
            << c.text;
        if (c.line == 0) {
            EXPECT_TRUE(issues.isEmpty()) << c.text;
            continue;
        }
        // One issue exactly, checked before the list is indexed.
        ASSERT_EQ(issues.size(), 1) << c.text;
        EXPECT_EQ(issues[0].line, c.line) << c.text;
        EXPECT_EQ(issues[0].column, c.column) << c.text;
        EXPECT_EQ(issues[0].type, CodeIssueType::error) << c.text;
        EXPECT_TRUE(issues[0].message.contains(QLatin1String("number overflow"))) << c.text;
    }
}

} // namespace
} // namespace orvane
