/*
 * Keeps a stack of open brackets and, per kind, the stack positions of its brackets, so both must
 * grow and shrink together. open() pushes onto both and _truncate() pops from both; close() in the
 * header then finds its match as the last position of the kind.
 */
#include "app/ide/find/syntax_bracket_pairs.h"

namespace orvane {

QChar SyntaxBracketPairs::partner(QChar open)
{
    if (open == QLatin1Char('('))
        return QLatin1Char(')');
    if (open == QLatin1Char('['))
        return QLatin1Char(']');
    return QLatin1Char('}');
}

namespace {

// Round brackets are kind 0, square ones 1, anything else counts as braces.
int syntaxBracketKind(QChar c, QLatin1String roundThenSquare)
{
    if (c == QChar(roundThenSquare.at(0)))
        return 0;
    if (c == QChar(roundThenSquare.at(1)))
        return 1;
    return 2;
}

} // namespace

int SyntaxBracketPairs::_kindOfOpener(QChar open)
{
    return syntaxBracketKind(open, QLatin1String("(["));
}

int SyntaxBracketPairs::_kindOfCloser(QChar close)
{
    return syntaxBracketKind(close, QLatin1String(")]"));
}

void SyntaxBracketPairs::open(QChar bracket, qsizetype offset)
{
    // The size before the append is the index the new bracket will get: with two already open, 2
    // is recorded.
    m_byKind[_kindOfOpener(bracket)].append(m_open.size());
    m_open.append({bracket, offset});
}

void SyntaxBracketPairs::_truncate(qsizetype depth)
{
    while (m_open.size() > depth) {
        // The top of the stack is also the newest of its kind, so taking the last entry from both
        // lists keeps them in step.
        m_byKind[_kindOfOpener(m_open.last().bracket)].removeLast();
        m_open.removeLast();
    }
}

} // namespace orvane
