#include "app/ai/panel/ai_assistant_message_shell.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

namespace orvane {

AiAssistantMessageShell::AiAssistantMessageShell(QWidget *child, bool dimmed, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
    setDimmed(dimmed);
}

void AiAssistantMessageShell::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (!m_child)
        return;
    layout()->addWidget(m_child);
    // Shown at once: the layout would show it only on the next pass of the
    // event loop, and a list measuring the row before that would find it
    // empty and shrink it for a frame.
    m_child->show();
}

void AiAssistantMessageShell::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed && (graphicsEffect() != nullptr) == dimmed)
        return;
    m_dimmed = dimmed;
    if (!dimmed) {
        // No effect at full opacity: the reply paints straight to the screen.
        setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(dimmedOpacity);
    setGraphicsEffect(effect);
}

} // namespace orvane
