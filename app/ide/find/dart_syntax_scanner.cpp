/*
 * Scans Dart source once and reports unterminated strings and comments and brackets that do not
 * pair. The top of m_frames decides how the next character is read: a string frame means string
 * content, an interpolation frame or an empty stack means code. Since code inside an interpolation
 * can open further strings, the two kinds nest to any depth. Brackets of all levels share m_open,
 * and each interpolation records how many were open when it began, which is how its own closing
 * brace is recognized.
 */
#include "app/ide/find/dart_syntax_scanner.h"

#include <algorithm>

namespace orvane {
namespace {

bool dartScannerIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

QList<CodeIssue> DartSyntaxScanner::check(const QString &text)
{
    DartSyntaxScanner scanner(text);
    scanner._run();
    // Runs after the scan, so unclosed brackets come after the unclosed strings and interpolations
    // in the list.
    for (const SyntaxBracketPairs::Open &open : scanner.m_open.openBrackets())
        scanner._expected(open.offset, SyntaxBracketPairs::partner(open.bracket));
    return scanner.m_issues.take();
}

void DartSyntaxScanner::_error(qsizetype offset, const QString &message)
{
    m_issues.add(offset, message);
}

void DartSyntaxScanner::_expected(qsizetype offset, QChar closer)
{
    if (m_issues.keeps(offset))
        _error(offset, QStringLiteral("Expected to find '%1'.").arg(closer));
}

void DartSyntaxScanner::_run()
{
    // Each step moves m_i forward or pops a frame, so the loop ends.
    while (m_i < m_text.size()) {
        if (!m_frames.empty() && m_frames.back().string)
            _stepString(m_frames.back());
        else
            _stepCode();
    }
    // What the end of the file leaves open, innermost first. Each frame
    // starts after the one it is in, so past the outermost few the issues
    // would all fall behind the ones kept.
    const qsizetype reported = std::min<qsizetype>(qsizetype(m_frames.size()), CodeIssueCollector::kMaxIssuesPerFile);
    for (qsizetype k = reported - 1; k >= 0; --k) {
        const Frame &frame = m_frames[std::size_t(k)];
        _error(frame.start, frame.string ? QStringLiteral("Unterminated string literal.")
                                         : QStringLiteral("Expected to find '}'."));
    }
    m_frames.clear();
}

void DartSyntaxScanner::_stepCode()
{
    const QChar c = m_text[m_i];
    const QChar next = _at(m_i + 1);
    if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
        while (m_i < m_text.size() && m_text[m_i] != QLatin1Char('\n'))
            ++m_i;
        return;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        _scanBlockComment();
        return;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        _openString(false);
        return;
    }
    // Must come before the identifier branch, which would take the r as a name and lose the raw
    // prefix.
    if (c == QLatin1Char('r') && (next == QLatin1Char('\'') || next == QLatin1Char('"')) &&
        (m_i == 0 || !dartScannerIdentifierChar(m_text[m_i - 1]))) {
        ++m_i;
        _openString(true);
        return;
    }
    if (dartScannerIdentifierChar(c)) {
        // Names are consumed whole, so the r that ends "bar" in "bar'x'" is not read as a raw
        // prefix.
        while (m_i < m_text.size() && dartScannerIdentifierChar(m_text[m_i]))
            ++m_i;
        return;
    }
    if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
        m_open.open(c, m_i);
        ++m_i;
        return;
    }
    if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
        const bool insideInterpolation = !m_frames.empty();
        // The number of brackets that were open before the interpolation; they belong to the code
        // around the string.
        const qsizetype baseDepth = insideInterpolation ? m_frames.back().baseDepth : 0;
        ++m_i;
        // In f("${g({})}") the interpolation starts at depth 1. The brace after "{" is met at
        // depth 3 and closes a bracket; the last one is met at depth 1 and ends the interpolation,
        // returning to the string. The brace of "${" itself is never in m_open.
        if (insideInterpolation && c == QLatin1Char('}') && m_open.depth() == baseDepth) {
            m_frames.pop_back();
            return;
        }
        _closeBracket(c, baseDepth);
        return;
    }
    ++m_i;
}

void DartSyntaxScanner::_closeBracket(QChar close, qsizetype baseDepth)
{
    // Brackets left open inside the pair are reported where they opened.
    const bool matched = m_open.close(close, baseDepth, [this](const SyntaxBracketPairs::Open &open, QChar closer) {
        _expected(open.offset, closer);
    });
    // The caller has already moved past the closing bracket, hence the offset one back.
    if (!matched && m_issues.keeps(m_i - 1))
        _error(m_i - 1, QStringLiteral("Unexpected token '%1'.").arg(close));
}

void DartSyntaxScanner::_scanBlockComment()
{
    const qsizetype start = m_i;
    int depth = 0;
    while (m_i < m_text.size()) {
        if (m_text[m_i] == QLatin1Char('/') && _at(m_i + 1) == QLatin1Char('*')) {
            ++depth;
            m_i += 2;
        } else if (m_text[m_i] == QLatin1Char('*') && _at(m_i + 1) == QLatin1Char('/')) {
            m_i += 2;
            if (--depth == 0)
                return;
        } else {
            ++m_i;
        }
    }
    _error(start, QStringLiteral("Unterminated multi-line comment."));
}

void DartSyntaxScanner::_openString(bool raw)
{
    // Expects m_i at the quote; for a raw string the reported start is the r before it.
    Frame string{true, raw ? m_i - 1 : m_i, m_text[m_i]};
    string.raw = raw;
    // An empty string such as '' has no third quote, so it opens as a plain one and its second
    // quote closes it in the next step.
    string.triple = _at(m_i + 1) == string.quote && _at(m_i + 2) == string.quote;
    m_i += string.triple ? 3 : 1;
    m_frames.push_back(string);
}

// The frame is taken by value because pushing or popping m_frames would leave a reference to its
// top dangling.
void DartSyntaxScanner::_stepString(Frame string)
{
    const QChar c = m_text[m_i];
    if (c == string.quote && (!string.triple || (_at(m_i + 1) == string.quote && _at(m_i + 2) == string.quote))) {
        m_i += string.triple ? 3 : 1;
        m_frames.pop_back();
        return;
    }
    // Only triple-quoted strings may span lines. The break stays unread, and scanning resumes in
    // whatever encloses the string, so one missing quote does not spoil the rest of the file.
    if (!string.triple && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
        _error(string.start, QStringLiteral("Unterminated string literal."));
        m_frames.pop_back();
        return;
    }
    if (!string.raw && c == QLatin1Char('\\')) {
        // Skips the escaped character too, so that an escaped quote or dollar sign has no effect.
        m_i += 2;
        return;
    }
    if (!string.raw && c == QLatin1Char('$') && _at(m_i + 1) == QLatin1Char('{')) {
        // Records the current bracket depth for the closing brace to be matched against. A plain
        // $name needs no frame, as it holds neither quotes nor brackets.
        m_frames.push_back({false, m_i, QChar(), false, false, m_open.depth()});
        m_i += 2;
        return;
    }
    ++m_i;
}

} // namespace orvane
