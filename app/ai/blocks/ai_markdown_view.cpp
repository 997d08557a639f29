#include "app/ai/blocks/ai_markdown_view.h"

#include "app/ai/blocks/ai_markdown_document_writer.h"
#include "app/ui/orvane_rich_text_view.h"

#include <QVBoxLayout>

namespace orvane {

AiMarkdownView::AiMarkdownView(const QString &markdown, const AiMarkdownStyleSheet &style,
                               const AiMarkdownExtensionSet &extensions, LinkCallback onLink,
                               const AiMarkdownBuilderMap &builders, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(style.paragraphSpacing));
    AiMarkdownDocumentWriter::Output output;
    output.widgetParent = this;
    output.newDocument = [this, layout, &style, onLink] {
        auto *view = new OrvaneRichTextView(this);
        QPalette palette = view->palette();
        palette.setColor(QPalette::WindowText, style.body.color.value_or(QColor(Qt::white)));
        view->setPalette(palette);
        if (onLink)
            connect(view, &OrvaneRichTextView::linkActivated, this, [onLink](const QString &target) { onLink(target); });
        layout->addWidget(view);
        m_pieces << view;
        return view->document();
    };
    output.addWidget = [this, layout](QWidget *widget) {
        widget->setParent(this);
        layout->addWidget(widget);
        m_pieces << widget;
    };
    AiMarkdownDocumentWriter writer(style, extensions, builders, std::move(output));
    writer.write(markdown);
}

QList<OrvaneRichTextView *> AiMarkdownView::textViews() const
{
    QList<OrvaneRichTextView *> views;
    for (QWidget *piece : m_pieces) {
        if (auto *view = qobject_cast<OrvaneRichTextView *>(piece))
            views << view;
    }
    return views;
}

} // namespace orvane
