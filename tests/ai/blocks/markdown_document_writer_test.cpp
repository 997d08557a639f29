#include "app/ai/blocks/ai_chat_styled_prose_widget.h"
#include "app/ai/blocks/ai_markdown_document_writer.h"
#include "app/ui/orvane_rich_text_view.h"
#include "tests/ai/blocks/markdown_document_dump.h"
#include "tests/ai/blocks/markdown_document_writer_golden.h"
#include "tests/ai/qstring_printer.h"

#include <QFile>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

using namespace orvane;

namespace {

struct WriterSample {
    const char *name;
    const char *markdown;
};

// Markdown of every kind the writer draws, nested in the ways that decide
// where list markers and quote rules go.
const WriterSample kWriterSamples[] = {
    {"inline runs", "Plain **strong** *soft* ***both*** ~~gone~~ `code` `a` `b` [link](https://x.dev) "
                    "**`bold code`** :rocket: :nosuch: a:b:rocket: <b>raw</b> ![alt *x*](y.png)\\\nafter break\nsoft"},
    {"headings", "# One\n\n## Two *x*\n\n### Three `c`\n\n#### Four\n\nBody."},
    {"tight and loose lists", "- a\n- b\n  - c\n  - d\n- e\n\n1. one\n\n2. two\n\n   second paragraph\n3. three"},
    {"ordered starts", "7. seven\n8. eight\n   1. inner\n   2. inner two\n\n* star\n+ plus"},
    {"items that open with a list", "- - - a\n    - b\n- 1. c\n  2. d\n-\n- after empty"},
    {"task list", "- [x] done\n- [ ] open\n  - [x] nested"},
    {"quotes with lists", "> quote\n>\n> - item\n>   > inner quote\n>   - sub\n\n> > > deep\n\nafter"},
    {"lists with quotes and code", "- > quoted item\n- ```\n  code in item\n  second\n  ```\n- text\n\n      indented code"},
    {"deep numbers past the drawn levels", "1. 1. 1. 1. 1. 1. 1. 1. 1. 1. 1. 1. deep\n"},
    {"deep quote and list past the drawn levels", "> - > - > - > - > - > - > - x\n> - > - y"},
    {"fenced code", "Intro\n\n```dart\nvoid main() {\n  print(1);\n}\n```\n\n```\n:rocket: `x`\n```"},
    {"html block and rule", "<div>\n<p>hi</p>\n</div>\n\n---\n\ntext\n\n***"},
    {"table", "| a | *b* | c |\n|:--|:-:|--:|\n| 1 | `2` | 3 |\n| 4 |\n\nafter table"},
    {"table in a list", "- item\n\n  | x | y |\n  |---|---|\n  | 1 | 2 |\n- next"},
    {"line endings and frame marks", "a\r\nb\u2029c \xef\xbf\xbc d"},
};

AiMarkdownStyleSheet writerTestStyle()
{
    QWidget context;
    AiMarkdownStyleSheet style = AiMarkdownStyleSheet::forChat(&context);
    // Wider than any marker drawn here, so item margins do not depend on
    // the width of a marker in the fonts installed.
    style.listIndent = 64;
    return style;
}

QString writerDump(const QString &markdown)
{
    std::vector<std::unique_ptr<QTextDocument>> documents;
    QStringList parts;
    AiMarkdownDocumentWriter::Output output;
    output.newDocument = [&] {
        documents.push_back(std::make_unique<QTextDocument>());
        // A document with a layout, as a shown view has.
        (void)documents.back()->documentLayout();
        return documents.back().get();
    };
    output.addWidget = [](QWidget *) {};
    AiMarkdownDocumentWriter writer(writerTestStyle(), AiMarkdownExtensionSet::gitHubWeb(), {}, std::move(output));
    writer.write(markdown);
    for (const auto &document : documents)
        parts << test::markdownDocumentDump(*document);
    return parts.join(QStringLiteral("\n--- next document\n"));
}

} // namespace

// The documents the writer fills hold the same text in the same formats as
// they always have, whatever way the writer goes through the markdown.
// ORVANE_WRITER_GOLDEN_OUT=<file> writes the dumps in the golden header's
// form, for a change that means to alter what is drawn.
TEST(MarkdownDocumentWriterTest, DocumentsKeepTheirTextAndFormats)
{
    ASSERT_EQ(std::size(kWriterSamples), std::size(kMarkdownWriterGolden));
    const QString out = qEnvironmentVariable("ORVANE_WRITER_GOLDEN_OUT");
    QString golden;
    for (size_t i = 0; i < std::size(kWriterSamples); ++i) {
        const QString dump = writerDump(QString::fromUtf8(kWriterSamples[i].markdown));
        golden += QStringLiteral("    R\"golden(") + dump + QStringLiteral(")golden\",\n");
        EXPECT_EQ(dump, QString::fromUtf8(kMarkdownWriterGolden[i])) << kWriterSamples[i].name;
    }
    if (!out.isEmpty()) {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(golden.toUtf8());
    }
}
