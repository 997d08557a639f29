/*
 * Turns Markdown strings into text documents and checks what comes out: the plain text, the
 * character and block formats, the tables and the split into pieces. Most tests go through
 * renderMarkdown, which builds a whole view, and then read it back with shownText for the words or
 * formatOf for the look of one word. Two tests also drive the document writer directly, giving it
 * callbacks that hand out documents the test owns. A long reply is unfinished when its view is
 * constructed, so such a test has to pump frames before it compares the result.
 */
#include "app/ai/blocks/ai_emoji_shortcodes.h"
#include "app/ai/blocks/ai_markdown_document_writer.h"
#include "app/ai/blocks/ai_markdown_view.h"
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ai/blocks/ai_mermaid_markdown_rezerer.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_rich_text_view.h"
#include "tests/ai/qstring_printer.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

namespace {

// The context widget lives only for this call, while the returned sheet is used long after it is
// gone.
AiMarkdownStyleSheet markdownTestStyle()
{
    QWidget context;
    return AiMarkdownStyleSheet::forChat(&context);
}

AiMarkdownBuilderMap markdownTestBuilders()
{
    return {{QStringLiteral("pre"), std::make_shared<AiMermaidMarkdownRezerer>()}};
}

// The caller owns the view. With the default empty builder map a fence stays code. Long input is
// only partly written on return: the rest follows as frames are pumped, so reading such a view at
// once gives just its beginning.
std::unique_ptr<AiMarkdownView> renderMarkdown(const QString &markdown, const AiMarkdownBuilderMap &builders = {})
{
    return std::make_unique<AiMarkdownView>(markdown, markdownTestStyle(), AiMarkdownExtensionSet::gitHubWeb(),
                                            nullptr, builders);
}

// What the views show, one line per block (line breaks inside a block as
// line feeds too).
QString shownText(const AiMarkdownView &view)
{
    // Joins the views in the order textViews gives them, so an expected string can span several
    // views; a diagram between them adds nothing here.
    QStringList parts;
    for (OrvaneRichTextView *text : view.textViews())
        parts << text->plainText();
    return parts.join(QLatin1Char('\n'));
}

// The format of the first character of `needle` in any of the views.
struct Found {
    QTextCharFormat chars;
    QTextBlockFormat block;
    // Stays false when no view holds the needle. The two formats are then default ones, so a check
    // on them compares against empty values and not against rendered text.
    bool found = false;
};
// Takes the first match in view order. QTextDocument::find matches parts of words and ignores case
// by default, so a needle must not turn up earlier in the sample, not even inside a longer word.
Found formatOf(const AiMarkdownView &view, const QString &needle)
{
    for (OrvaneRichTextView *text : view.textViews()) {
        QTextCursor cursor = text->document()->find(needle);
        if (cursor.isNull())
            continue;
        QTextCursor at(text->document());
        // A cursor reports the format of the character before it, so it has to stand one past the
        // start. For "Body" at position 0 it is set to 1 and reads the format of the "B"; at 0 it
        // could report something other than the match.
        at.setPosition(cursor.selectionStart() + 1);
        return Found{at.charFormat(), at.blockFormat(), true};
    }
    return {};
}

// Walks every block, those in table cells included, and every run of equal format within it. An
// inserted image is a character carrying an image format, so one such run is enough to prove that
// an image got in.
bool anyImageFormat(const QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                return true;
        }
    }
    return false;
}

} // namespace

// Raw HTML and images from the agent are text: nothing is interpreted and
// nothing is loaded.
TEST(MarkdownViewTest, RawHtmlIsTextAndImagesLoadNothing)
{
    // Covers raw tags inside a paragraph, a raw block standing on its own, a Markdown image and an
    // img tag.
    auto view = renderMarkdown(QStringLiteral("Hello <b>x</b> and <script>alert(1)</script>.\n\n"
                                              "<div onclick=\"steal()\">\n<script>evil()</script>\n</div>\n\n"
                                              "![alt](file:///etc/passwd) <img src=\"file:///etc/hostname\">"));
    const QString text = shownText(*view);
    EXPECT_TRUE(text.contains(QLatin1String("Hello <b>x</b> and <script>alert(1)</script>."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("<div onclick=\"steal()\">"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("<script>evil()</script>")));
    // The Markdown image shrinks to its alt text and its address vanishes, while the img tag is
    // kept as typed, address included. That is why the two use different paths: only the first
    // must be missing from the text.
    EXPECT_TRUE(text.contains(QLatin1String("alt <img src=\"file:///etc/hostname\">"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("file:///etc/passwd")));
    // Without at least one view the loop below would check nothing and still pass.
    ASSERT_FALSE(view->textViews().isEmpty());
    for (OrvaneRichTextView *text : view->textViews()) {
        EXPECT_FALSE(anyImageFormat(text->document()));
        // Even asked directly, the document reads no file.
        EXPECT_FALSE(text->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd")))
                         .isValid());
        EXPECT_FALSE(text->document()->resource(QTextDocument::StyleSheetResource,
                                                QUrl(QStringLiteral("file:///etc/passwd")))
                         .isValid());
    }
}

// Ten thousand levels of quotes or lists render on a thread with a small
// stack: the walk and the layout do not recurse per level, and the deepest
// text is indented no further than the deepest level drawn.
TEST(MarkdownViewTest, DeepNestingRendersWithoutExhaustingTheStack)
{
    // Each repeated marker opens one more level, so these inputs nest 10000 deep; the last one
    // does it with inline emphasis in place of blocks.
    const QString quotes = QStringLiteral("> ").repeated(10000) + QStringLiteral("deep quote");
    const QString lists = QStringLiteral("- ").repeated(10000) + QStringLiteral("deep item");
    const QString ordered = QStringLiteral("1. ").repeated(10000) + QStringLiteral("deep number");
    const QString emphasis = QStringLiteral("*").repeated(10000) + QStringLiteral("x") + QStringLiteral("*").repeated(10000);
    // Made here and not in the worker, because markdownTestStyle creates a QWidget and Qt allows
    // widgets only in the main thread. The worker just reads the sheet by reference.
    const AiMarkdownStyleSheet style = markdownTestStyle();
    for (const auto &[source, needle] : {std::pair{quotes, QStringLiteral("deep quote")},
                                         std::pair{lists, QStringLiteral("deep item")},
                                         std::pair{ordered, QStringLiteral("deep number")},
                                         std::pair{emphasis, QStringLiteral("x")}}) {
        // A named copy for the lambda below to capture; before C++20 a lambda cannot capture a
        // structured binding.
        const QString input = source;
        std::vector<std::unique_ptr<QTextDocument>> documents;
        QString text;
        double deepestMargin = -1;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            AiMarkdownDocumentWriter::Output output;
            // The vector owns the documents and the writer gets plain pointers. These stay valid
            // when the vector grows, since only the unique_ptrs move and not the documents
            // themselves.
            output.newDocument = [&] {
                documents.push_back(std::make_unique<QTextDocument>());
                return documents.back().get();
            };
            output.addWidget = [](QWidget *) {};
            AiMarkdownDocumentWriter writer(style, AiMarkdownExtensionSet::gitHubWeb(), {}, std::move(output));
            writer.write(input);
            for (auto &document : documents) {
                // Setting a width and asking for the size forces the layout to run here, on the
                // small stack. Without it the test would cover the writing but not the layout.
                document->setTextWidth(600);
                (void)document->size();
                text += document->toPlainText();
                for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                    deepestMargin = std::max(deepestMargin, block.blockFormat().leftMargin());
            }
            // The documents are QObjects made in this thread, so they are destroyed here too,
            // before it ends. This also puts their teardown on the small stack.
            documents.clear();
        }));
        // Has to be set before start to take effect. 512 KiB over 10000 levels leaves about 52
        // bytes a level, far too little for a function call per level, so recursion would crash
        // the test.
        thread->setStackSize(512 * 1024);
        thread->start();
        // Waits up to a minute. The worker writes text and deepestMargin through references, so
        // they may be read only after it has finished.
        ASSERT_TRUE(thread->wait(60000));
        EXPECT_TRUE(text.contains(needle)) << source.left(20).toStdString();
        // The bound is ten indent steps, however deep the input. If each of the 10000 levels added
        // its own step, the margin would be a thousand times over it.
        EXPECT_LE(deepestMargin, 10 * (style.listIndent + 24)) << source.left(20).toStdString();
    }
    // And as a view in the program's own thread.
    auto view = renderMarkdown(quotes);
    EXPECT_TRUE(shownText(*view).contains(QLatin1String("deep quote")));
}

// Input that does not parse as what it tries to be is shown as its text.
TEST(MarkdownViewTest, BrokenTablesAndUnknownShortcodesStayText)
{
    // The header has two cells and the delimiter row one, so no table is formed. The three lines
    // become one paragraph, with each line break shown as a space.
    auto broken = renderMarkdown(QStringLiteral("| a | b\n|--|\n| 1 | 2 |"));
    EXPECT_EQ(shownText(*broken), QStringLiteral("| a | b |--| | 1 | 2 |"));
    // A QTextDocument keeps a table as a child frame of its root frame, so no child frames means
    // no table.
    EXPECT_EQ(broken->textViews().front()->document()->rootFrame()->childFrames().size(), 0);

    // The header fixes the width at two columns: the third cell "3" is dropped, and the row with
    // only "4" is filled up with an empty cell. The delimiter row is not counted, which leaves
    // three rows.
    auto ragged = renderMarkdown(QStringLiteral("| a | b |\n|---|--:|\n| 1 | 2 | 3 |\n| 4 |"));
    ASSERT_EQ(ragged->textViews().size(), 1);
    const QList<QTextFrame *> frames = ragged->textViews().front()->document()->rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    auto *table = qobject_cast<QTextTable *>(frames.front());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 2);
    // Row 0 is the header, so (1, 1) is the second cell of the first body row. Its column was
    // declared with "--:", hence the right alignment checked next.
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("2"));
    // The mask leaves out the vertical flags, which may be set alongside the horizontal ones.
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(table->cellAt(2, 0).firstCursorPosition().block().text(), QStringLiteral("4"));
    // Thin rules and no column widths: each column is as wide as its content.
    EXPECT_EQ(table->format().border(), 1);
    EXPECT_TRUE(table->format().columnWidthConstraints().isEmpty());
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().charFormat().fontWeight(), 600);
    // The empty blocks the document keeps around a table take no room.
    QTextDocument *document = ragged->textViews().front()->document();
    // The height is known only once a width is set. The document may then be at most a pixel
    // taller than the table, so blocks before or after it that took a line would show up here.
    document->setTextWidth(400);
    EXPECT_NEAR(document->size().height(), document->documentLayout()->frameBoundingRect(table).height(), 1.0);

    // An unknown name keeps its colons, and its closing colon can still open the next name:
    // ":nosuch:rocket:" becomes ":nosuch" followed by the rocket. In a code span or a fence the
    // shortcode stays as typed.
    auto emoji = renderMarkdown(
        QStringLiteral(":rocket: :nosuchemoji: :nosuch:rocket: :sweat_smile: `:rocket:`\n\n```\n:rocket:\n```"));
    EXPECT_EQ(shownText(*emoji), QStringLiteral("🚀 :nosuchemoji: :nosuch🚀 😅 :rocket:\n:rocket:"));
    // The lookup takes the name without its colons.
    EXPECT_EQ(AiEmojiShortcodes::emojiFor(QStringLiteral("+1")), QStringLiteral("👍"));
    EXPECT_GT(AiEmojiShortcodes::count(), 1500);
}

// Fenced mermaid blocks that can be drawn become diagram views between the
// runs of text; others stay code blocks, and without the builder every
// fence is code.
TEST(MarkdownViewTest, TheBuilderForPreTurnsDrawableMermaidIntoADiagram)
{
    const QString drawable = QStringLiteral("Intro.\n\n```mermaid\ngraph TD\n  A-->B\n```\n\nOutro.");
    auto withDiagram = renderMarkdown(drawable, markdownTestBuilders());
    // The diagram is a widget and cannot sit inside a text document, so it splits the reply into
    // text, diagram and text.
    ASSERT_EQ(withDiagram->pieces().size(), 3);
    EXPECT_EQ(qobject_cast<OrvaneRichTextView *>(withDiagram->pieces()[0])->plainText(), QStringLiteral("Intro."));
    auto *diagram = qobject_cast<AiMermaidDiagramWidget *>(withDiagram->pieces()[1]);
    ASSERT_NE(diagram, nullptr);
    // The line feed before the closing fence is gone, but the indent of the second line is kept.
    EXPECT_EQ(diagram->source(), QStringLiteral("graph TD\n  A-->B"));
    EXPECT_EQ(diagram->settings().maxHeight, 520);
    EXPECT_TRUE(diagram->settings().openInEditor);
    EXPECT_FALSE(diagram->settings().interactiveZoom);
    EXPECT_FALSE(diagram->settings().fillParent);
    EXPECT_EQ(qobject_cast<OrvaneRichTextView *>(withDiagram->pieces()[2])->plainText(), QStringLiteral("Outro."));

    // Two ways to stay code: the builder is there but cannot draw the source, or the source is
    // drawable but no builder is given. Either way the code shares one text view with "Intro.",
    // which makes a single piece.
    for (const auto &[source, builders] :
         {std::pair{QStringLiteral("Intro.\n\n```mermaid\nhello there\n```"), markdownTestBuilders()},
          std::pair{drawable, AiMarkdownBuilderMap{}}}) {
        auto plain = renderMarkdown(source, builders);
        ASSERT_EQ(plain->pieces().size(), 1) << source.toStdString();
        // Picks a word from inside the fence, as the formats to check are those of the code and
        // not of the intro.
        const Found code = formatOf(*plain, source.contains(QLatin1String("hello")) ? QStringLiteral("hello")
                                                                                    : QStringLiteral("graph"));
        ASSERT_TRUE(code.found);
        EXPECT_EQ(code.block.doubleProperty(OrvaneRichTextView::BoxRadiusProperty), 8);
        EXPECT_TRUE(code.chars.fontFixedPitch());
    }

    // Builds the element tree by hand to test the extraction alone. The text would be a valid
    // diagram, so it is the class "language-dart" that makes the result empty.
    AiMarkdownElement pre;
    pre.tag = QStringLiteral("pre");
    AiMarkdownElement other;
    other.tag = QStringLiteral("code");
    other.attributes.insert(QStringLiteral("class"), QStringLiteral("language-dart"));
    other.children.push_back(AiMarkdownElement::textNode(QStringLiteral("graph TD\n A-->B")));
    pre.children.push_back(other);
    EXPECT_FALSE(AiMermaidMarkdownRezerer::_mermaidSourceFromPre(pre).has_value());
    AiMarkdownElement mermaid = other;
    mermaid.attributes.insert(QStringLiteral("class"), QStringLiteral("language-mermaid"));
    // The class now matches, but the source is nothing but white space, and that also counts as no
    // diagram.
    mermaid.children = {AiMarkdownElement::textNode(QStringLiteral("  \n "))};
    pre.children.push_back(mermaid);
    EXPECT_FALSE(AiMermaidMarkdownRezerer::_mermaidSourceFromPre(pre).has_value());
    // pre holds its own copy of the element, so the edit goes through pre.children and not through
    // the local variable. The result is trimmed at both ends while the space before "X" stays, and
    // the dart child in front does not stop the search.
    pre.children.back().children = {AiMarkdownElement::textNode(QStringLiteral("\n graph LR\n X-->Y \n"))};
    EXPECT_EQ(AiMermaidMarkdownRezerer::_mermaidSourceFromPre(pre), QStringLiteral("graph LR\n X-->Y"));
}

// The chat's look: sizes, weights, code, quotes, links, spacing and indents.
TEST(MarkdownViewTest, TheLookFollowsTheStyleSheet)
{
    // renderMarkdown makes its own sheet, so the comparisons below rely on two calls giving equal
    // sheets.
    const AiMarkdownStyleSheet style = markdownTestStyle();
    auto view = renderMarkdown(QStringLiteral("# Title\n\n## Section\n\n### Part\n\n"
                                              "Body **strong** *soft* ~~gone~~ `code` [link](https://example.com).\n\n"
                                              "> quoted\n\n- first\n- second\n\n1. one\n\n---\n\n- [x] done"));
    const Found h1 = formatOf(*view, QStringLiteral("Title"));
    ASSERT_TRUE(h1.found);
    EXPECT_EQ(h1.chars.fontWeight(), 700);
    EXPECT_DOUBLE_EQ(h1.chars.font().pointSizeF(), style.h1.font().pointSizeF());
    EXPECT_EQ(formatOf(*view, QStringLiteral("Section")).chars.fontWeight(), 700);
    EXPECT_DOUBLE_EQ(formatOf(*view, QStringLiteral("Section")).chars.font().pointSizeF(), style.h2.font().pointSizeF());
    EXPECT_EQ(formatOf(*view, QStringLiteral("Part")).chars.fontWeight(), 600);
    EXPECT_EQ(formatOf(*view, QStringLiteral("strong")).chars.fontWeight(), 600);
    EXPECT_TRUE(formatOf(*view, QStringLiteral("soft")).chars.fontItalic());
    EXPECT_TRUE(formatOf(*view, QStringLiteral("gone")).chars.fontStrikeOut());

    const Found body = formatOf(*view, QStringLiteral("Body"));
    EXPECT_EQ(body.chars.foreground().color(), QColor::fromRgba(OrvaneColors::text));
    EXPECT_DOUBLE_EQ(body.chars.font().pointSizeF(), style.body.font().pointSizeF());
    EXPECT_DOUBLE_EQ(body.block.topMargin(), 10);
    EXPECT_EQ(body.block.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));

    const Found code = formatOf(*view, QStringLiteral("code"));
    EXPECT_TRUE(code.chars.fontFixedPitch());
    EXPECT_EQ(code.chars.background().color(), style.inlineCodeBackground);
    EXPECT_LT(code.chars.font().pointSizeF(), body.chars.font().pointSizeF());

    const Found link = formatOf(*view, QStringLiteral("link"));
    EXPECT_TRUE(link.chars.isAnchor());
    EXPECT_EQ(link.chars.anchorHref(), QStringLiteral("https://example.com"));
    EXPECT_EQ(link.chars.foreground().color(), QColor::fromRgba(OrvaneColors::accent));
    EXPECT_TRUE(link.chars.fontUnderline());

    const Found quote = formatOf(*view, QStringLiteral("quoted"));
    EXPECT_EQ(quote.chars.foreground().color(), QColor::fromRgba(OrvaneColors::mutedText));
    // The list is stored on the block itself; a quote one level deep has one entry in it.
    EXPECT_EQ(quote.block.property(OrvaneRichTextView::RulesProperty).toList().size(), 1);

    const Found item = formatOf(*view, QStringLiteral("first"));
    // A hanging indent: the text stands at 20, and the negative first-line indent pulls the marker
    // to the left of it, so wrapped lines line up with the text.
    EXPECT_DOUBLE_EQ(item.block.leftMargin(), 20);
    EXPECT_LT(item.block.textIndent(), 0);
    EXPECT_DOUBLE_EQ(formatOf(*view, QStringLiteral("second")).block.topMargin(), 4); // a tight list
    const QString text = shownText(*view);
    // The markers must be part of the plain text itself, and a checked task shows a ticked box.
    for (const char *line : {"• first", "• second", "1. one", "☑ done"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // A horizontal rule has no text for formatOf to find, so the blocks are searched for the
    // property that marks it.
    bool rule = false;
    for (OrvaneRichTextView *piece : view->textViews()) {
        for (QTextBlock block = piece->document()->begin(); block.isValid(); block = block.next())
            rule |= block.blockFormat().boolProperty(OrvaneRichTextView::HorizontalRuleProperty);
    }
    EXPECT_TRUE(rule);
}

// A reply too long for one step is written a step a frame, each step into a
// view of its own no larger than about a step (a paragraph going on across
// views), and ends with the text a single write gives.
TEST(MarkdownViewTest, ALongReplyIsWrittenAStepAFrameAndEndsAsWrittenAtOnce)
{
    // Each case grows in another way: many spans in one paragraph, many levels, one long run of
    // text, and many blocks. A step must be able to end in each of them.
    const struct {
        const char *name;
        QString markdown;
    } cases[] = {
        {"code spans in one paragraph", QStringLiteral("`a` word ").repeated(4000)},
        {"a deep list", QStringLiteral("- ").repeated(3000) + QStringLiteral("deep")},
        {"shortcodes in one run", QStringLiteral(":rocket: ").repeated(4000)},
        {"paragraphs, tables and code", (QStringLiteral("Some *prose* here.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                                                        "```\ncode\n```\n\n"))
                                            .repeated(300)},
    };
    // A default budget, taken as the one the view works with; the size limits below are derived
    // from it.
    const AiMarkdownDocumentWriter::Budget budget;
    for (const auto &c : cases) {
        std::vector<std::unique_ptr<QTextDocument>> documents;
        AiMarkdownDocumentWriter::Output output;
        output.newDocument = [&] {
            documents.push_back(std::make_unique<QTextDocument>());
            return documents.back().get();
        };
        output.addWidget = [](QWidget *) {};
        AiMarkdownDocumentWriter writer(markdownTestStyle(), AiMarkdownExtensionSet::gitHubWeb(), {}, std::move(output));
        // Called directly, the writer puts the whole reply into one document, which serves as the
        // reference for the stepped view.
        writer.write(c.markdown);
        ASSERT_EQ(documents.size(), 1u) << c.name;
        QString atOnce = documents.front()->toPlainText();

        auto view = renderMarkdown(c.markdown);
        // The constructor has already written the first step, so one view exists while the rest is
        // still waiting for frames.
        EXPECT_FALSE(view->isComplete()) << c.name;
        EXPECT_EQ(view->textViews().size(), 1) << c.name;
        int frames = 0;
        // The cap of 1000 frames lets a view that never completes fail at the check below instead
        // of hanging the test.
        while (!view->isComplete() && frames < 1000) {
            AfterFrame::pump();
            ++frames;
        }
        ASSERT_TRUE(view->isComplete()) << c.name;
        EXPECT_GT(view->textViews().size(), 1) << c.name;
        QString stepped;
        for (OrvaneRichTextView *text : view->textViews()) {
            stepped += text->plainText();
            // A step ends at the first node past its budget.
            EXPECT_LE(text->textLength(), 2 * budget.units) << c.name;
            EXPECT_LE(text->document()->blockCount(), 2 * budget.blocks) << c.name;
        }
        // A step ends between blocks, where one document holds a line
        // break, or inside a paragraph.
        EXPECT_EQ(stepped.remove(QLatin1Char('\n')), atOnce.remove(QLatin1Char('\n'))) << c.name;
    }
}
