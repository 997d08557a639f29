/*
 * Gathers issues in whatever order a check finds them and hands back at most kMaxIssuesPerFile,
 * those nearest the start of the text. Adding stores offsets and now and then cuts the list; lines
 * and columns are worked out only in take(), which then restores the order of adding. The text is
 * held by reference, so it must stay alive and unchanged until take() is done.
 */
#include "app/ide/find/code_issue_collector.h"

#include <algorithm>

namespace orvane {

bool CodeIssueCollector::_earlierInFile(const Pending &a, const Pending &b)
{
    // The order breaks ties, so among issues at one offset the cut keeps those added first.
    return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
}

void CodeIssueCollector::_keepNearest(std::vector<Pending> &pending)
{
    if (qsizetype(pending.size()) <= kMaxIssuesPerFile)
        return;
    // Leaves the farthest issue to keep at index kMaxIssuesPerFile - 1, where add() reads it; the
    // others are not sorted.
    std::nth_element(pending.begin(), pending.begin() + (kMaxIssuesPerFile - 1), pending.end(), _earlierInFile);
    pending.resize(kMaxIssuesPerFile);
}

void CodeIssueCollector::add(qsizetype offset, const QString &message, CodeIssueType type)
{
    offset = std::clamp<qsizetype>(offset, 0, m_text.size());
    const qsizetype order = m_added++;
    // Added later than all kept, so on a tie in offset the kept one stays.
    if (!keeps(offset))
        return;
    m_pending.push_back({offset, order, message, type});
    if (qsizetype(m_pending.size()) < 2 * kMaxIssuesPerFile)
        return;
    _keepNearest(m_pending);
    // With 200 issues at offsets 0 to 199, those at 0 to 99 stay, and from then on an issue at 99
    // or later is dropped.
    m_cutOffset = m_pending[kMaxIssuesPerFile - 1].offset;
}

QList<CodeIssue> CodeIssueCollector::take() const
{
    // The cut works on a copy, because m_pending may hold nearly twice the cap and this method is
    // const.
    std::vector<Pending> kept = m_pending;
    _keepNearest(kept);
    std::vector<const Pending *> byOffset;
    byOffset.reserve(kept.size());
    for (const Pending &pending : kept)
        byOffset.push_back(&pending);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Pending *a, const Pending *b) { return _earlierInFile(*a, *b); });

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
