#include "app/ai/blocks/ai_markdown_summary_widget.h"

#include "app/ai/blocks/ai_measured_label.h"
#include "app/ui/orvane_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

AiMarkdownSummaryWidget::AiMarkdownSummaryWidget(const QString &markdown, bool isStreaming, QWidget *parent)
    : QWidget(parent), m_isStreaming(isStreaming), m_label(new AiMeasuredLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, rgba(OrvaneColors::text));
    m_label->setPalette(palette);
    layout->addWidget(m_label);
    setMarkdown(markdown, isStreaming);
}

void AiMarkdownSummaryWidget::setMarkdown(const QString &markdown, bool isStreaming)
{
    m_isStreaming = isStreaming;
    if (markdown == m_markdown && !m_label->text().isEmpty())
        return;
    m_markdown = markdown;
    m_label->setText(markdown);
}

} // namespace orvane
