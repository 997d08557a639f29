#pragma once

#include "app/ai/blocks/ai_markdown_element.h"

#include <QHash>
#include <QString>

#include <memory>

class QWidget;

namespace orvane {

// Draws one kind of element of the rendered markdown in place of the
// renderer, registered by tag in an AiMarkdownBuilderMap.
class AiMarkdownElementBuilder {
public:
    virtual ~AiMarkdownElementBuilder() = default;
    // A view for the element (with `parent` as its parent), or null to let
    // the renderer draw the element its usual way.
    virtual QWidget *visitElementAfterWithContext(const AiMarkdownElement &element, QWidget *parent) = 0;
};

// Builders by tag ("pre").
using AiMarkdownBuilderMap = QHash<QString, std::shared_ptr<AiMarkdownElementBuilder>>;

} // namespace orvane
