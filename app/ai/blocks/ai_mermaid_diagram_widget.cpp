// Interim body until this card's renderer is written.
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

void pendingMermaidDiagramWidgetLabel(QWidget *host, const QString &text)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(host);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    layout->addWidget(label);
}

} // namespace

AiMermaidDiagramWidget::AiMermaidDiagramWidget(const QString &source, const AiMermaidDiagramSettings &, QWidget *parent)
    : QWidget(parent), m_source(source)
{
    pendingMermaidDiagramWidgetLabel(this, source);
}

} // namespace orvane
