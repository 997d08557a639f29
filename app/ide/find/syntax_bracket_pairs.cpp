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

} // namespace orvane
