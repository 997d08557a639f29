#pragma once

#include "app/ai/blocks/ai_markdown_style_sheet.h"

class QWidget;

namespace orvane {

class ChangelogMarkdownStyleHelper {
public:
    // The look of release notes: the chat renderer's, with the notes' body,
    // level-3 headings, bullets, block spacing and list indent.
    static AiMarkdownStyleSheet styleSheet(const QWidget *context = nullptr);
};

} // namespace orvane
