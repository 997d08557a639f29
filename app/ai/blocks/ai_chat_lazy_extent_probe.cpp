#include "app/ai/blocks/ai_chat_lazy_extent_probe.h"

#include "app/core/after_frame.h"

#include <QVBoxLayout>

namespace orvane {

AiChatLazyExtentProbe::AiChatLazyExtentProbe(int index, OnExtent onExtent, QWidget *row, QWidget *parent)
    : QWidget(parent), m_index(index), m_onExtent(std::move(onExtent))
{
    auto *layout = new QVBoxLayout(this);
    // The layout sizes the content only: a minimum worked out at the
    // narrowest width would lay every wrapped text out once more.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    replaceRow(row);
}

void AiChatLazyExtentProbe::replaceRow(QWidget *row)
{
    if (row == m_row)
        return;
    delete m_row;
    m_row = row;
    if (m_row) {
        m_row->setParent(this);
        layout()->addWidget(m_row);
        if (isVisible())
            m_row->show();
    }
    scheduleReport();
}

void AiChatLazyExtentProbe::scheduleReport()
{
    if (m_reportQueued)
        return;
    m_reportQueued = true;
    afterFrame(this, [this] {
        m_reportQueued = false;
        report();
    });
}

void AiChatLazyExtentProbe::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scheduleReport();
}

void AiChatLazyExtentProbe::report()
{
    // A box that was never given a size has nothing to tell.
    if (!testAttribute(Qt::WA_Resized) || height() <= 0 || !m_onExtent)
        return;
    m_onExtent(m_index, double(height()));
}

} // namespace orvane
