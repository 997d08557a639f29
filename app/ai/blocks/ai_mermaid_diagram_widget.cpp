#include "app/ai/blocks/ai_mermaid_diagram_widget.h"

#include "app/ai/blocks/ai_code_block_box.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"

#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

AiMermaidDiagramWidget::AiMermaidDiagramWidget(const QString &source, const AiMermaidDiagramSettings &settings,
                                               QWidget *parent)
    : QWidget(parent), m_source(source), m_settings(settings)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    AiCodeBlockBox::Look look;
    look.fontSize = CustomTextSize::size13(this) * 0.92;
    look.textColor = rgba(OrvaneColors::mutedText);
    look.background = QColor::fromRgba(0xFF11121A);
    look.maxHeight = std::max(1, settings.maxHeight);
    layout->addWidget(new AiCodeBlockBox(source.trimmed(), look, this));
}

} // namespace orvane
