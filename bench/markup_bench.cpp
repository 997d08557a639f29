// Figures of the message markup readers over a 1 MB mixed reply: stripping,
// activity parse (finished and streaming), visible summary, slimming and
// status steps, each on one core. The whole display parse is timed in turns
// with libcmark-gfm turning the same text into HTML, its yardstick. Run a
// Release build; CI does not run it.
#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/markup/ai_activity_sanitize_helper.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_chat_protocol_markup_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/conversation_history_sanitizer.h"
#include "bench/markup_display_digest.h"
#include "bench/markup_reply_generator.h"

#include <QCoreApplication>

#include <cmark-gfm.h>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace orvane;

namespace {

double bestOfThree(const std::function<void()> &run)
{
    double best = 1e18;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString reply = markupbench::generateMixedReply(1 << 20);
    std::printf("reply: %lld UTF-16 units\n", static_cast<long long>(reply.size()));
    {
        AiChatDisplayHelper::ParseOptions streaming;
        streaming.isStreaming = true;
        std::printf("display digest: finished %s, streaming %s\n",
                    qPrintable(markupbench::DisplayDigest().of(AiChatDisplayHelper::parse(reply))),
                    qPrintable(markupbench::DisplayDigest().of(AiChatDisplayHelper::parse(reply, streaming))));
    }
    qsizetype sink = 0;
    // The status steps read the activities of the streaming parse, which is
    // timed on its own above them.
    const auto activities = AiActivityHelper::parse(reply, {}, {}, nullptr, true);
    struct Step {
        const char *name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"strip", [&] { sink += AiChatProtocolMarkupHelper::strip(reply).size(); }},
        {"parsePositioned finished", [&] { sink += AiActivityHelper::parsePositioned(reply, {}, {}, nullptr, false).size(); }},
        {"parsePositioned streaming", [&] { sink += AiActivityHelper::parsePositioned(reply, {}, {}, nullptr, true).size(); }},
        {"sanitizeVisibleSummaryPreservingMermaid",
         [&] { sink += AiActivitySanitizeHelper::sanitizeVisibleSummaryPreservingMermaid(reply).size(); }},
        {"slimForHistory", [&] { sink += AiChatHistorySlimHelper::slimForHistory(reply).size(); }},
        {"_resolveStatusSteps", [&] {
             sink += AiChatDisplayHelper::_resolveStatusSteps(activities, true, QStringLiteral("flutter_app"), reply).size();
         }},
    };
    double total = 0;
    for (const auto &step : steps) {
        const double ms = bestOfThree(step.run);
        total += ms;
        std::printf("%-42s %8.1f ms\n", step.name, ms);
    }
    std::printf("%-42s %8.1f ms (budget 250 ms)\n", "total", total);

    // The whole message parse, each against its own budget: the full parses
    // run on a worker, the process-log-only one on the UI loop while a reply
    // streams, and the history notes inline for every message of a context.
    const QString streamingTail = reply.left(20000);
    const QString historyReply = reply.left(8000);
    struct Budgeted {
        const char *name;
        double budgetMs;
        std::function<void()> run;
    };
    const Budgeted budgeted[] = {
        {"parse finished (1 MB)", 500, [&] { sink += AiChatDisplayHelper::parse(reply).timeline.size(); }},
        {"parse streaming (1 MB)", 500,
         [&] {
             AiChatDisplayHelper::ParseOptions options;
             options.isStreaming = true;
             sink += AiChatDisplayHelper::parse(reply, options).timeline.size();
         }},
        {"parse process log only (20,000 streaming)", 5,
         [&] {
             AiChatDisplayHelper::ParseOptions options;
             options.isStreaming = true;
             options.processLogOnly = true;
             sink += AiChatDisplayHelper::parse(streamingTail, options).timeline.size();
         }},
        {"forContext (8,000)", 5, [&] { sink += ConversationHistorySanitizer::forContext(historyReply).size(); }},
    };
    // In turns: the display parse of the whole reply, then cmark-gfm on it.
    {
        const QByteArray utf8 = reply.toUtf8();
        double parse = 1e18;
        double cmark = 1e18;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            sink += AiChatDisplayHelper::parse(reply).timeline.size();
            parse = std::min(parse, timer.nsecsElapsed() / 1e6);
            timer.restart();
            char *html = cmark_markdown_to_html(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT);
            cmark = std::min(cmark, timer.nsecsElapsed() / 1e6);
            sink += qsizetype(std::strlen(html));
            free(html);
        }
        std::printf("%-42s %8.1f ms, libcmark-gfm to HTML %.1f ms: %.1fx it (target at most 5x)\n",
                    "parse finished (1 MB) against cmark-gfm", parse, cmark, parse / std::max(1e-6, cmark));
    }
    int overBudget = 0;
    for (const auto &step : budgeted) {
        const double ms = bestOfThree(step.run);
        const bool within = ms <= step.budgetMs;
        overBudget += within ? 0 : 1;
        std::printf("%-42s %8.1f ms (budget %.0f ms)%s\n", step.name, ms, step.budgetMs, within ? "" : " OVER");
    }

    // Hostile replies that once cost a scan per opener or per line: each
    // must scale with its length, so four times the text takes about four
    // times as long.
    const QString nul(5, QChar(0));
    struct Scaling {
        const char *name;
        QString unit;
        std::function<qsizetype(const QString &)> run;
        // Written once before the repeated units.
        QString opener = QString();
        qsizetype smaller = 64 * 1024;
        // Written once after them.
        QString closer = QString();
    };
    const Scaling scaling[] = {
        {"attribute openers on one line", QStringLiteral("```orvane-file x"),
         [](const QString &text) {
             const QStringList tags{QStringLiteral("orvane-file")};
             return AiMarkupFence::closedBlocks(text, tags, AiMarkupFence::Opener::WithAttributes).size()
                 + (AiMarkupFence::openBlock(text, tags, AiMarkupFence::Opener::WithAttributes) ? 1 : 0)
                 + AiChatDisplayHelper::parse(text).timeline.size();
         }},
        {"parse of NUL-broken file openers", QStringLiteral("```") + nul + QStringLiteral("orvane-file x"),
         [](const QString &text) { return AiChatDisplayHelper::parse(text).timeline.size(); }},
        {"chatSummary of options lines", QStringLiteral("\"options\":[\"a\"]\n"),
         [](const QString &text) { return AiChatDisplayHelper::chatSummary(text).size(); }},
        // A reply that opens a thinking fence and never closes it, read as
        // it streams and once finished, at 256 k and 1 M units.
        {"parse of one unclosed fence", QStringLiteral("The cart keeps its items in the local box.\n"),
         [](const QString &text) {
             AiChatDisplayHelper::ParseOptions streaming;
             streaming.isStreaming = true;
             return AiChatDisplayHelper::parse(text, streaming).timeline.size()
                 + AiChatDisplayHelper::parse(text).timeline.size();
         },
         QStringLiteral("```orvane-thinking\n"), 256 * 1024},
        // A diagram written outside a fence whose body is one long run of
        // blank lines: each blank line once looked ahead over the whole run.
        {"parse of a diagram over blank lines", QStringLiteral("\n"),
         [](const QString &text) { return AiChatDisplayHelper::parse(text).timeline.size(); },
         QStringLiteral("graph TD\n"), 16 * 1024, QStringLiteral("A --> B\n")},
    };
    for (const auto &row : scaling) {
        double ms[2] = {0, 0};
        const qsizetype sizes[2] = {row.smaller, 4 * row.smaller};
        for (int i = 0; i < 2; ++i) {
            const qsizetype units = sizes[i] - row.opener.size() - row.closer.size();
            const QString text = row.opener + row.unit.repeated(units / row.unit.size() + 1).left(units) + row.closer;
            ms[i] = bestOfThree([&] { sink += row.run(text); });
        }
        std::printf("%-42s %lld k %8.1f ms, %lld k %8.1f ms, ratio %.1f\n", row.name,
                    static_cast<long long>(sizes[0] / 1024), ms[0], static_cast<long long>(sizes[1] / 1024), ms[1],
                    ms[0] > 0 ? ms[1] / ms[0] : 0.0);
    }
    return sink < 0 || overBudget > 0 ? 1 : 0;
}
