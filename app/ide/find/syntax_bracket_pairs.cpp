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

int SyntaxBracketPairs::_kindOfOpener(QChar open)
{
    if (open == QLatin1Char('('))
        return 0;
    if (open == QLatin1Char('['))
        return 1;
    return 2;
}

int SyntaxBracketPairs::_kindOfCloser(QChar close)
{
    if (close == QLatin1Char(')'))
        return 0;
    if (close == QLatin1Char(']'))
        return 1;
    return 2;
}

void SyntaxBracketPairs::open(QChar bracket, qsizetype offset)
{
    m_byKind[_kindOfOpener(bracket)].append(m_open.size());
    m_open.append({bracket, offset});
}

void SyntaxBracketPairs::_truncate(qsizetype depth)
{
    while (m_open.size() > depth) {
        m_byKind[_kindOfOpener(m_open.last().bracket)].removeLast();
        m_open.removeLast();
    }
}

} // namespace orvane
