#include "app/roadmap/changelog_markdown_view.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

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
    ChangelogMarkdownView view(
        QStringLiteral("### New\n\nSee ![the new panel](file:///etc/passwd) and ![](file:///x)\n\n<img src=x>"));
    view.resize(400, view.heightForWidth(400));
    (void)view.grab();
    const QString text = view.plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("See the new panel and"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<img src=x>")));
    EXPECT_EQ(imageFragments(view.document()), 0);
    EXPECT_FALSE(view.document().toHtml().contains(QStringLiteral("passwd")));
    const QTextBlock heading = view.document().begin();
    EXPECT_EQ(heading.blockFormat().headingLevel(), 3);
    EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), QColor::fromRgba(0xFFF2F2F2));
}
