#include "app/ide/find/dart_syntax_scanner.h"

#include "app/ide/find/syntax_bracket_pairs.h"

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
    scanner._scanCode(false);
    for (const Open &open : std::as_const(scanner.m_open))
        scanner._error(open.offset,
                       QStringLiteral("Expected to find '%1'.").arg(SyntaxBracketPairs::partner(open.bracket)));
    return scanner.m_issues;
}

void DartSyntaxScanner::_error(qsizetype offset, const QString &message)
{
    m_issues.append(CodeIssue::atOffset(m_text, offset, message, CodeIssueType::error));
}

bool DartSyntaxScanner::_scanCode(bool insideInterpolation)
{
    const qsizetype baseDepth = m_open.size();
    while (m_i < m_text.size()) {
        const QChar c = m_text[m_i];
        const QChar next = _at(m_i + 1);
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (m_i < m_text.size() && m_text[m_i] != QLatin1Char('\n'))
                ++m_i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            _scanBlockComment();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            _scanString(false);
            continue;
        }
        if (c == QLatin1Char('r') && (next == QLatin1Char('\'') || next == QLatin1Char('"')) &&
            (m_i == 0 || !dartScannerIdentifierChar(m_text[m_i - 1]))) {
            ++m_i;
            _scanString(true);
            continue;
        }
        if (dartScannerIdentifierChar(c)) {
            while (m_i < m_text.size() && dartScannerIdentifierChar(m_text[m_i]))
                ++m_i;
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            m_open.append({c, m_i});
            ++m_i;
            continue;
        }
        if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (insideInterpolation && c == QLatin1Char('}') && m_open.size() == baseDepth) {
                ++m_i;
                return true;
            }
            _closeBracket(c, baseDepth);
            ++m_i;
            continue;
        }
        ++m_i;
    }
    return false;
}

void DartSyntaxScanner::_closeBracket(QChar close, qsizetype baseDepth)
{
    // Brackets left open inside the pair are reported where they opened.
    const bool matched = SyntaxBracketPairs::close(
        m_open, close, baseDepth, [](const Open &open) { return open.bracket; },
        [this](const Open &open, QChar closer) {
            _error(open.offset, QStringLiteral("Expected to find '%1'.").arg(closer));
        });
    if (!matched)
        _error(m_i, QStringLiteral("Unexpected token '%1'.").arg(close));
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

void DartSyntaxScanner::_scanString(bool raw)
{
    const qsizetype start = raw ? m_i - 1 : m_i;
    const QChar quote = m_text[m_i];
    const bool triple = _at(m_i + 1) == quote && _at(m_i + 2) == quote;
    m_i += triple ? 3 : 1;
    while (m_i < m_text.size()) {
        const QChar c = m_text[m_i];
        if (c == quote && (!triple || (_at(m_i + 1) == quote && _at(m_i + 2) == quote))) {
            m_i += triple ? 3 : 1;
            return;
        }
        if (!triple && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        if (!raw && c == QLatin1Char('\\')) {
            m_i += 2;
            continue;
        }
        if (!raw && c == QLatin1Char('$') && _at(m_i + 1) == QLatin1Char('{')) {
            const qsizetype interpolation = m_i;
            m_i += 2;
            if (!_scanCode(true)) {
                _error(interpolation, QStringLiteral("Expected to find '}'."));
                break;
            }
            continue;
        }
        ++m_i;
    }
    _error(start, QStringLiteral("Unterminated string literal."));
}

} // namespace orvane
