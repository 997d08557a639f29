#pragma once

#include "app/toolchain/code_issue.h"
#include "app/ide/find/code_issue_collector.h"
#include "app/ide/find/syntax_bracket_pairs.h"

#include <QList>
#include <QString>

#include <deque>

namespace orvane {

// The lexical checks of a Dart file: strings (raw, multi-line and
// interpolated), nested block comments and the pairing of brackets. No
// grammar beyond that: a file that passes may still not compile.
class DartSyntaxScanner {
public:
    static QList<CodeIssue> check(const QString &text);

private:
    explicit DartSyntaxScanner(const QString &text) : m_text(text), m_issues(text) {}

    // What the scan is inside of, innermost last: a string, or the code of
    // an interpolation in a string. The file itself is code below them all.
    // Nesting is as deep as the file makes it, so it lives here and not on
    // the call stack, in blocks that a deep file adds without moving the
    // frames it has.
    struct Frame {
        bool string;
        // A string's quote, or the "$" of an interpolation.
        qsizetype start;
        QChar quote;
        bool triple = false;
        bool raw = false;
        // An interpolation's brackets are those opened at or above this.
        qsizetype baseDepth = 0;
    };
    void _run();
    void _stepCode();
    void _stepString(Frame string);
    void _openString(bool raw);
    void _scanBlockComment();
    void _closeBracket(QChar close, qsizetype baseDepth);
    void _error(qsizetype offset, const QString &message);
    // "Expected to find" the closer an opener at `offset` lacks.
    void _expected(qsizetype offset, QChar closer);
    QChar _at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    const QString &m_text;
    qsizetype m_i = 0;
    std::deque<Frame> m_frames;
    SyntaxBracketPairs m_open;
    CodeIssueCollector m_issues;
};

} // namespace orvane
