/*
 * Fills one sheet for the chat from the theme's colours and the text sizes CustomTextSize gives
 * for the context widget; fields not set here keep the defaults of the struct.
 */
#include "app/ai/blocks/ai_markdown_style_sheet.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"

namespace orvane {

AiMarkdownStyleSheet AiMarkdownStyleSheet::forChat(const QWidget *context)
{
    AiMarkdownStyleSheet sheet;
    const QColor text = rgba(OrvaneColors::text);
    sheet.body.size = CustomTextSize::size13(context);
    sheet.body.lineHeight = 1.55;
    sheet.body.color = text;
    sheet.h1 = sheet.body;
    sheet.h1.size = CustomTextSize::size16(context);
    sheet.h1.weight = 700;
    sheet.h1.lineHeight = 1.35;
    sheet.h2 = sheet.h1;
    sheet.h2.size = CustomTextSize::size14(context);
    // Level 3 has the body's own size, so it is set apart by its weight of 600 and the 1.35 line
    // height copied from h1.
    sheet.h3 = sheet.h1;
    sheet.h3.size = CustomTextSize::size13(context);
    sheet.h3.weight = 600;
    sheet.inlineCodeBackground = QColor::fromRgba(0xFF11121A);
    sheet.codeBlockBackground = QColor::fromRgba(0xFF11121A);
    sheet.codeBlockText = text;
    sheet.quoteText = rgba(OrvaneColors::mutedText);
    sheet.quoteRule = rgba(OrvaneColors::hairline);
    sheet.tableRule = rgba(OrvaneColors::hairline);
    sheet.linkColor = rgba(OrvaneColors::accent);
    sheet.ruleColor = rgba(OrvaneColors::hairline);
    return sheet;
}

} // namespace orvane
