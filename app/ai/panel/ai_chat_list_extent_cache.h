#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvane {

// The measured heights of one chat's transcript rows, by row key, and the
// estimates of unbuilt rows drawn from them.
class AiChatListExtentCache {
public:
    // Rows never measured count this much when nothing nearby is measured.
    static constexpr double kUnmeasuredRowHeight = 120.0;
    // Layout jitter below this never reaches the scrollbar.
    static constexpr double kIgnoredChange = 1.0;

    using KeyAt = std::function<QString(int index)>;

    // False when the height was refused (not finite, not positive) or is
    // within a pixel of the stored one.
    bool store(const QString &rowKey, double height);
    // Forgets every key not in `keys`.
    void retainKeys(const QStringList &keys);
    std::optional<double> heightOf(const QString &rowKey) const;
    int size() const { return int(m_extents.size()); }
    // Grows whenever a stored height changes or is dropped, so that a reader
    // who copied the heights knows when its copy is stale.
    quint64 revision() const { return m_revision; }

    // Pixels of rows first..last (clamped): stored heights, the others at the
    // range's average of stored heights, or kUnmeasuredRowHeight when none is.
    double estimateRange(int rowCount, int first, const KeyAt &keyAt, int last) const;
    // The end of the list: the laid-out end plus the trailing rows' estimate,
    // once enough of them are measured for the estimate to mean something.
    double estimateMaxScrollOffset(int rowCount, const KeyAt &keyAt, int lastLaidOutIndex,
                                   double trailingScrollOffset) const;

private:
    QHash<QString, double> m_extents;
    quint64 m_revision = 0;
};

} // namespace orvane
