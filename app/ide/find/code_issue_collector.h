#pragma once

#include "app/toolchain/code_issue.h"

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
    // False when an issue at this offset would be dropped, so that a check
    // need not word it.
    bool keeps(qsizetype offset) const { return m_cutOffset < 0 || offset < m_cutOffset; }

    // The kept issues in the order they were added.
    QList<CodeIssue> take() const;

private:
    struct Pending {
        qsizetype offset;
        qsizetype order;
        QString message;
        CodeIssueType type;
    };
    static bool _earlierInFile(const Pending &a, const Pending &b);
    // Keeps the nearest kMaxIssuesPerFile of what was added.
    static void _keepNearest(std::vector<Pending> &pending);

    const QString &m_text;
    // Up to twice the cap between two cuts, so that a check that finds its
    // issues from the end of the file backwards (as when it closes what the
    // end left open) pays a cut per cap issues, not per issue.
    std::vector<Pending> m_pending;
    // After the first cut, the farthest issue kept: what is not nearer than
    // it is dropped at once.
    qsizetype m_cutOffset = -1;
    qsizetype m_added = 0;
};

} // namespace orvane
