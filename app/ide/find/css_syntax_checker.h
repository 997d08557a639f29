#pragma once

#include "app/toolchain/code_issue.h"

#include <QList>
#include <QString>

namespace orvane {

// The parse errors of a stylesheet's tokens and blocks as the CSS syntax
// rules define them: unterminated comments and strings, strings broken by a
// line end, bad url() tokens, stray escapes, and brackets that do not pair.
class CssSyntaxChecker {
public:
    static QList<CodeIssue> check(const QString &text);
};

} // namespace orvane
