#pragma once

#include "app/ide/find/code_issue.h"

#include <QList>
#include <QString>

#include <vector>

namespace orvane {

// The issues a check finds while it scans a text, kept by offset and given
// their lines and columns in one pass at the end, so that a file with an
// issue on every character costs no more than its length. Only the issues
// nearest the start of the file are kept: they are the ones the user reads
// first, and a file of nothing but faults would otherwise bury the list.
class CodeIssueCollector {
public:
    static constexpr qsizetype kMaxIssuesPerFile = 100;

    explicit CodeIssueCollector(const QString &text) : m_text(text) {}

    void add(qsizetype offset, const QString &message, CodeIssueType type = CodeIssueType::error);

    // The kept issues in the order they were added.
    QList<CodeIssue> take() const;

private:
    struct Pending {
        qsizetype offset;
        qsizetype order;
        QString message;
        CodeIssueType type;
    };
    static bool _laterInFile(const Pending &a, const Pending &b);

    const QString &m_text;
    // A max-heap on the position in the file once it is full: its top is the
    // kept issue that a nearer one pushes out.
    std::vector<Pending> m_kept;
    qsizetype m_added = 0;
};

} // namespace orvane
