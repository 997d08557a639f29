#pragma once

#include <QChar>
#include <QList>

namespace orvane {

// Bracket pairing shared by the light syntax checkers: each keeps its own
// stack of open brackets and its own wording for what is wrong.
class SyntaxBracketPairs {
public:
    // The closer of "(", "[" or "{".
    static QChar partner(QChar open);

    // Closes `close` against the innermost matching opener at or above
    // `floor`. Openers left inside the pair are handed to `unclosed`
    // (innermost first) with the closer they lack, then dropped with the
    // pair. False, with the stack untouched, when nothing there matches.
    template <typename Open, typename BracketOf, typename Unclosed>
    static bool close(QList<Open> &open, QChar close, qsizetype floor, BracketOf bracketOf, Unclosed unclosed)
    {
        qsizetype match = -1;
        for (qsizetype k = open.size() - 1; k >= floor; --k) {
            if (partner(bracketOf(open[k])) == close) {
                match = k;
                break;
            }
        }
        if (match < 0)
            return false;
        for (qsizetype k = open.size() - 1; k > match; --k)
            unclosed(open[k], partner(bracketOf(open[k])));
        open.resize(match);
        return true;
    }
};

} // namespace orvane
