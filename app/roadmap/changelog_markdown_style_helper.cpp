#include "app/roadmap/changelog_markdown_style_helper.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace orvane {

ChangelogMarkdownStyle ChangelogMarkdownStyleHelper::styleSheet(const QWidget *)
{
    ChangelogMarkdownStyle style;
    style.textColor = rgba(OrvaneColors::mutedText);
    style.headingColor = rgba(OrvaneColors::text);
    return style;
}

void ChangelogMarkdownStyleHelper::render(QTextDocument &document, const QString &markdown,
                                          const ChangelogMarkdownStyle &style)
{
    document.setDefaultFont(orvaneFont(style.bodySize, 400));
    document.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                   QTextDocument::MarkdownNoHTML));
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextBlockFormat blockFormat = block.blockFormat();
        blockFormat.setLineHeight(style.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        QTextCharFormat charFormat;
        if (blockFormat.headingLevel() > 0) {
            charFormat.setFont(orvaneFont(style.headingSize, 700), QTextCharFormat::FontPropertiesSpecifiedOnly);
            charFormat.setProperty(QTextFormat::FontSizeAdjustment, 0);
            charFormat.setForeground(style.headingColor);
        } else {
            charFormat.setForeground(style.textColor);
        }
        cursor.setBlockFormat(blockFormat);
        cursor.mergeCharFormat(charFormat);
    }
}

} // namespace orvane
