// The chat's readers of the agent's replies at two sizes: each shape is a
// short unit repeated to 16 k and to 64 k UTF-16 units, and a reader whose
// work grows with its input takes about four times as long on the second.
// Prints the best of five processor times at each size and their ratio
// (budget: at most 5), then the whole summary build of three hostile
// replies (all their steps together: bench/summary_view_blocks gives the
// longest single step). Run a Release build; CI does not run it.
#include "app/ai/blocks/ai_chat_styled_prose_widget.h"
#include "app/ai/blocks/ai_emoji_shortcodes.h"
#include "app/ai/blocks/ai_markdown_code_fence_helper.h"
#include "app/ai/blocks/ai_markdown_document_writer.h"
#include "app/ai/blocks/ai_markdown_summary_widget.h"
#include "app/ai/blocks/ai_markdown_view.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_rich_text_view.h"
#include "bench/bench_timing.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>
#include <QThreadPool>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace orvane;

namespace {

constexpr double kMaxRatio = 5.0;
constexpr int kLayoutWidth = 600;

AiMarkdownStyleSheet benchStyle()
{
    QWidget context;
    return AiMarkdownStyleSheet::forChat(&context);
}

// The writer into documents that have a layout, as shown views have, each
// laid out at the width of a chat column once it is written.
qsizetype writeDocuments(const QString &markdown)
{
    std::vector<std::unique_ptr<QTextDocument>> documents;
    AiMarkdownDocumentWriter::Output output;
    output.newDocument = [&] {
        documents.push_back(std::make_unique<QTextDocument>());
        (void)documents.back()->documentLayout();
        return documents.back().get();
    };
    output.addWidget = [](QWidget *) {};
    AiMarkdownDocumentWriter writer(benchStyle(), AiMarkdownExtensionSet::gitHubWeb(), {}, std::move(output));
    writer.write(markdown);
    qsizetype size = 0;
    for (const auto &document : documents) {
        document->setTextWidth(kLayoutWidth);
        size += qsizetype(document->size().height()) + document->characterCount();
    }
    return size;
}

qsizetype viewHeight(QWidget &view) { return view.heightForWidth(kLayoutWidth) + view.sizeHint().height(); }

qsizetype markdownView(const QString &markdown)
{
    AiMarkdownView view(markdown, benchStyle(), AiMarkdownExtensionSet::gitHubWeb(), nullptr);
    // A long reply is written a step a frame: all of it is timed.
    while (!view.isComplete())
        AfterFrame::pump();
    qsizetype size = 0;
    for (OrvaneRichTextView *text : view.textViews())
        size += text->heightForWidth(kLayoutWidth);
    return size;
}

qsizetype styledProse(const QString &text)
{
    TextStyleSpec body;
    body.size = 13;
    body.lineHeight = 1.55;
    AiChatStyledProseWidget view(text, body);
    while (!view.isComplete())
        AfterFrame::pump();
    qsizetype size = 0;
    for (QWidget *piece : view.pieces())
        size += piece->hasHeightForWidth() ? piece->heightForWidth(kLayoutWidth) : piece->sizeHint().height();
    return size;
}

// A long reply's text is prepared on a worker: the figures are the UI
// thread's, and the worker's part is the readers timed on their own.
void summaryTextPrepared()
{
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
}

qsizetype summaryWidget(const QString &markdown, bool streaming)
{
    AiMarkdownSummaryWidget widget(markdown, streaming);
    summaryTextPrepared();
    if (streaming) {
        for (int frame = 0; AfterFrame::pendingCount() > 0 && frame < 100000; ++frame)
            AfterFrame::pump();
    }
    return viewHeight(widget);
}

struct Shape {
    const char *reader;
    const char *unit;
    std::function<qsizetype(const QString &)> run;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qsizetype sink = 0;

    const auto shortcodes = [](const QString &text) { return AiEmojiShortcodes::replaceShortcodes(text).size(); };
    const auto enrich = [](const QString &text) { return AiMarkdownCodeFenceHelper::enrichForChat(text).size(); };
    const auto summary = [](const QString &text) { return AiChatDisplayHelper::chatSummary(text).size(); };
    const auto streamingSummary = [](const QString &text) { return summaryWidget(text, true); };
    const Shape shapes[] = {
        {"markdown writer", "`a` ", writeDocuments},
        {"markdown writer", "*a* ", writeDocuments},
        {"markdown writer", "1. ", writeDocuments},
        {"markdown writer", "> - ", writeDocuments},
        {"markdown view", "`a` ", markdownView},
        {"markdown view", "*a* ", markdownView},
        {"styled prose", "`a` ", styledProse},
        {"emoji shortcodes", ":rocket: ", shortcodes},
        {"enrichForChat", "`x` a.dart ", enrich},
        {"enrichForChat", "1:2:a.d:a.dart ", enrich},
        {"chatSummary", "`a` ", summary},
        {"chatSummary", ":rocket: ", summary},
        {"chatSummary", "`x` a.dart ", summary},
        {"chatSummary", "1:2:a.d:a.dart ", summary},
        {"chatSummary", "1. ", summary},
        {"chatSummary", "> - ", summary},
        {"chatSummary", "\"options\":[\"a\"]\n", summary},
        {"chatSummary", "a\n", summary},
        {"chatSummary", "- a\n", summary},
        {"chatSummary", "```\n", summary},
        {"chatSummary", "# a\n\n", summary},
        {"enrichForChat", "-a.d", enrich},
        {"enrichForChat", ".-", enrich},
        {"summary widget streaming", "`a` ", streamingSummary},
    };
    const qsizetype sizes[2] = {16 * 1024, 64 * 1024};
    int overRatio = 0;
    // "hostile" as the first argument times the whole summaries alone.
    const bool hostileOnly = argc > 1 && qstrcmp(argv[1], "hostile") == 0;
    for (const Shape &shape : shapes) {
        if (hostileOnly)
            break;
        const QString unit = QString::fromUtf8(shape.unit);
        const QString texts[2] = {unit.repeated(sizes[0] / unit.size() + 1).left(sizes[0]),
                                  unit.repeated(sizes[1] / unit.size() + 1).left(sizes[1])};
        // The sizes take turns, so a busy spell of the machine falls on both.
        double ms[2] = {1e18, 1e18};
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < 2; ++i)
                ms[i] = std::min(ms[i], bench::timeOnce([&] { sink += shape.run(texts[i]); }).cpuMs);
        }
        const double ratio = ms[0] > 0 ? ms[1] / ms[0] : 0.0;
        const bool within = ratio <= kMaxRatio;
        overRatio += within ? 0 : 1;
        QString name = QStringLiteral("%1 \"%2\"").arg(QString::fromUtf8(shape.reader), unit);
        name.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        std::printf("%-40s 16 k %9.1f ms, 64 k %9.1f ms, ratio %4.1f%s\n", name.toUtf8().constData(), ms[0], ms[1],
                    ratio, within ? "" : " OVER");
        std::fflush(stdout);
    }

    // Whole summaries of hostile replies, as the reply block builds them:
    // styled prose while it streams, then the rendered markdown, each laid
    // out at the chat's width.
    struct Hostile {
        const char *name;
        QString markdown;
    };
    const Hostile hostile[] = {
        {"1 MB, one paragraph of 50,000 code spans",
         QStringLiteral("`identifier_ab` word ").repeated(50000).left(1 << 20)},
        {"a list nested 10,000 deep", QStringLiteral("- ").repeated(10000) + QStringLiteral("deep")},
        {"64 k shortcodes", QStringLiteral(":rocket: ").repeated(65536)},
    };
    for (const Hostile &reply : hostile) {
        // Streaming: styled prose at once. Final: styled prose first, the
        // rendered markdown two frames later; each step is timed on its own,
        // since the window paints between them.
        for (const bool streaming : {true, false}) {
            std::unique_ptr<AiMarkdownSummaryWidget> widget;
            const bench::Timed first = bench::timeOnce([&] {
                widget = std::make_unique<AiMarkdownSummaryWidget>(reply.markdown, streaming);
                summaryTextPrepared();
                sink += viewHeight(*widget);
            });
            bench::Timed rendered;
            if (!streaming) {
                AfterFrame::pump();
                // The markdown and every later step of it.
                rendered = bench::timeOnce([&] {
                    for (int frame = 0; (frame == 0 || AfterFrame::pendingCount() > 0) && frame < 100000; ++frame)
                        AfterFrame::pump();
                    sink += viewHeight(*widget);
                });
            }
            std::printf("summary of %-40s %-9s prose %9.1f ms", reply.name, streaming ? "streaming" : "final",
                        first.cpuMs);
            if (!streaming)
                std::printf(", markdown %9.1f ms", rendered.cpuMs);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return sink < 0 || overRatio > 0 ? 1 : 0;
}
