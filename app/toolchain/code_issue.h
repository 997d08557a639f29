#pragma once

#include <QString>

namespace orvane {

enum class CodeIssueType { error, warning, info };

// One syntax problem of a source file.
struct CodeIssue {
    // The analyzer leaves it empty; its callers fill it.
    QString file;
    int line = 1;
    // 0 where the checking tool gives no column.
    int column = 0;
    QString message;
    CodeIssueType type = CodeIssueType::error;

    bool operator==(const CodeIssue &) const = default;

    // An issue at a UTF-16 offset of text, with its 1-based line and column.
    static CodeIssue atOffset(const QString &text, qsizetype offset, const QString &message, CodeIssueType type);
};

// By file (code-unit order), then line, then column.
bool compareCodeIssuesByLine(const CodeIssue &a, const CodeIssue &b);

} // namespace orvane
