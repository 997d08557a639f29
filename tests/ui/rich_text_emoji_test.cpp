#include "app/ui/orvane_rich_text_view.h"
#include "app/ui/rich_text_emoji_object.h"
#include "tests/ai/qstring_printer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

int emojiObjectCount(const QTextDocument &document)
{
    int objects = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!RichTextEmojiObject::textOf(it.fragment().charFormat()).isEmpty())
                objects += it.fragment().length();
        }
    }
    return objects;
}

} // namespace

// A view draws each colour emoji as one object (a cluster of code points
// stays one), and reads it back as the emoji: copied text is the text put in.
TEST(RichTextEmojiTest, EachEmojiIsOneObjectThatReadsBackAsItsText)
{
    const struct {
        const char *name;
        QString text;
        int objects;
        // Where the first object sits, and its text.
        int at;
        QString first;
    } cases[] = {
        {"no emoji", QStringLiteral("plain text ☺ and €"), 0, -1, QString()},
        {"between letters", QStringLiteral("a🚀b"), 1, 1, QStringLiteral("🚀")},
        {"skin tone", QStringLiteral("ok 👍🏽"), 1, 3, QStringLiteral("👍🏽")},
        {"keycap and flag", QStringLiteral("1️⃣🇩🇪"), 2, 0, QStringLiteral("1️⃣")},
        {"joined family", QStringLiteral("👨‍👩‍👧 x"), 1, 0, QStringLiteral("👨‍👩‍👧")},
        {"emoji presentation", QStringLiteral("love ❤️"), 1, 5, QStringLiteral("❤️")},
        {"repeated", QStringLiteral("🚀 ").repeated(300), 300, 0, QStringLiteral("🚀")},
    };
    for (const auto &c : cases) {
        OrvaneRichTextView view;
        QTextCursor cursor(view.document());
        OrvaneRichTextView::insertText(cursor, c.text, QTextCharFormat());
        EXPECT_EQ(emojiObjectCount(*view.document()), c.objects) << c.name;
        EXPECT_EQ(view.plainText(), c.text) << c.name;
        EXPECT_EQ(view.textBetween(0, view.textLength()), c.text) << c.name;
        if (c.at >= 0) {
            EXPECT_EQ(view.textBetween(c.at, c.at + 1), c.first) << c.name;
            view.setSelection(c.at, 1);
            EXPECT_EQ(view.selectedText(), c.first) << c.name;
        }
        // Laid out like text: the view has room for it.
        EXPECT_GT(view.heightForWidth(300), 0) << c.name;
    }
}

// A document outside a view (a writer's own) takes emoji as text.
TEST(RichTextEmojiTest, ADocumentWithoutAViewKeepsEmojiAsText)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    OrvaneRichTextView::insertText(cursor, QStringLiteral("a🚀b"), QTextCharFormat());
    EXPECT_EQ(emojiObjectCount(document), 0);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("a🚀b"));
}
