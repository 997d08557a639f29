/*
 * Builds the style sheet for release notes by taking the chat's sheet as a value and overwriting
 * the parts that differ.
 */
#include "app/roadmap/changelog_markdown_style_helper.h"

namespace orvane {

AiMarkdownStyleSheet ChangelogMarkdownStyleHelper::styleSheet(const QWidget *context)
{
    AiMarkdownStyleSheet style = AiMarkdownStyleSheet::forChat(context);
    // Levels 4 to 6 keep the renderer's look.
    style.h4 = style.h3;
    style.body.size = 14;
    style.body.lineHeight = 1.55;
    // The colours are written as AARRGGBB and fromRgba keeps the alpha: 0xCC is 204 of 255, so
    // body text is 80% opaque, and the bullets' 0x99 makes them 60%.
    style.body.color = QColor::fromRgba(0xCCD5D2D0);
    // This copy has to come after the body is set: the heading takes the body's line height of
    // 1.55 from it, and the lines below replace only size, weight, letter spacing and colour.
    style.h3 = style.body;
    style.h3.size = 12;
    style.h3.weight = 700;
    style.h3.letterSpacing = 0.2;
    style.h3.color = QColor::fromRgba(0xFFF2F2F2);
    style.h3SpaceAbove = 4;
    style.h3SpaceBelow = 6;
    style.bulletColor = QColor::fromRgba(0x99D5D2D0);
    style.paragraphSpacing = 12;
    style.listIndent = 20;
    return style;
}

} // namespace orvane
