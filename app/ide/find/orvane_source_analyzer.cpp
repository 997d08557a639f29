/*
 * Finds syntax errors in one file's text and returns them as issues with a line and column.
 * analyze() picks the checker by the path's ending: JavaScript goes to a node process that reads
 * the text from standard input, the other checked kinds go through BackgroundIsolateHelper to
 * orvaneSourceAnalyzePureOnIsolate. Byte positions from the JSON and YAML parsers become UTF-16
 * offsets before a line and column are computed, and the text prepared for the CSS checker keeps
 * its length, so results fit the content as passed in. The result of the node lookup is remembered
 * between calls.
 */
#include "app/ide/find/orvane_source_analyzer.h"


#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/ide/find/css_syntax_checker.h"
#include "app/ide/find/dart_syntax_scanner.h"
#include "app/ide/find/html_syntax_checker.h"
#include "app/platform/background_isolate_helper.h"
#include "app/platform/orvane_process.h"
#include "app/platform/project_new_file_types_helper.h"
#include "app/platform/safe_process_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <csignal>

namespace orvane {
namespace {

struct AnalyzerNodeMemo {
    // Tells "not searched yet" from "searched and not found"; node is empty in both cases.
    bool looked = false;
    std::optional<QString> node;
    int lookups = 0;
};

// One memo for the whole process, without a lock. The checks that run on a worker do not touch it.
AnalyzerNodeMemo &analyzerNodeMemo()
{
    static AnalyzerNodeMemo memo;
    return memo;
}

// Stateless makes a sequence cut off at the end of the bytes an error instead of input held back
// for a next chunk.
std::optional<QString> analyzerStrictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Characters of a match turned into spaces; line breaks stay, so every
// later position keeps its line and column.
void analyzerBlankMatches(QString &text, const QRegularExpression &pattern, const QString &keepAtEnd = QString())
{
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    // All spans are collected before the text is edited. Each edit replaces characters one for
    // one, so the spans still to come stay valid.
    QList<std::pair<qsizetype, qsizetype>> spans;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        spans.append({match.capturedStart(), match.capturedLength()});
    }
    for (const auto &[start, length] : spans) {
        for (qsizetype i = start; i < start + length; ++i) {
            if (text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                text[i] = QLatin1Char(' ');
        }
        // Puts the kept ending back over the last blanks: "@layer base {" with "{" kept becomes
        // twelve spaces and the brace, still 13 characters.
        if (!keepAtEnd.isEmpty() && length >= keepAtEnd.size())
            text.replace(start + length - keepAtEnd.size(), keepAtEnd.size(), keepAtEnd);
    }
}

// Not QString::fromUtf8, which drops a U+FEFF that starts the bytes: every
// later column of the first line would be one short.
int analyzerUtf16Length(const QByteArray &utf8, std::size_t bytes)
{
    // A parser may report a position past the end; the clamp keeps the view below inside the
    // buffer.
    bytes = std::min(bytes, std::size_t(utf8.size()));
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString before = decoder.decode(QByteArrayView(utf8.constData(), static_cast<qsizetype>(bytes)));
    // The size counts UTF-16 units: two bytes of "é" give 1, four bytes of an emoji give 2.
    return static_cast<int>(before.size());
}

// Takes every value without keeping it (the check needs only where the text
// stops being JSON), so a large or deeply nested file builds no tree.
struct AnalyzerJsonProbe {
    bool failed = false;
    // Bytes before the place the text went wrong, when the parser knows it.
    std::optional<std::size_t> failedAtByte;
    QString message;

    // Returning true tells the parser to go on. A false from one of these handlers would end the
    // parse without a call to parse_error, and the text would pass as valid.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(nlohmann::json::number_integer_t) { return true; }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
    bool number_float(nlohmann::json::number_float_t, const std::string &) { return true; }
    bool string(std::string &) { return true; }
    bool binary(nlohmann::json::binary_t &) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string &) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }

    bool parse_error(std::size_t position, const std::string &token, const nlohmann::json::exception &error)
    {
        failed = true;
        message = QString::fromStdString(error.what());
        // The kind of error decides how position is read. In "[1e999]" the number ends at 6 and
        // its token has 5 characters, so the failure is at byte 1. In "[1,]" the parser stops on
        // the bracket with position 4, which becomes byte 3.
        if (dynamic_cast<const nlohmann::json::out_of_range *>(&error)) {
            // A number beyond the range of a double: the parser stands just
            // after it, and the user looks for where it starts.
            failedAtByte = position >= token.size() ? position - token.size() : 0;
        } else if (position > 0) {
            // A syntax error counts bytes from 1 at the character it stopped on.
            failedAtByte = position - 1;
        }
        // Ends the parse, so a text yields its first error only.
        return false;
    }
};

} // namespace

QList<CodeIssue> orvaneSourceAnalyzePureOnIsolate(const OrvaneSourceAnalyzeIsolateArgs &args)
{
    // Endings are compared in lower case, so "A.JSON" is checked like "a.json". A path with none
    // of the endings below gives no issues.
    const QString lower = args.path.toLower();
    if (lower.endsWith(QLatin1String(".dart")))
        return OrvaneSourceAnalyzer::analyzeDart(args.content);
    if (lower.endsWith(QLatin1String(".css")))
        return OrvaneSourceAnalyzer::analyzeCss(args.content);
    if (lower.endsWith(QLatin1String(".html")) || lower.endsWith(QLatin1String(".htm")))
        return OrvaneSourceAnalyzer::analyzeHtml(args.content);
    if (lower.endsWith(QLatin1String(".json")))
        return OrvaneSourceAnalyzer::analyzeJson(args.content);
    if (lower.endsWith(QLatin1String(".yaml")) || lower.endsWith(QLatin1String(".yml")))
        return OrvaneSourceAnalyzer::analyzeYaml(args.content);
    return {};
}

QCoro::Task<QList<CodeIssue>> OrvaneSourceAnalyzer::analyze(QString path, QString content) const
{
    QList<CodeIssue> issues;
    // An empty file is never reported, although empty text is a syntax error to the JSON parser.
    if (content.isEmpty())
        co_return issues;
    const QString lower = path.toLower();
    // Tested before the JavaScript branch, so a .jsx path cannot reach node whatever the helper
    // says about it.
    if (lower.endsWith(QLatin1String(".jsx")))
        co_return issues;
    if (ProjectNewFileTypesHelper::isJavaScriptSyntaxPath(lower)) {
        QCoro::Task<QList<CodeIssue>> javaScript = _analyzeJavaScript(path, content);
        issues = co_await std::move(javaScript);
    } else if (lower.endsWith(QLatin1String(".ts")) || lower.endsWith(QLatin1String(".tsx")) ||
               lower.endsWith(QLatin1String(".mts")) || lower.endsWith(QLatin1String(".cts"))) {
        co_return issues;
    } else {
        BackgroundRunOptions options;
        options.payloadBytes = content.size();
        OrvaneSourceAnalyzeIsolateArgs args{path, content};
        QCoro::Task<QList<CodeIssue>> pure =
            BackgroundIsolateHelper::instance().run(&orvaneSourceAnalyzePureOnIsolate, args, options);
        issues = co_await std::move(pure);
    }
    // Issues that compare equal keep the order in which the checker found them.
    std::stable_sort(issues.begin(), issues.end(), compareCodeIssuesByLine);
    co_return issues;
}

void OrvaneSourceAnalyzer::resetNodeLookupForTest()
{
    // Clears the lookup count along with the result, so counting restarts at 0.
    analyzerNodeMemo() = AnalyzerNodeMemo();
}

int OrvaneSourceAnalyzer::nodeLookupCountForTest()
{
    return analyzerNodeMemo().lookups;
}

QCoro::Task<std::optional<QString>> OrvaneSourceAnalyzer::_nodeExecutable()
{
    AnalyzerNodeMemo &memo = analyzerNodeMemo();
    if (!memo.looked) {
        // A miss is remembered as well: the message below is logged once, and a node installed
        // later is not noticed while the memo stands.
        memo.looked = true;
        ++memo.lookups;
        QCoro::Task<std::optional<QString>> lookup = OrvaneShellEnvironmentHelper::lookupOnPath(QStringLiteral("node"));
        memo.node = co_await std::move(lookup);
        if (!memo.node)
            log(QStringLiteral("OrvaneSourceAnalyzer: node was not found on PATH; JavaScript files are not checked "
                               "(install Debian's nodejs package)"));
    }
    const std::optional<QString> node = memo.node;
    co_return node;
}

// Feeds the text to node and turns its error output into at most one issue. If node is missing,
// cannot be started or leaves no usable error output, the list stays empty.
QCoro::Task<QList<CodeIssue>> OrvaneSourceAnalyzer::_analyzeJavaScript(QString path, QString content)
{
    QList<CodeIssue> issues;
    QCoro::Task<std::optional<QString>> finding = _nodeExecutable();
    const std::optional<QString> node = co_await std::move(finding);
    if (!node)
        co_return issues;
    // A CommonJS file checked as a module would report its require() and
    // top-level return as errors.
    const bool commonJs = path.toLower().endsWith(QLatin1String(".cjs"));
    // The final "-" makes node read the program from standard input, so the content given is
    // checked, not what is on disk. With no file name to go by, node has to be told the module
    // kind.
    const QStringList arguments{commonJs ? QStringLiteral("--input-type=commonjs")
                                         : QStringLiteral("--input-type=module"),
                                QStringLiteral("--check"), QStringLiteral("-")};
    // Stays empty unless the run ends with a non-zero code and readable error output; empty means
    // there is nothing to report.
    std::optional<QString> standardError;
    try {
        QCoro::Task<std::shared_ptr<OrvaneProcess>> starting = SafeProcessHelper::start(*node, arguments);
        const std::shared_ptr<OrvaneProcess> process = co_await std::move(starting);
        // The handlers share ownership of the buffers, so a late chunk still has somewhere to go
        // even if this coroutine's frame is gone.
        auto out = std::make_shared<QByteArray>();
        auto err = std::make_shared<QByteArray>();
        Subscription outSub = process->listenStdout([out](const QByteArray &chunk) { out->append(chunk); });
        Subscription errSub = process->listenStderr([err](const QByteArray &chunk) { err->append(chunk); });
        auto timedOut = std::make_shared<bool>(false);
        // The timer holds only a weak pointer, so a pending limit does not keep the process object
        // alive.
        const std::weak_ptr<OrvaneProcess> weak = process;
        TimerHandle limit = Clock::instance().singleShot(kNodeCheckTimeoutMs, [weak, timedOut] {
            *timedOut = true;
            if (const std::shared_ptr<OrvaneProcess> running = weak.lock())
                running->kill(SIGKILL);
        });
        process->writeBytes(content.toUtf8());
        // node checks the program once its input ends. Without this close it would wait for more
        // until the time limit killed it.
        QCoro::Task<void> closing = process->closeStdin();
        co_await std::move(closing);
        QCoro::Task<int> exiting = process->exitCode();
        int exitCode = co_await std::move(exiting);
        limit.cancel();
        // A run that hit the limit counts as failed whatever exit code was reported.
        if (*timedOut)
            exitCode = -1;
        // The exit can be seen before the last output has arrived, so the buffers are read only
        // after both streams are drained.
        QCoro::Task<void> draining = process->outputDone();
        co_await std::move(draining);
        const std::optional<QString> outText = analyzerStrictUtf8(*out);
        const std::optional<QString> errText = analyzerStrictUtf8(*err);
        if (outText && errText && exitCode != 0 && !errText->isEmpty())
            standardError = errText;
    } catch (...) {
        // An exception while starting or talking to the process means no result; it does not reach
        // the caller of analyze().
        standardError.reset();
    }
    if (!standardError)
        co_return issues;
    static const QRegularExpression lineMark(QStringLiteral("\\[stdin\\]:(\\d+)"));
    static const QRegularExpression syntaxError(QStringLiteral("SyntaxError:\\s*(.+)"));
    CodeIssue issue;
    const QRegularExpressionMatch lineMatch = lineMark.match(*standardError);
    issue.line = lineMatch.hasMatch() ? lineMatch.captured(1).toInt() : 1;
    const QRegularExpressionMatch messageMatch = syntaxError.match(*standardError);
    issue.message = messageMatch.hasMatch() ? messageMatch.captured(1).trimmed()
                                            : QStringLiteral("Invalid JavaScript syntax");
    // Only the line is taken from node's output, so the column stays at its start value.
    issue.column = 0;
    issue.type = CodeIssueType::error;
    issues.append(issue);
    co_return issues;
}

QList<CodeIssue> OrvaneSourceAnalyzer::analyzeDart(const QString &content)
{
    return DartSyntaxScanner::check(content);
}

// Blanks the @tailwind, @apply and @layer directives in a copy of the text. Patterns may match
// across lines, which does no harm because line breaks survive the blanking.
QString OrvaneSourceAnalyzer::preprocessCssForParser(const QString &content)
{
    static const QRegularExpression tailwind(QStringLiteral("^\\s*@tailwind\\s+[^;]+;\\s*$"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression apply(QStringLiteral("^\\s*@apply\\s+[^;]+;\\s*$"),
                                          QRegularExpression::MultilineOption);
    // "{" is excluded so that a layer block is not taken for a statement; otherwise the match
    // could run on to the first semicolon inside the block and blank its opening braces.
    static const QRegularExpression layerStatement(QStringLiteral("^\\s*@layer\\s+[^;{]+;\\s*$"),
                                                   QRegularExpression::MultilineOption);
    // Not tied to the start of a line, so a layer block opened inside another block on the same
    // line is found too.
    static const QRegularExpression layerBlock(QStringLiteral("@layer\\s+[\\w-]+\\s*\\{"),
                                               QRegularExpression::MultilineOption);
    QString text = content;
    analyzerBlankMatches(text, tailwind);
    analyzerBlankMatches(text, apply);
    analyzerBlankMatches(text, layerStatement);
    // The block's rules are checked as a plain block: its brace stays where it was.
    analyzerBlankMatches(text, layerBlock, QStringLiteral("{"));
    return text;
}

QList<CodeIssue> OrvaneSourceAnalyzer::analyzeCss(const QString &content)
{
    // The prepared text has the same length and line breaks as the content, so the positions need
    // no mapping back.
    return CssSyntaxChecker::check(preprocessCssForParser(content));
}

QList<CodeIssue> OrvaneSourceAnalyzer::analyzeHtml(const QString &content)
{
    return HtmlSyntaxChecker::check(content);
}

int OrvaneSourceAnalyzer::_lineForOffset(const QString &text, std::optional<qint64> offset)
{
    // A missing offset and offset 0 both mean the first line; lines count from 1.
    if (!offset || *offset < 1)
        return 1;
    return CodeIssue::atOffset(text, *offset, QString(), CodeIssueType::error).line;
}

int OrvaneSourceAnalyzer::_columnForOffset(const QString &text, std::optional<qint64> offset)
{
    // Columns fall back to 0 here, while 0 itself is a real offset and goes through atOffset.
    if (!offset || *offset < 0)
        return 0;
    return CodeIssue::atOffset(text, *offset, QString(), CodeIssueType::error).column;
}

QList<CodeIssue> OrvaneSourceAnalyzer::analyzeJson(const QString &content)
{
    const QByteArray utf8 = content.toUtf8();
    AnalyzerJsonProbe probe;
    // The return value is not needed, as the probe records both the failure and its place.
    nlohmann::json::sax_parse(utf8.constBegin(), utf8.constEnd(), &probe);
    if (!probe.failed)
        return {};
    // Without a position the message is still shown, at the top of the file.
    if (!probe.failedAtByte)
        return {CodeIssue{QString(), 1, 0, probe.message, CodeIssueType::error}};
    // Positions here are UTF-16 offsets from 0.
    const qint64 offset = analyzerUtf16Length(utf8, *probe.failedAtByte);
    return {CodeIssue::atOffset(content, offset, probe.message, CodeIssueType::error)};
}

QList<CodeIssue> OrvaneSourceAnalyzer::analyzeYaml(const QString &content)
{
    const QByteArray utf8 = content.toUtf8();
    try {
        const YAML::Node loaded = YAML::Load(utf8.toStdString());
        Q_UNUSED(loaded);
    } catch (const YAML::ParserException &error) {
        const YAML::Mark &mark = error.mark;
        // A null mark carries no usable line or column, so it has to be handled before either is
        // read.
        if (mark.is_null())
            return {CodeIssue{QString(), 1, 1, QString::fromStdString(error.msg), CodeIssueType::error}};
        // yaml-cpp counts lines and columns from 0, hence the added 1.
        if (mark.pos < 0)
            return {CodeIssue{QString(), mark.line + 1, mark.column + 1, QString::fromStdString(error.msg),
                              CodeIssueType::error}};
        // The reader takes a leading U+FEFF for the stream's byte-order mark
        // and counts its positions after it; the editor shows it as a
        // character of the first line.
        const std::size_t mark8 = content.startsWith(QChar(0xFEFF)) ? 3 : 0;
        // U+FEFF takes 3 bytes in UTF-8 but one UTF-16 unit. In otherwise ASCII text a mark at 5
        // becomes byte 8 and then offset 6.
        const qint64 offset = analyzerUtf16Length(utf8, std::size_t(mark.pos) + mark8);
        return {CodeIssue::atOffset(content, offset, QString::fromStdString(error.msg), CodeIssueType::error)};
    }
    return {};
}

} // namespace orvane
