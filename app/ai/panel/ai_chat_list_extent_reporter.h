#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvane {

class AiChatListExtentCache;
class OrvaneScrollPosition;

// One transcript row: its row key, the chat's height cache and the row's
// views stacked top to bottom. The list lays it out and calls report(); a
// size change of its content asks the list for a new layout.
class AiChatListExtentReporter : public QWidget {
    Q_OBJECT
public:
    AiChatListExtentReporter(const QString &rowKey, AiChatListExtentCache *cache,
                             std::function<void()> onExtentChanged, QWidget *parent = nullptr);

    const QString &rowKey() const { return m_rowKey; }
    void setRowKey(const QString &rowKey) { m_rowKey = rowKey; }
    void setCache(AiChatListExtentCache *cache) { m_cache = cache; }
    QVBoxLayout *column() const { return m_column; }
    // The list's hook for a content size change (a layout pass).
    void setOnContentResized(std::function<void()> fn) { m_onContentResized = std::move(fn); }

    // The height the row needs at `width`.
    int measuredHeight(int width) const;
    // Stores the laid-out height under the row key; calls onExtentChanged
    // when that changed the cache while `position` is idle (or absent), so
    // that a fling is not disturbed by scrollbar corrections.
    void report(const OrvaneScrollPosition *position);

protected:
    bool event(QEvent *event) override;

private:
    QString m_rowKey;
    AiChatListExtentCache *m_cache;
    std::function<void()> m_onExtentChanged;
    std::function<void()> m_onContentResized;
    QVBoxLayout *m_column;
};

} // namespace orvane
