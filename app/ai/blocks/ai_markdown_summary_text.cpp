/*
 * Rewrites a reply for the chat, then lets a test for block syntax decide whether the result stays
 * markdown or is flowed as plain prose; parsing the source is an optional step on top.
 */
#include "app/ai/blocks/ai_markdown_summary_text.h"

#include "app/ai/blocks/ai_markdown_code_fence_helper.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/model/parsed_ai_chat_display.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace orvane {
namespace {

// Matches a block mark at the start of any line, indented or not: "## Plan" and "2) next" count,
// "#tag" and "**bold**" do not.
const QRegularExpression &summaryRichMarkdownHint()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:^|\\n)\\s*(?:#{1,6}\\s|[-*\\x{2022}]\\s|\\d+[.)]\\s|```|>\\s|\\|)"));
    return pattern;
}

} // namespace

AiMarkdownSummaryText AiMarkdownSummaryText::of(const QString &markdown)
{
    AiMarkdownSummaryText text;
    text.markdownHash = qHash(markdown);
    text.decorativeOnly = ParsedAiChatDisplay::isDecorativeOnlySummary(markdown);
    if (text.decorativeOnly)
        return text;
    const QString enriched = AiMarkdownCodeFenceHelper::enrichForChat(markdown);
    const bool rich = summaryRichMarkdownHint().match(enriched).hasMatch();
    const bool fenced = enriched.contains(QLatin1String("```"));
    const QString flowed = rich ? QString() : AiChatDisplayHelper::flowThinkingProseForDisplay(enriched);
    // A fence in mid-line escapes the hint, hence the separate test: the prose then keeps the
    // enriched text, while the source is still flowed.
    text.prose = rich || fenced ? enriched : flowed;
    text.source = rich ? enriched.trimmed() : flowed;
    return text;
}

AiMarkdownSummaryText AiMarkdownSummaryText::parsed(const QString &markdown, const AiMarkdownExtensionSet &extensions)
{
    AiMarkdownSummaryText text = of(markdown);
    if (!text.decorativeOnly)
        text.sourceTree = AiMarkdownDocumentWriter::parse(text.source, extensions);
    return text;
}

} // namespace orvane
