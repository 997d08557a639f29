#pragma once

#include <QChar>
#include <QList>

#include <array>

namespace orvane {

// The open brackets of a light syntax checker, paired with their closers.
// Each checker keeps its own wording for what is wrong. A closer finds its
// opener through the positions kept per kind of bracket, so a file of
// closers that match nothing is not a walk of the whole stack per closer.
class SyntaxBracketPairs {
public:
    struct Open {
        QChar bracket;
        qsizetype offset;
    };

    // The closer of "(", "[" or "{".
    static QChar partner(QChar open);

    void open(QChar bracket, qsizetype offset);
    qsizetype depth() const { return m_open.size(); }
    // Outermost first.
    const QList<Open> &openBrackets() const { return m_open; }

    // Closes `close` against the innermost matching opener at or above
    // depth `floor`. Openers left inside the pair are handed to `unclosed`
    // (innermost first) with the closer they lack, then dropped with the
    // pair. False, with the stack untouched, when nothing there matches.
    template <typename Unclosed>
    bool close(QChar close, qsizetype floor, Unclosed unclosed)
    {
        const QList<qsizetype> &sameKind = m_byKind[_kindOfCloser(close)];
        if (sameKind.isEmpty() || sameKind.last() < floor)
            return false;
        const qsizetype match = sameKind.last();
        for (qsizetype k = m_open.size() - 1; k > match; --k)
            unclosed(m_open[k], partner(m_open[k].bracket));
        _truncate(match);
        return true;
    }

private:
    static int _kindOfOpener(QChar open);
    static int _kindOfCloser(QChar close);
    void _truncate(qsizetype depth);

    QList<Open> m_open;
    // Per kind, the depths in m_open of its open brackets, innermost last.
    std::array<QList<qsizetype>, 3> m_byKind;
};

} // namespace orvane
