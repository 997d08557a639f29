/*
 * Turns the text of an AI reply into the display record the chat shows: thinking, questions,
 * design brief, report, status steps, summary, activities, timeline and leftover diagrams. The
 * helpers above parse() read single fenced parts, preferring the last usable closed block and
 * falling back to an open one while the reply streams. One positioned activity parse feeds the
 * steps, the work log, the summary and the timeline. Order matters near the end: diagrams are
 * listed only after the summary and the timeline are known, since those may already hold them.
 */
#include "app/ai/markup/ai_chat_display_helper.h"

#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/mermaid_diagram_helper.h"
#include "app/ai/markup/ai_chat_timeline_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_response_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_find.h"

#include <QSet>

namespace orvane {
namespace {
namespace displayparse {


// `start` is the offset of the backticks and `bodyStart` that of the first body character, which
// equals the text size when nothing follows the opener line yet.
struct OpenerMatch {
    qsizetype start = -1;
    qsizetype bodyStart = -1;
};

// Where the body of an opener whose tag ends at `tagEnd` starts
// ("```<tag>\s*\n": after the last line break of the white space); -1 when
// the opener line is not complete.
qsizetype bodyStartAfterOpener(const QString &text, qsizetype tagEnd)
{
    // Only white space may follow the tag, so a longer word that begins with the tag gives -1. In
    // "```thinking \n\n  x" the tag ends at 11 and the line breaks stand at 12 and 13, so the body
    // starts at 14 and keeps its indentation.
    qsizetype bodyStart = -1;
    for (qsizetype i = tagEnd; i < text.size() && text.at(i).isSpace(); ++i) {
        if (text.at(i) == QLatin1Char('\n'))
            bodyStart = i + 1;
    }
    return bodyStart;
}

// The last complete thinking opener of the text, closed blocks included.
std::optional<OpenerMatch> lastThinkingOpener(const QString &text)
{
    static const QLatin1String ticks("```");
    // Steps back one character at a time, so each offset in a longer run of backticks is tried. A
    // hit at 0 has nothing before it and must end the walk.
    for (qsizetype at = AiTextFind::lastIndexOf(text, ticks); at >= 0;
         at = at > 0 ? AiTextFind::lastIndexOf(text, ticks, at - 1) : -1) {
        const QStringView rest = QStringView(text).mid(at + 3);
        for (const QString &tag : AiChatTimelineHelper::thinkingBlockTags()) {
            if (!rest.startsWith(tag))
                continue;
            // An incomplete opener line does not stop the search: other tags with the same
            // beginning get their turn, then earlier backticks.
            const qsizetype bodyStart = bodyStartAfterOpener(text, at + 3 + tag.size());
            if (bodyStart >= 0)
                return OpenerMatch{at, bodyStart};
        }
    }
    return std::nullopt;
}

// The first complete opener of `tag`, closed or not.
std::optional<OpenerMatch> firstOpener(const QString &text, const QString &tag)
{
    const QString opener = QStringLiteral("```") + tag;
    // A hit whose tag runs on into a longer word, or whose line has no break yet, is passed over
    // for the next one.
    for (qsizetype at = AiTextFind::indexOf(text, opener); at >= 0; at = AiTextFind::indexOf(text, opener, at + 1)) {
        const qsizetype bodyStart = bodyStartAfterOpener(text, at + opener.size());
        if (bodyStart >= 0)
            return OpenerMatch{at, bodyStart};
    }
    return std::nullopt;
}

QString cutBeforeFence(const QString &body)
{
    // The line break is part of the match, so backticks within a line stay in the body:
    // "a\n```\nb" gives "a".
    const qsizetype at = AiTextFind::indexOf(body, QLatin1String("\n```"));
    return at < 0 ? body : body.left(at);
}

// Covers the moment when the tag has arrived but its line break has not, which
// lastThinkingOpener() does not accept. The endings are spelled out here, so a change to
// thinkingBlockTags() does not reach this check.
bool endsInBareThinkingOpener(const QString &text)
{
    const QString right = withoutTrailingSpace(text);
    return right.endsWith(QLatin1String("```orvane-thinking")) || right.endsWith(QLatin1String("```thinking"));
}

// "\n```\s*(?:\n|$)" anywhere from `from` on.
bool hasClosingLine(const QString &text, qsizetype from)
{
    for (qsizetype at = AiTextFind::indexOf(text, QLatin1String("\n```"), from); at >= 0;
         at = AiTextFind::indexOf(text, QLatin1String("\n```"), at + 1)) {
        // Skips the line break and three backticks. Only white space may then follow up to the
        // next line break or the end of the text, so "\n```json" does not close while "\n```  "
        // does.
        qsizetype i = at + 4;
        bool closes = true;
        while (i < text.size()) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n'))
                break;
            if (!c.isSpace()) {
                closes = false;
                break;
            }
            ++i;
        }
        if (closes)
            return true;
    }
    return false;
}

// `mentionsDesign`: whether the text holds "design" in any case, which the
// heading and the fence tag both need.
std::shared_ptr<const AiDesignBrief> designBriefOf(const QString &text, bool isStreaming, bool mentionsDesign)
{
    // Sources are tried in a fixed order: heading sections, closed fences, then an open fence
    // while streaming. The first that gives a brief wins.
    if (!mentionsDesign)
        return nullptr;
    const auto &p = AiChatDisplayHelper::patterns();
    QStringList sections;
    for (auto it = p.designBriefHeading.globalMatch(text); it.hasNext();)
        sections.append(it.next().captured(1));
    // Read from the last section back, so a brief restated later in the reply replaces the earlier
    // one, and an empty or unreadable one falls back to its predecessor.
    for (auto it = sections.crbegin(); it != sections.crend(); ++it) {
        auto brief = AiDesignBrief::parse(*it);
        if (brief && !brief->isEmpty())
            return std::make_shared<const AiDesignBrief>(std::move(*brief));
    }
    if (!AiTextFind::contains(text, QLatin1String("```orvane-design-brief")))
        return nullptr;
    static const QStringList tag{QStringLiteral("orvane-design-brief")};
    const auto blocks = AiMarkupFence::closedBlocks(text, tag);
    for (auto it = blocks.crbegin(); it != blocks.crend(); ++it) {
        auto brief = AiDesignBrief::parse(it->body(text));
        if (brief && !brief->isEmpty())
            return std::make_shared<const AiDesignBrief>(std::move(*brief));
    }
    // Unlike a closed block, an open one is returned even when the parsed brief is still empty.
    // Its body runs to the end of the text, hence the cut at the next fence.
    if (isStreaming) {
        if (const auto open = firstOpener(text, tag.first())) {
            if (auto brief = AiDesignBrief::parse(cutBeforeFence(text.mid(open->bodyStart))))
                return std::make_shared<const AiDesignBrief>(std::move(*brief));
        }
    }
    return nullptr;
}

// Follows the same order as designBriefOf() without the heading step: the last closed block that
// is not empty, then the open one while streaming, where an empty report is accepted.
std::shared_ptr<const AiReport> reportOf(const QString &text, bool isStreaming)
{
    if (!AiTextFind::contains(text, QLatin1String("```orvane-report")))
        return nullptr;
    static const QStringList tag{QStringLiteral("orvane-report")};
    const auto blocks = AiMarkupFence::closedBlocks(text, tag);
    for (auto it = blocks.crbegin(); it != blocks.crend(); ++it) {
        auto report = AiReport::parse(it->body(text));
        if (report && !report->isEmpty())
            return std::make_shared<const AiReport>(std::move(*report));
    }
    if (isStreaming) {
        if (const auto open = firstOpener(text, tag.first())) {
            if (auto report = AiReport::parse(cutBeforeFence(text.mid(open->bodyStart))))
                return std::make_shared<const AiReport>(std::move(*report));
        }
    }
    return nullptr;
}

// A diagram drawn in the summary would otherwise appear twice. Sources are compared as whole
// strings: with A and B in the text and A in the summary, only B is left. A blank summary saves
// the second extraction.
QStringList mermaidCandidates(const QString &text, const QString &summary)
{
    const QStringList all = MermaidDiagramHelper::extractDiagrams(text);
    if (all.isEmpty() || summary.trimmed().isEmpty())
        return all;
    const QStringList drawnInSummary = MermaidDiagramHelper::extractDiagrams(summary);
    QStringList out;
    for (const QString &source : all) {
        if (!drawnInSummary.contains(source))
            out.append(source);
    }
    return out;
}

} // namespace displayparse
} // namespace

ParsedAiChatDisplay AiChatDisplayHelper::parse(const QString &text, const ParseOptions &options)
{
    // Blankness is read through a view: a trimmed copy of a long reply
    // costs more than some of the walks below.
    if (QStringView(text).trimmed().isEmpty())
        return ParsedAiChatDisplay::empty(options.isStreaming);
    // These three objects work through their lifetime alone and need names to last until parse()
    // returns; an unnamed temporary would be gone at the end of its own statement. The tick index
    // has to stand before the first fence search.
    const MermaidDiagramHelper::AnswerScope diagramAnswers;
    const AiCursorFileDiffHelper::SyncAnswerScope syncAnswers;
    const AiMarkupFence::TickIndexScope tickIndex(text);
    const bool full = !options.processLogOnly;
    ParsedAiChatDisplay display;
    display.isStreaming = options.isStreaming;

    // The blocks are kept for the timeline as well, which receives all of them, while the display
    // list takes only those whose prose is not empty after sanitising.
    const auto thinkingBlocks = AiMarkupFence::closedBlocks(text, AiChatTimelineHelper::thinkingBlockTags());
    for (const auto &block : thinkingBlocks) {
        const QString prose = _sanitizeThinkingProse(block.body(text));
        if (!prose.isEmpty())
            display.thinkingBlocks.append(prose);
    }
    if (options.isStreaming) {
        const auto opener = displayparse::lastThinkingOpener(text);
        if (!opener) {
            display.isThinkingOpen = displayparse::endsInBareThinkingOpener(text);
        } else {
            const QString body = text.mid(opener->bodyStart);
            // The second search begins at the opener itself because an empty block shares its only
            // line break with the opener line. In "```thinking\n```" the body starts at 12 and is
            // just the backticks, so the first test fails, while the search from 0 finds the
            // closing line at 11.
            const bool closed = AiTextFind::contains(body, QLatin1String("\n```"))
                || displayparse::hasClosingLine(text, opener->start);
            if (!closed) {
                display.isThinkingOpen = true;
                display.openThinking = _sanitizeThinkingProse(body);
            }
        }
    }

    // Each design reading needs the word, so one search of the whole text
    // tells for all of them whether to read at all.
    const bool mentionsDesign = full && AiTextFind::containsIgnoringCase(text, QLatin1String("design"));
    if (full) {
        display.questions = _extractQuestions(text);
        display.designBrief = displayparse::designBriefOf(text, options.isStreaming, mentionsDesign);
        display.report = displayparse::reportOf(text, options.isStreaming);
    }
    // Only whether this is empty matters, for hasArtifacts at the end. Without the word, or for a
    // process log, the whole response parse is saved and the flag comes out false.
    const QString designText = mentionsDesign ? AiResponseHelper::parse(text).designText : QString();

    const auto positioned = AiActivityHelper::parsePositioned(text, options.existingFiles, options.fileBaselines,
                                                             options.fileDiffCache, options.isStreaming);
    AiActivityItemList entries;
    entries.reserve(positioned.size());
    for (const auto &match : positioned)
        entries.append(match.item);
    // Steps are resolved from all entries, so this has to read them before the work log leaves the
    // status items out.
    display.statusSteps =
        _resolveStatusSteps(entries, options.isStreaming, options.projectTypeId.value_or(QString()), text);
    AiActivityItemList workLog;
    workLog.reserve(entries.size());
    // Null items are dropped along with the status items, so the summary, the timeline and the
    // activities start from a list without nulls.
    for (const auto &item : entries) {
        if (item && item->kind() != AiActivityKind::status)
            workLog.append(item);
    }
    display.streamingStatusLabel = _streamingStatusLabel(display.statusSteps, options.isStreaming);
    // Has to come before mermaidCandidates(), which subtracts the diagrams drawn in this text.
    if (full)
        display.summaryText = _buildSummaryText(workLog, options.includeDeliveryFallback, options.isStreaming, text);
    const QStringList mermaid = full ? displayparse::mermaidCandidates(text, display.summaryText) : QStringList();

    // The timeline places the same entries; the file-diff cache would hand
    // out the same change objects on a second parse, so one parse serves.
    const AiChatTimeline timeline =
        AiChatTimelineHelper::buildFromPositioned(workLog, positioned, options.isStreaming, text, thinkingBlocks);
    // What is left goes to mermaidDiagrams only if the timeline does not show it either. With A in
    // the summary, B in the timeline and C in neither, the list is just C.
    if (!mermaid.isEmpty()) {
        QSet<QString> inTimeline;
        for (const auto &item : timeline) {
            if (const auto *diagram = item->as<AiChatTimelineMermaid>())
                inTimeline.insert(diagram->source);
        }
        for (const QString &source : mermaid) {
            if (!inTimeline.contains(source))
                display.mermaidDiagrams.append(source);
        }
    }
    // Deduplication waits until the timeline is built, so that buildFromPositioned() gets the full
    // work log beside the positions of the same parse.
    display.activities = AiCursorFileDiffHelper::dedupeFileDiffActivityItems(workLog);
    display.timeline = AiCursorFileDiffHelper::dedupeTimelineFileDiffs(timeline);
    // These two fields are filled for a process log only; a full parse leaves them at their
    // initial values. Both are read from the deduplicated activities, so superseded changes do not
    // count.
    if (!full) {
        display.hasFileDiffActivity = std::any_of(display.activities.cbegin(), display.activities.cend(),
                                                  [](const AiActivityItemPtr &item) {
                                                      return item && item->kind() == AiActivityKind::fileDiff;
                                                  });
        display.uniqueFileDiffCount = AiCursorFileDiffHelper::uniqueUserVisibleFileDiffCount(display.activities);
    }
    display.hasArtifacts = full && !designText.isEmpty();
    return display;
}

} // namespace orvane
