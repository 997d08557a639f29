#pragma once

#include "app/ide/find/code_issue.h"

#include <QList>
#include <QString>

namespace orvane {

// The lexical checks of a Dart file: strings (raw, multi-line and
// interpolated), nested block comments and the pairing of brackets. No
// grammar beyond that: a file that passes may still not compile.
class DartSyntaxScanner {
public:
    static QList<CodeIssue> check(const QString &text);

private:
    explicit DartSyntaxScanner(const QString &text) : m_text(text) {}

    struct Open {
        QChar bracket;
        qsizetype offset;
    };
    // Scans code until the end, or, inside an interpolation, until the
    // brace that closes it (returns true when found).
    bool _scanCode(bool insideInterpolation);
    void _scanString(bool raw);
    void _scanBlockComment();
    void _closeBracket(QChar close, qsizetype baseDepth);
    void _error(qsizetype offset, const QString &message);
    QChar _at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    const QString &m_text;
    qsizetype m_i = 0;
    QList<Open> m_open;
    QList<CodeIssue> m_issues;
};

} // namespace orvane
