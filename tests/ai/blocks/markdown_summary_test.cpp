#include "app/ai/blocks/ai_chat_styled_prose_widget.h"
#include "app/ai/blocks/ai_code_block_box.h"
#include "app/ai/blocks/ai_markdown_code_fence_helper.h"
#include "app/ai/blocks/ai_markdown_style_sheet.h"
#include "app/ai/blocks/ai_markdown_summary_widget.h"
#include "app/ai/blocks/ai_markdown_view.h"
#include "app/ai/blocks/ai_message_block_factory.h"
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/core/after_frame.h"
#include "app/platform/url_launcher.h"
#include "app/ui/orvane_rich_text_view.h"
#include "app/ui/orvane_selection_area.h"
#include "tests/ai/qstring_printer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollArea>
#include <QSemaphore>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Collects what reaches the desktop while it lives.
struct OpenedLinks {
    QStringList urls;
    OpenedLinks()
    {
        UrlLauncher::setOpenerForTest([this](const QUrl &url) {
            urls << url.toString();
            return true;
        });
    }
    ~OpenedLinks() { UrlLauncher::setOpenerForTest({}); }
};

QString summaryOfLength(qsizetype length)
{
    QString text = QStringLiteral("# Report\n\n");
    while (text.size() < length)
        text += QStringLiteral("The login screen now checks the password before it signs in. ");
    return text.left(length);
}

bool showsStyledProse(const AiMarkdownSummaryWidget &summary)
{
    return summary.body() && summary.body()->findChild<AiChatStyledProseWidget *>() &&
           !summary.body()->findChild<AiMarkdownView *>();
}

bool showsMarkdown(const AiMarkdownSummaryWidget &summary)
{
    return summary.body() && summary.body()->findChild<AiMarkdownView *>() &&
           !summary.body()->findChild<AiChatStyledProseWidget *>();
}

// The text of every rich text view shown, in order.
QString summaryText(const AiMarkdownSummaryWidget &summary)
{
    QStringList parts;
    for (OrvaneRichTextView *view : summary.body()->findChildren<OrvaneRichTextView *>())
        parts << view->plainText();
    return parts.join(QLatin1Char('\n'));
}

OrvaneSelectionArea *summaryArea(const AiMarkdownSummaryWidget &summary)
{
    return qobject_cast<OrvaneSelectionArea *>(summary.body());
}

// A point in the middle of the link to `href`, in the view's coordinates.
QPoint linkPoint(OrvaneRichTextView *view, const QString &href)
{
    (void)view->linkAt(QPoint()); // lays the document out at the shown width
    QTextDocument *document = view->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            const int inBlock = fragment.position() + fragment.length() / 2 - block.position();
            const QTextLine line = block.layout()->lineForTextPosition(inBlock);
            const QPointF origin = document->documentLayout()->blockBoundingRect(block).topLeft();
            return (origin + QPointF(line.cursorToX(inBlock), line.y() + line.height() / 2)).toPoint();
        }
    }
    return QPoint(-1, -1);
}

// Waits until the workers have run what was handed to them; their replies
// reach the window with its next events.
void workersDone()
{
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
}

// Holds every thread of the shared pool while it lives (or until let go),
// so that work handed to a worker waits.
struct HeldWorkers {
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore gate;
    bool held = true;

    HeldWorkers()
    {
        for (int i = 0; i < threads; ++i) {
            pool->start([this] {
                started.release();
                gate.acquire();
            });
        }
        started.acquire(threads);
    }
    ~HeldWorkers() { letGo(); }
    void letGo()
    {
        if (!std::exchange(held, false))
            return;
        gate.release(threads);
        workersDone();
    }
};

// Frames until every step is written.
void pumpFrames(int frames = 1000)
{
    for (int frame = 0; frame < frames; ++frame) {
        QApplication::processEvents();
        if (AfterFrame::pendingCount() == 0)
            return;
        AfterFrame::pump();
    }
}

// What the markdown view over `source` shows once every step is written.
QString markdownViewText(const QString &source)
{
    QWidget context;
    AiMarkdownView view(source, AiMarkdownStyleSheet::forChat(&context), AiMarkdownExtensionSet::gitHubWeb(),
                        nullptr);
    pumpFrames();
    QStringList parts;
    for (OrvaneRichTextView *text : view.textViews())
        parts << text->plainText();
    return parts.join(QLatin1Char('\n'));
}

QString longReply(const QString &unit, qsizetype length)
{
    return QStringLiteral("# Report\n\n") + unit.repeated(length / unit.size() + 1);
}

struct SummaryWindow {
    QWidget window;
    AiMarkdownSummaryWidget *summary;
    explicit SummaryWindow(const QString &markdown, int height = 700)
    {
        auto *layout = new QVBoxLayout(&window);
        summary = new AiMarkdownSummaryWidget(markdown, false);
        layout->addWidget(summary);
        layout->addStretch(1);
        window.resize(520, height);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        AfterFrame::pump();
        QApplication::processEvents();
        AfterFrame::pump();
    }
    QPoint inWindow(QWidget *widget, const QPoint &pos) const { return widget->mapTo(&window, pos); }
};

} // namespace

// A long finished summary paints as styled prose first and as markdown two
// frames later; one frame is not enough. A short one is markdown at once.
TEST(MarkdownSummaryTest, ALongSummaryTurnsIntoMarkdownTwoFramesLater)
{
    AfterFrame::pump();
    AiMarkdownSummaryWidget summary(summaryOfLength(1500), false);
    EXPECT_FALSE(summary.isRichPaintReady());
    EXPECT_TRUE(showsStyledProse(summary));
    EXPECT_TRUE(summaryText(summary).startsWith(QLatin1String("# Report")));
    AfterFrame::pump();
    EXPECT_TRUE(showsStyledProse(summary));
    AfterFrame::pump();
    EXPECT_TRUE(summary.isRichPaintReady());
    ASSERT_TRUE(showsMarkdown(summary));
    EXPECT_TRUE(summaryText(summary).startsWith(QLatin1String("Report\nThe login screen")));
    // The rendered markdown is a selection region of its own.
    AfterFrame::pump();
    EXPECT_TRUE(summaryArea(summary)->isSelectable());

    AiMarkdownSummaryWidget shortOne(summaryOfLength(1199), false);
    EXPECT_TRUE(shortOne.isRichPaintReady());
    EXPECT_TRUE(showsMarkdown(shortOne));

    // New settings start over, and the frames asked for the old ones do not
    // hurry the new ones along.
    AiMarkdownSummaryWidget changing(summaryOfLength(1500), false);
    AfterFrame::pump();
    changing.setMarkdown(summaryOfLength(1600), false);
    AfterFrame::pump();
    EXPECT_TRUE(showsStyledProse(changing));
    AfterFrame::pump();
    EXPECT_TRUE(showsMarkdown(changing));
}

// While streaming, the summary is styled prose whatever its length: headings
// and list markers show as written, only inline code is styled, and the
// prose takes no selection of its own.
TEST(MarkdownSummaryTest, WhileStreamingMarkersShowAsWritten)
{
    AfterFrame::pump();
    const QString markdown = QStringLiteral("# Plan\n\n- first **step**\n- second `step`");
    AiMarkdownSummaryWidget summary(markdown, true);
    AfterFrame::pump();
    AfterFrame::pump();
    ASSERT_TRUE(showsStyledProse(summary));
    EXPECT_EQ(summaryText(summary), QStringLiteral("# Plan\n\n- first **step**\n- second step"));
    EXPECT_FALSE(summaryArea(summary)->isSelectable());

    summary.setMarkdown(markdown, false);
    ASSERT_TRUE(showsMarkdown(summary));
    EXPECT_EQ(summaryText(summary), QStringLiteral("Plan\n• first step\n• second step"));

    // Prose without markdown structure is flowed into paragraphs.
    AiMarkdownSummaryWidget flowed(QStringLiteral("The login screen\nnow checks the password."), true);
    EXPECT_EQ(summaryText(flowed), QStringLiteral("The login screen now checks the password."));
}

// Styled prose cuts fences into code boxes and styles inline code; nothing
// else is markdown to it.
TEST(MarkdownSummaryTest, StyledProseCutsFencesAndStylesInlineCode)
{
    TextStyleSpec style;
    style.size = 13;
    style.lineHeight = 1.55;
    AiChatStyledProseWidget prose(
        QStringLiteral("Run `make` now, *really*.\n```dart\nvoid main() {}\n```\n<b>after</b>\n```\n\n```"), style);
    ASSERT_EQ(prose.pieces().size(), 3);
    auto *first = qobject_cast<OrvaneRichTextView *>(prose.pieces()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->plainText(), QStringLiteral("Run make now, *really*."));
    QTextCursor cursor(first->document());
    cursor.setPosition(5);
    EXPECT_TRUE(cursor.charFormat().fontFixedPitch());
    EXPECT_TRUE(cursor.charFormat().background().style() != Qt::NoBrush);
    cursor.setPosition(1);
    EXPECT_FALSE(cursor.charFormat().fontFixedPitch());
    auto *code = qobject_cast<AiCodeBlockBox *>(prose.pieces()[1]);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->code(), QStringLiteral("void main() {}"));
    EXPECT_EQ(qobject_cast<OrvaneRichTextView *>(prose.pieces()[2])->plainText(), QStringLiteral("<b>after</b>"));
    EXPECT_TRUE(AiChatStyledProseWidget(QStringLiteral(" \n "), style).pieces().isEmpty());
}

// Prose too long for one step is drawn a step a frame, a long stretch in
// views of a step each that together show it whole, and fences still cut it.
TEST(MarkdownSummaryTest, LongStyledProseIsDrawnAStepAFrame)
{
    TextStyleSpec style;
    style.size = 13;
    const struct {
        const char *name;
        QString text;
        QString shown;
    } cases[] = {
        {"code spans", QStringLiteral("`a` word ").repeated(3000), QStringLiteral("a word ").repeated(3000)},
        {"one run without spaces", QString(30000, QLatin1Char('x')), QString(30000, QLatin1Char('x'))},
        {"emoji", QStringLiteral("🚀 ").repeated(9000), QStringLiteral("🚀 ").repeated(9000)},
        {"prose around a fence", QStringLiteral("p ").repeated(6000) + QStringLiteral("\n```\ncode\n```\n") +
                                     QStringLiteral("q ").repeated(6000),
         QStringLiteral("p ").repeated(6000) + QStringLiteral("code") + QStringLiteral("q ").repeated(6000)},
    };
    for (const auto &c : cases) {
        AiChatStyledProseWidget prose(c.text, style);
        EXPECT_FALSE(prose.isComplete()) << c.name;
        int frames = 0;
        while (!prose.isComplete() && frames < 1000) {
            AfterFrame::pump();
            ++frames;
        }
        ASSERT_TRUE(prose.isComplete()) << c.name;
        QString shown;
        for (QWidget *piece : prose.pieces()) {
            if (auto *text = qobject_cast<OrvaneRichTextView *>(piece)) {
                EXPECT_LE(text->textLength(), AiChatStyledProseWidget::kStepUnits) << c.name;
                shown += text->plainText();
            } else if (auto *code = qobject_cast<AiCodeBlockBox *>(piece)) {
                shown += code->code();
            }
        }
        // Each stretch is trimmed, as the text is.
        EXPECT_EQ(shown.remove(QLatin1Char(' ')), QString(c.shown).remove(QLatin1Char(' '))) << c.name;
    }
}

// A long reply's text (its rewrite for the chat, tests and parse) is prepared
// on a worker: while every worker is held the summary is an empty box and
// the frames go on without it; once the worker gives the text the summary
// shows what a view of the rewritten markdown shows.
TEST(MarkdownSummaryTest, ALongSummaryIsPreparedOnAWorkerAndEndsAsBuiltAtOnce)
{
    const struct {
        const char *name;
        QString markdown;
    } cases[] = {
        {"paths and citations", longReply(QStringLiteral("See lib/main.dart and 12:30:lib/app.dart for `run`. "), 40000)},
        {"code spans in one paragraph", longReply(QStringLiteral("`identifier` word "), 40000)},
        {"a deep list", QStringLiteral("- ").repeated(8200) + QStringLiteral("deep")},
    };
    for (const auto &c : cases) {
        auto held = std::make_unique<HeldWorkers>();
        AiMarkdownSummaryWidget summary(c.markdown, false);
        EXPECT_FALSE(summary.isTextPrepared()) << c.name;
        pumpFrames(4);
        EXPECT_TRUE(summary.isRichPaintReady()) << c.name;
        EXPECT_FALSE(summary.isTextPrepared()) << c.name;
        ASSERT_NE(summary.body(), nullptr) << c.name;
        EXPECT_TRUE(summary.body()->findChildren<QWidget *>().isEmpty()) << c.name;

        held->letGo();
        EXPECT_TRUE(summary.isTextPrepared()) << c.name;
        ASSERT_TRUE(showsMarkdown(summary)) << c.name;
        pumpFrames();
        EXPECT_EQ(summaryText(summary), markdownViewText(AiMarkdownCodeFenceHelper::enrichForChat(c.markdown).trimmed()))
            << c.name;
    }
}

// While a long reply streams, what is shown stays until the worker has the
// new text; a text replaced meanwhile is never shown.
TEST(MarkdownSummaryTest, AStreamingLongSummaryKeepsWhatItShowsUntilTheWorkerHasTheNewText)
{
    const QString first = longReply(QStringLiteral("First part of the reply. "), 20000);
    AiMarkdownSummaryWidget summary(first, true);
    workersDone();
    ASSERT_TRUE(summary.isTextPrepared());
    QWidget *shown = summary.body();
    EXPECT_TRUE(summaryText(summary).startsWith(QLatin1String("# Report\n\nFirst part")));

    auto held = std::make_unique<HeldWorkers>();
    summary.setMarkdown(first + QStringLiteral("Second part."), true);
    summary.setMarkdown(first + QStringLiteral("Second part, and a third."), true);
    pumpFrames(4);
    EXPECT_FALSE(summary.isTextPrepared());
    EXPECT_EQ(summary.body(), shown);
    held->letGo();
    // The first worker's text was for a replaced setting: one more round.
    workersDone();
    ASSERT_TRUE(summary.isTextPrepared());
    EXPECT_NE(summary.body(), shown);
    pumpFrames();
    EXPECT_TRUE(summaryText(summary).endsWith(QLatin1String("Second part, and a third.")));

    // The end of streaming keeps the text: the markdown follows without a
    // worker, two frames later.
    summary.setMarkdown(summary.markdown(), false);
    EXPECT_TRUE(summary.isTextPrepared());
    pumpFrames(3);
    EXPECT_TRUE(showsMarkdown(summary));
}

// A summary of blank lines and thematic breaks shows nothing.
TEST(MarkdownSummaryTest, ADecorativeOnlySummaryShowsNothing)
{
    for (const QString &markdown : {QStringLiteral("---\n\n***\n  \n___"), QStringLiteral("  \n\n")}) {
        AiMarkdownSummaryWidget summary(markdown, false);
        ASSERT_NE(summary.body(), nullptr);
        EXPECT_TRUE(summary.body()->findChildren<QWidget *>().isEmpty()) << markdown.toStdString();
        EXPECT_EQ(summary.sizeHint().height(), 0) << markdown.toStdString();
    }
}

// A rebuild with nothing changed gives back the same view; a change of text
// size (the window's height) or of the settings builds a new one.
TEST(MarkdownSummaryTest, AnUnchangedRebuildReturnsTheCachedView)
{
    SummaryWindow w(QStringLiteral("Short **reply** with `code`."));
    QWidget *first = w.summary->body();
    ASSERT_TRUE(showsMarkdown(*w.summary));
    w.summary->rebuild();
    EXPECT_EQ(w.summary->body(), first);
    w.summary->setMarkdown(QStringLiteral("Short **reply** with `code`."), false);
    EXPECT_EQ(w.summary->body(), first);
    w.window.resize(640, 700);
    QApplication::processEvents();
    EXPECT_EQ(w.summary->body(), first);

    w.window.resize(640, 900);
    QApplication::processEvents();
    QWidget *taller = w.summary->body();
    EXPECT_NE(taller, first);
    w.summary->setMarkdown(QStringLiteral("Another reply."), false);
    EXPECT_NE(w.summary->body(), taller);
    EXPECT_EQ(summaryText(*w.summary), QStringLiteral("Another reply."));
}

// Emoji shortcodes show as emoji in text, not in code.
TEST(MarkdownSummaryTest, ShortcodesShowAsEmojiOutsideCode)
{
    AiMarkdownSummaryWidget summary(QStringLiteral("Shipped :rocket: and `:rocket:` :nosuchemoji:"), false);
    EXPECT_EQ(summaryText(summary), QStringLiteral("Shipped 🚀 and :rocket: :nosuchemoji:"));
}

// Link targets: an address without a scheme gets https; only https and
// mailto reach the desktop (http stops at the launcher); other schemes,
// blanks and what does not parse do nothing.
TEST(MarkdownSummaryTest, LinkTargetsOpenOnlyAsSafeAddresses)
{
    struct Case {
        QString target;
        QString opened; // empty: nothing opens
    } cases[] = {
        {QStringLiteral("example.com/x"), QStringLiteral("https://example.com/x")},
        {QStringLiteral("  //example.com/a "), QStringLiteral("https://example.com/a")},
        {QStringLiteral("mailto:a@b.org"), QStringLiteral("mailto:a@b.org")},
        {QStringLiteral("https://example.com/p?q=1"), QStringLiteral("https://example.com/p?q=1")},
        {QStringLiteral("http://example.com/"), QString()},
        {QStringLiteral("file:///etc/passwd"), QString()},
        {QStringLiteral("javascript:alert(1)"), QString()},
        {QStringLiteral("ftp://example.com/"), QString()},
        {QStringLiteral("https://[oops"), QString()},
        {QStringLiteral("   "), QString()},
    };
    for (const Case &c : cases) {
        OpenedLinks opened;
        AiMarkdownSummaryWidget::_openMarkdownLink(c.target);
        EXPECT_EQ(opened.urls, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.target.toStdString();
    }
}

// Inside the summary's selection region a click on a link (press and
// release without a drag) opens it; a drag from the link selects instead.
TEST(MarkdownSummaryTest, ClickingARenderedLinkOpensItAndADragSelects)
{
    SummaryWindow w(QStringLiteral("Read [the guide](example.com/guide) and [that](javascript:alert(1)) first, "
                                   "then [more](<https://[oops>)."));
    ASSERT_TRUE(showsMarkdown(*w.summary));
    OrvaneSelectionArea *area = summaryArea(*w.summary);
    ASSERT_TRUE(area->isSelectable());
    auto *view = w.summary->body()->findChild<OrvaneRichTextView *>();
    ASSERT_NE(view, nullptr);
    const QPoint guide = linkPoint(view, QStringLiteral("example.com/guide"));
    ASSERT_EQ(view->linkAt(guide), QStringLiteral("example.com/guide"));
    QWindow *window = w.window.windowHandle();

    OpenedLinks opened;
    QTest::mouseClick(window, Qt::LeftButton, {}, w.inWindow(view, guide));
    EXPECT_EQ(opened.urls, QStringList{QStringLiteral("https://example.com/guide")});
    for (const QString &refused : {QStringLiteral("javascript:alert(1)"), QStringLiteral("https://[oops")}) {
        const QPoint at = linkPoint(view, refused);
        ASSERT_EQ(view->linkAt(at), refused);
        QTest::mouseClick(window, Qt::LeftButton, {}, w.inWindow(view, at));
    }
    EXPECT_EQ(opened.urls.size(), 1);

    QTest::mousePress(window, Qt::LeftButton, {}, w.inWindow(view, guide));
    QTest::mouseMove(window, w.inWindow(view, guide + QPoint(60, 0)));
    QTest::mouseRelease(window, Qt::LeftButton, {}, w.inWindow(view, guide + QPoint(60, 0)));
    EXPECT_EQ(opened.urls.size(), 1);
    EXPECT_TRUE(area->hasSelection());
    EXPECT_FALSE(area->selectedText().isEmpty());
}

// Without a web view the diagram view shows its source as plain monospace
// code, at most 520 high; the factory makes it for the reply's diagrams.
TEST(MarkdownSummaryTest, TheDiagramShowsItsSourceAsCappedCode)
{
    QString source = QStringLiteral("graph TD\n  A[<b>start</b>]-->B\n");
    for (int i = 0; i < 200; ++i)
        source += QStringLiteral("  B-->N%1\n").arg(i);
    QWidget *made = AiMessageBlockFactory::standard().diagram(source, nullptr);
    std::unique_ptr<QWidget> owner(made);
    auto *diagram = qobject_cast<AiMermaidDiagramWidget *>(made);
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(diagram->objectName(), QStringLiteral("diagram"));
    EXPECT_EQ(diagram->settings().maxHeight, 520);
    auto *code = diagram->findChild<AiCodeBlockBox *>();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->code(), source.trimmed());
    EXPECT_TRUE(code->textView()->plainText().contains(QLatin1String("A[<b>start</b>]")));
    diagram->resize(400, 2000);
    diagram->show();
    QApplication::processEvents();
    EXPECT_LE(code->sizeHint().height(), 520);
    EXPECT_LE(code->height(), 520);
    EXPECT_GT(code->textView()->height(), 520); // the rest scrolls
    EXPECT_EQ(code->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}
