/*
 * Wraps one transcript row and carries its height into the shared cache. The list asks
 * measuredHeight(), sizes the row, then calls report(); a later change of the content comes back
 * through event() as a request for another layout pass.
 */
#include "app/ai/panel/ai_chat_list_extent_reporter.h"

#include "app/ai/panel/ai_chat_list_extent_cache.h"
#include "app/ui/orvane_scroll_position.h"

#include <QEvent>
#include <QVBoxLayout>

namespace orvane {

AiChatListExtentReporter::AiChatListExtentReporter(const QString &rowKey, AiChatListExtentCache *cache,
                                                   std::function<void()> onExtentChanged, QWidget *parent)
    : QWidget(parent), m_rowKey(rowKey), m_cache(cache), m_onExtentChanged(std::move(onExtentChanged)),
      m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The list places rows itself; the layout only sizes the row's content.
    m_column->setSizeConstraint(QLayout::SetNoConstraint);
}

int AiChatListExtentReporter::measuredHeight(int width) const
{
    return hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
}

void AiChatListExtentReporter::report(const OrvaneScrollPosition *position)
{
    if (!m_cache)
        return;
    // Reads the widget's current height, so the row must already have its final geometry. The
    // cache is not owned and has to outlive its use here or be replaced through setCache().
    const bool changed = m_cache->store(m_rowKey, double(height()));
    if (!changed || !m_onExtentChanged)
        return;
    // Only the callback is held back during scrolling; the new height is in the cache either way.
    const bool idle = !position
                      || (!position->isScrolling()
                          && position->userScrollDirection() == OrvaneScrollPosition::ScrollDirection::Idle);
    if (idle)
        m_onExtentChanged();
}

bool AiChatListExtentReporter::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A child's updateGeometry() invalidates the column, which posts this.
    if (event->type() == QEvent::LayoutRequest && m_onContentResized)
        m_onContentResized();
    return handled;
}

} // namespace orvane
