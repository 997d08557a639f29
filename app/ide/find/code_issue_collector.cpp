#include "app/ide/find/code_issue_collector.h"

#include <algorithm>

namespace orvane {

bool CodeIssueCollector::_laterInFile(const Pending &a, const Pending &b)
{
    return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
}

void CodeIssueCollector::add(qsizetype offset, const QString &message, CodeIssueType type)
{
    offset = std::clamp<qsizetype>(offset, 0, m_text.size());
    const qsizetype order = m_added++;
    if (qsizetype(m_kept.size()) < kMaxIssuesPerFile) {
        m_kept.push_back({offset, order, message, type});
        if (qsizetype(m_kept.size()) == kMaxIssuesPerFile)
            std::make_heap(m_kept.begin(), m_kept.end(), _laterInFile);
        return;
    }
    // Added later, so on a tie in offset the kept one stays.
    if (offset >= m_kept.front().offset)
        return;
    std::pop_heap(m_kept.begin(), m_kept.end(), _laterInFile);
    m_kept.back() = {offset, order, message, type};
    std::push_heap(m_kept.begin(), m_kept.end(), _laterInFile);
}

QList<CodeIssue> CodeIssueCollector::take() const
{
    std::vector<const Pending *> byOffset;
    byOffset.reserve(m_kept.size());
    for (const Pending &pending : m_kept)
        byOffset.push_back(&pending);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Pending *a, const Pending *b) { return _laterInFile(*a, *b); });

    // One walk from the start carries the line along to each offset in turn.
    std::vector<std::pair<qsizetype, CodeIssue>> located;
    located.reserve(byOffset.size());
    const QStringView text(m_text);
    qsizetype walked = 0;
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (const Pending *pending : byOffset) {
        const QStringView step = text.mid(walked, pending->offset - walked);
        const qsizetype lastBreak = step.lastIndexOf(QLatin1Char('\n'));
        if (lastBreak >= 0) {
            line += step.count(QLatin1Char('\n'));
            lineStart = walked + lastBreak + 1;
        }
        walked = pending->offset;
        CodeIssue issue;
        issue.line = static_cast<int>(line);
        issue.column = static_cast<int>(1 + pending->offset - lineStart);
        issue.message = pending->message;
        issue.type = pending->type;
        located.emplace_back(pending->order, std::move(issue));
    }
    std::sort(located.begin(), located.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<CodeIssue> issues;
    issues.reserve(qsizetype(located.size()));
    for (auto &[order, issue] : located)
        issues.append(std::move(issue));
    return issues;
}

} // namespace orvane
