/*
 * Keeps one height per row key and turns the known heights into estimates for rows that have none.
 * store() and retainKeys() are the writers and raise the revision when they change something; the
 * estimates only read. estimateMaxScrollOffset() decides whether enough trailing rows are known
 * and leaves the sum to estimateRange().
 */
#include "app/ai/panel/ai_chat_list_extent_cache.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace orvane {

bool AiChatListExtentCache::store(const QString &rowKey, double height)
{
    if (!std::isfinite(height) || height <= 0)
        return false;
    const auto existing = m_extents.constFind(rowKey);
    // Compared with the stored height, not the last reported one, so slow drift still gets
    // through: from 100, a report of 100.6 is ignored and a later 101.2 is stored.
    if (existing != m_extents.constEnd() && std::abs(*existing - height) <= kIgnoredChange)
        return false;
    m_extents.insert(rowKey, height);
    ++m_revision;
    return true;
}

void AiChatListExtentCache::retainKeys(const QStringList &keys)
{
    const QSet<QString> kept(keys.cbegin(), keys.cend());
    for (auto it = m_extents.begin(); it != m_extents.end();) {
        if (kept.contains(it.key())) {
            ++it;
        } else {
            it = m_extents.erase(it);
            ++m_revision;
        }
    }
}

std::optional<double> AiChatListExtentCache::heightOf(const QString &rowKey) const
{
    const auto it = m_extents.constFind(rowKey);
    if (it == m_extents.constEnd())
        return std::nullopt;
    return *it;
}

double AiChatListExtentCache::estimateRange(int rowCount, int first, const KeyAt &keyAt, int last) const
{
    if (rowCount <= 0)
        return 0;
    // Clamping needs at least one row, hence the check above. A range wholly past the end shrinks
    // to the last row: 10..12 of 5 rows becomes 4..4.
    first = std::clamp(first, 0, rowCount - 1);
    last = std::clamp(last, 0, rowCount - 1);
    if (last < first)
        return 0;
    double measuredSum = 0;
    int measured = 0;
    for (int i = first; i <= last; ++i) {
        const auto it = m_extents.constFind(keyAt(i));
        if (it == m_extents.constEnd())
            continue;
        measuredSum += *it;
        ++measured;
    }
    const int unmeasured = last - first + 1 - measured;
    // Four rows with stored heights 100 and 200 give an average of 150, so the result is 300 + 2 *
    // 150 = 600.
    const double perUnmeasured = measured > 0 ? measuredSum / measured : kUnmeasuredRowHeight;
    return measuredSum + unmeasured * perUnmeasured;
}

double AiChatListExtentCache::estimateMaxScrollOffset(int rowCount, const KeyAt &keyAt, int lastLaidOutIndex,
                                                      double trailingScrollOffset) const
{
    // With 10 rows laid out up to index 4, five trail. The integer half of 5 is 2, so two measured
    // rows are enough; a single trailing row is always estimated.
    const int trailing = rowCount - lastLaidOutIndex - 1;
    if (rowCount <= 0 || trailing <= 0)
        return trailingScrollOffset;
    int measured = 0;
    for (int i = lastLaidOutIndex + 1; i < rowCount; ++i) {
        if (m_extents.contains(keyAt(i)))
            ++measured;
    }
    // A few measured rows would make the end jump as the user scrolls on;
    // until half are known the list ends where its laid-out rows end.
    if (trailing < 2 || measured >= trailing / 2)
        return trailingScrollOffset + estimateRange(rowCount, lastLaidOutIndex + 1, keyAt, rowCount - 1);
    return trailingScrollOffset;
}

} // namespace orvane
