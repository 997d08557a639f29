/*
 * Holds one child view made by a callback and decides on each refresh whether to remake it: always
 * while live, otherwise only when no view for the current key is held.
 */
#include "app/ai/blocks/ai_sealed_activity_host_widget.h"

#include <QVBoxLayout>

namespace orvane {

AiSealedActivityHostWidget::AiSealedActivityHostWidget(const QString &sealKey, bool live, const Rezerer &rezerer,
                                                       QWidget *parent)
    : QWidget(parent), m_sealKey(sealKey), m_live(live)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _build(rezerer);
}

void AiSealedActivityHostWidget::refresh(const QString &sealKey, bool live, const Rezerer &rezerer)
{
    if (live || m_live || sealKey != m_sealKey)
        m_sealedKey.reset();
    m_sealKey = sealKey;
    m_live = live;
    _build(rezerer);
}

void AiSealedActivityHostWidget::_build(const Rezerer &rezerer)
{
    if (m_live) {
        _replace(rezerer ? rezerer(this) : nullptr);
        return;
    }
    // Two sealed refreshes with key "a" call the callback once; if it returned null, the next
    // refresh tries again despite the matching key.
    if (m_sealedKey == m_sealKey && m_subtree)
        return;
    _replace(rezerer ? rezerer(this) : nullptr);
    m_sealedKey = m_sealKey;
}

void AiSealedActivityHostWidget::_replace(QWidget *subtree)
{
    delete m_subtree;
    m_subtree = subtree;
    if (m_subtree)
        layout()->addWidget(m_subtree);
}

} // namespace orvane
