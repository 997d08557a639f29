#pragma once

#include "app/ai/blocks/ai_markdown_element_builder.h"

#include <QString>

#include <optional>

namespace orvane {

// The markdown renderer's builder for "pre" elements: a fenced mermaid
// block whose source can be drawn becomes a diagram view with the chat's
// settings; any other block is left to the renderer, which draws it as code.
class AiMermaidMarkdownRezerer : public AiMarkdownElementBuilder {
public:
    QWidget *visitElementAfterWithContext(const AiMarkdownElement &element, QWidget *parent) override;

    // The trimmed text of the first "code" child whose class holds
    // "language-mermaid"; none without one or when that text is empty.
    static std::optional<QString> _mermaidSourceFromPre(const AiMarkdownElement &pre);
};

} // namespace orvane
