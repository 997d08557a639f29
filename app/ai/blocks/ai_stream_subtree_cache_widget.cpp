/*
 * Caches one child widget under a fingerprint: refresh either leaves it alone or deletes it and
 * asks the maker for another.
 */
#include "app/ai/blocks/ai_stream_subtree_cache_widget.h"

#include <QVBoxLayout>

namespace orvane {

AiStreamSubtreeCacheWidget::AiStreamSubtreeCacheWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

bool AiStreamSubtreeCacheWidget::refresh(const QString &fingerprint, const Rezerer &rezerer)
{
    // A maker that returned nothing is asked again on the next refresh, even with an equal
    // fingerprint, because a missing subtree counts as stale.
    if (!wouldRebuild(fingerprint))
        return false;
    clear();
    m_fingerprint = fingerprint;
    m_subtree = rezerer ? rezerer(this) : nullptr;
    if (m_subtree)
        layout()->addWidget(m_subtree);
    return true;
}

void AiStreamSubtreeCacheWidget::keep(const QString &fingerprint)
{
    if (m_subtree)
        m_fingerprint = fingerprint;
}

void AiStreamSubtreeCacheWidget::clear()
{
    delete m_subtree;
    m_subtree = nullptr;
    m_fingerprint.reset();
}

} // namespace orvane
