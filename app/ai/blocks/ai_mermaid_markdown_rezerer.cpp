/*
 * Looks through a parsed "pre" element for a mermaid source and, if the helper accepts it, wraps
 * it in a diagram view; a null at either step means no view is made.
 */
#include "app/ai/blocks/ai_mermaid_markdown_rezerer.h"

#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ai/markup/mermaid_diagram_helper.h"

namespace orvane {

std::optional<QString> AiMermaidMarkdownRezerer::_mermaidSourceFromPre(const AiMarkdownElement &pre)
{
    for (const AiMarkdownElement &child : pre.children) {
        if (child.isText() || child.tag != QLatin1String("code"))
            continue;
        // A substring test, so "hljs language-mermaid" matches as well.
        if (!child.attributes.value(QStringLiteral("class")).contains(QLatin1String("language-mermaid")))
            continue;
        const QString source = child.textContent().trimmed();
        // The first matching child decides: if it is blank the search ends here, even when a later
        // "code" child holds text.
        if (source.isEmpty())
            return std::nullopt;
        return source;
    }
    return std::nullopt;
}

QWidget *AiMermaidMarkdownRezerer::visitElementAfterWithContext(const AiMarkdownElement &element, QWidget *parent)
{
    const std::optional<QString> source = _mermaidSourceFromPre(element);
    if (!source || !MermaidDiagramHelper::isRenderableSource(*source))
        return nullptr;
    AiMermaidDiagramSettings chat;
    chat.maxHeight = 520;
    chat.openInEditor = true;
    chat.interactiveZoom = false;
    chat.fillParent = false;
    return new AiMermaidDiagramWidget(*source, chat, parent);
}

} // namespace orvane
