#include "app/roadmap/changelog_markdown_style_helper.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace orvane {

namespace {

// A note is typed by people: an image it names (a local file included) is
// never loaded, only its alt text is shown.
void replaceImagesByText(QTextDocument &document)
{
    struct Image {
        int position;
        int length;
        QString alt;
    };
    QList<Image> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                images.append({fragment.position(), fragment.length(),
                               fragment.charFormat().property(QTextFormat::ImageAltText).toString()});
        }
    }
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // From the end, so earlier positions stay valid.
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        cursor.insertText(it->alt, QTextCharFormat());
    }
    cursor.endEditBlock();
}

} // namespace

ChangelogMarkdownStyle ChangelogMarkdownStyleHelper::styleSheet(const QWidget *)
{
    ChangelogMarkdownStyle style;
    style.textColor = QColor::fromRgba(0xCCD5D2D0);
    style.headingColor = QColor::fromRgba(0xFFF2F2F2);
    return style;
}

void ChangelogMarkdownStyleHelper::render(QTextDocument &document, const QString &markdown,
                                          const ChangelogMarkdownStyle &style)
{
    document.setDefaultFont(orvaneFont(style.bodySize, 400));
    document.setIndentWidth(style.listIndent);
    document.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                   QTextDocument::MarkdownNoHTML));
    replaceImagesByText(document);
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextBlockFormat blockFormat = block.blockFormat();
        blockFormat.setLineHeight(style.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        QTextCharFormat charFormat;
        if (blockFormat.headingLevel() == 3) {
            QFont heading = orvaneFont(style.headingSize, 700);
            heading.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
            charFormat.setFont(heading, QTextCharFormat::FontPropertiesSpecifiedOnly);
            charFormat.setProperty(QTextFormat::FontSizeAdjustment, 0);
            charFormat.setForeground(style.headingColor);
            blockFormat.setTopMargin(style.headingSpaceAbove);
            blockFormat.setBottomMargin(style.headingSpaceBelow);
        } else if (blockFormat.headingLevel() > 0) {
            cursor.setBlockFormat(blockFormat);
            continue;
        } else {
            blockFormat.setBottomMargin(block.textList() ? 0 : style.blockSpacing);
            charFormat.setForeground(style.textColor);
        }
        cursor.setBlockFormat(blockFormat);
        cursor.mergeCharFormat(charFormat);
    }
}

} // namespace orvane
