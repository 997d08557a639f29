/*
 * Renders one note in a ChangelogMarkdownView, then checks the visible text through plainText()
 * and the formats of the first document's blocks.
 */
#include "app/ai/blocks/ai_markdown_style_sheet.h"
#include "app/roadmap/changelog_markdown_view.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// An image sits in a QTextDocument as a fragment with an image format, so a count of zero means no
// picture was built at all, not even one that failed to load.
int imageFragments(const QTextDocument &document)
{
    int images = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            images += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    }
    return images;
}

} // namespace

// Notes are typed by people: nothing they name is loaded, and markup they
// type is shown as the text it is.
TEST(ChangelogMarkdownTest, ImagesShowAsTheirAltTextAndHtmlAsText)
{
    ChangelogMarkdownView view(QStringLiteral(
        "### New\n\nSee ![the new panel](file:///etc/passwd) and ![](file:///x)\n\n<img src=x>\n\n- one\n\n#### Small"));
    view.resize(400, 300);
    (void)view.grab();
    const QString text = view.plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("See the new panel and"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<img src=x>")));
    ASSERT_FALSE(view.documents().isEmpty());
    const QTextDocument &document = *view.documents().first();
    EXPECT_EQ(imageFragments(document), 0);
    // toHtml() also writes out targets held in formats, so a path kept behind the alt text would
    // show up here.
    EXPECT_FALSE(document.toHtml().contains(QStringLiteral("passwd")));
    // The notes' own look: level-3 headings near-white and spaced, bullets
    // dimmer than the text; level 4 keeps the renderer's heading.
    const QTextBlock heading = document.begin();
    EXPECT_EQ(heading.text(), QStringLiteral("New"));
    EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), QColor::fromRgba(0xFFF2F2F2));
    EXPECT_EQ(heading.blockFormat().bottomMargin(), 6);
    // Both start out invalid: with no bullet found, the colour comparison fails, and a missing
    // heading stops at the assertion before its fragment is read.
    QColor bullet;
    QTextBlock small;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().startsWith(QStringLiteral("•")))
            bullet = block.begin().fragment().charFormat().foreground().color();
        if (block.text() == QStringLiteral("Small"))
            small = block;
    }
    // fromRgba() reads alpha from the top byte: 0x99 is 153 of 255, or 60% opaque.
    EXPECT_EQ(bullet, QColor::fromRgba(0x99D5D2D0));
    ASSERT_TRUE(small.isValid());
    EXPECT_EQ(small.begin().fragment().charFormat().fontWeight(), AiMarkdownStyleSheet::forChat(nullptr).h3.weight);
}
