#pragma once

#include "app/toolchain/code_issue.h"

#include <QList>
#include <QString>

namespace orvane {

// The parse errors the HTML tokenizer names (eof-in-tag, duplicate-attribute,
// missing-attribute-value, ...) and end tags that close no open element.
// The tree's other rules (implied elements, misnested formatting) are not
// checked.
class HtmlSyntaxChecker {
public:
    static QList<CodeIssue> check(const QString &text);
};

} // namespace orvane
