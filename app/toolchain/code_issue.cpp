/*
 * Orders code issues and turns a text offset into a line and column by counting the line feeds
 * before it.
 */
#include "app/toolchain/code_issue.h"

#include <algorithm>
#include <tuple>

namespace orvane {

bool compareCodeIssuesByLine(const CodeIssue &a, const CodeIssue &b)
{
    const int byFile = QString::compare(a.file, b.file, Qt::CaseSensitive);
    if (byFile != 0)
        return byFile < 0;
    return std::tie(a.line, a.column) < std::tie(b.line, b.column);
}

CodeIssue CodeIssue::atOffset(const QString &text, qsizetype offset, const QString &message, CodeIssueType type)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const QStringView before = QStringView(text).left(offset);
    const qsizetype lineStart = before.lastIndexOf(QLatin1Char('\n')) + 1;
    CodeIssue issue;
    issue.line = 1 + static_cast<int>(before.count(QLatin1Char('\n')));
    issue.column = 1 + static_cast<int>(offset - lineStart);
    issue.message = message;
    issue.type = type;
    return issue;
}

} // namespace orvane
