#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"

#include "app/ai/composer/ai_composer_mention_text_editing_controller.h"

namespace orvane {

AiAssistantComposerBarWidget::AiAssistantComposerBarWidget(AiComposerMentionTextEditingController *promptController,
                                                           QWidget *queueView, AiComposerBarCallbacks callbacks,
                                                           QWidget *parent)
    : QWidget(parent), m_promptController(promptController), m_callbacks(std::move(callbacks))
{
    if (queueView)
        queueView->setParent(this);
    m_promptField = new QWidget(this);
}

AiAssistantComposerBarWidget::~AiAssistantComposerBarWidget() = default;

void AiAssistantComposerBarWidget::setState(const AiComposerBarState &state) { m_state = state; }

} // namespace orvane
