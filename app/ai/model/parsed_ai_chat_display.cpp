/*
 * Answers what a parsed chat reply has to show and words the summary of its work log. The timeline
 * leads where there is one: step and thought counts come from it, and from the plain thinking and
 * activity lists only when it is empty. The summary checks build on each other, from a single rule
 * line, to a text made of nothing but rules, to cutting such paragraphs off both ends.
 */
#include "app/ai/model/parsed_ai_chat_display.h"

#include "app/ai/model/ai_text_pattern.h"

namespace orvane {
namespace {

// The suffix brings its own leading space: 3 with " thoughts" gives "3 thoughts", while 1 uses the
// singular text whole.
QString countedPart(qint64 n, const QString &one, const QString &manySuffix)
{
    return n == 1 ? one : QString::number(n) + manySuffix;
}

} // namespace

bool ParsedAiChatDisplay::hasThinking() const
{
    return !thinkingBlocks.isEmpty() || !openThinking.trimmed().isEmpty();
}

bool ParsedAiChatDisplay::hasStatus() const
{
    if (!statusSteps.isEmpty() || !streamingStatusLabel.trimmed().isEmpty())
        return true;
    // A status activity is enough, even without steps or a streaming label.
    for (const auto &item : activities) {
        if (item->kind() == AiActivityKind::status)
            return true;
    }
    return false;
}

bool ParsedAiChatDisplay::hasVisibleSummary() const
{
    const QString trimmed = summaryText.trimmed();
    return !trimmed.isEmpty() && !isDecorativeOnlySummary(trimmed);
}

bool ParsedAiChatDisplay::hasProcessTimeline() const
{
    for (const auto &item : timeline) {
        if (item->kind() != AiChatTimelineKind::commentary)
            return true;
    }
    return false;
}

QList<AiChatTimelineCommentary> ParsedAiChatDisplay::standaloneCommentaries() const
{
    QList<AiChatTimelineCommentary> out;
    // Commentary stands alone only when the timeline holds nothing else; beside any other item the
    // list stays empty.
    if (hasProcessTimeline())
        return out;
    for (const auto &item : timeline) {
        if (const auto *commentary = item->as<AiChatTimelineCommentary>())
            out.append(*commentary);
    }
    return out;
}

bool ParsedAiChatDisplay::allStatusStepsFinished() const
{
    // No steps means not finished, where the loop alone would answer true.
    if (statusSteps.isEmpty())
        return false;
    for (const auto &step : statusSteps) {
        if (!step.isFinished())
            return false;
    }
    return true;
}

QString ParsedAiChatDisplay::combinedThinking() const
{
    QStringList parts = thinkingBlocks;
    const QString open = openThinking.trimmed();
    // Thinking still open is added last and only when it has visible text, so no trailing gap
    // appears.
    if (!open.isEmpty())
        parts.append(open);
    return parts.join(QStringLiteral("\n\n"));
}

qint64 ParsedAiChatDisplay::processLogStepCount() const
{
    if (timeline.isEmpty())
        return thinkingBlocks.size() + activities.size();
    qint64 count = 0;
    for (const auto &item : timeline) {
        // A thinking item, a group of 4 activities and a commentary count 1 + 4 + 0 = 5 steps.
        switch (item->kind()) {
        case AiChatTimelineKind::thinking:
        case AiChatTimelineKind::mermaid:
            ++count;
            break;
        case AiChatTimelineKind::activities:
            count += item->as<AiChatTimelineActivities>()->items.size();
            break;
        case AiChatTimelineKind::commentary:
            break;
        }
    }
    return count;
}

QString ParsedAiChatDisplay::processLogCollapseSummary(qint64 userVisibleFileDiffs) const
{
    QStringList parts;
    qint64 thoughts = thinkingBlocks.size();
    // The timeline's count replaces that of the blocks; adding them could count a thought twice.
    if (!timeline.isEmpty()) {
        thoughts = 0;
        for (const auto &item : timeline)
            thoughts += item->kind() == AiChatTimelineKind::thinking ? 1 : 0;
    }
    if (thoughts > 0)
        parts.append(countedPart(thoughts, QStringLiteral("1 thought"), QStringLiteral(" thoughts")));
    qint64 explores = 0;
    qint64 commands = 0;
    bool anyFileDiff = false;
    // Unlike thoughts, these counts come from the activity list even when there is a timeline.
    for (const auto &item : activities) {
        explores += item->kind() == AiActivityKind::explore ? 1 : 0;
        commands += item->kind() == AiActivityKind::command ? 1 : 0;
        anyFileDiff = anyFileDiff || item->kind() == AiActivityKind::fileDiff;
    }
    if (explores > 0) {
        parts.append(explores == 1 ? QStringLiteral("explored files")
                                   : QStringLiteral("explored %1 times").arg(explores));
    }
    // Once any file diff activity exists the caller's number decides, even when it is 0 and the
    // part disappears; uniqueFileDiffCount serves only when there is none.
    const qint64 fileChanges = anyFileDiff ? userVisibleFileDiffs : uniqueFileDiffCount;
    if (fileChanges > 0)
        parts.append(countedPart(fileChanges, QStringLiteral("1 file change"), QStringLiteral(" file changes")));
    if (commands > 0)
        parts.append(countedPart(commands, QStringLiteral("1 command"), QStringLiteral(" commands")));
    // Two thoughts and one command read "2 thoughts · 1 command".
    return parts.isEmpty() ? QStringLiteral("Show work log") : parts.join(QStringLiteral(" \u00B7 "));
}

bool ParsedAiChatDisplay::isMarkdownThematicBreakLine(const QString &line)
{
    // Three or more of one mark, with white space allowed between: "- - -" matches, "--" and "-*-"
    // do not. Static, so the pattern is built once.
    static const AiTextPattern thematicBreakLine(
        QStringLiteral("^(?:(?:-\\s*){3,}|(?:\\*\\s*){3,}|(?:_\\s*){3,})$"));
    const QString trimmed = line.trimmed();
    // Every rule starts with its mark; prose lines are most lines here.
    if (trimmed.isEmpty()
        || (trimmed.front() != QLatin1Char('-') && trimmed.front() != QLatin1Char('*')
            && trimmed.front() != QLatin1Char('_')))
        return false;
    return thematicBreakLine.isMatch(trimmed);
}

bool ParsedAiChatDisplay::isDecorativeOnlySummary(const QString &text)
{
    // Lines end at "\r?\n"; a carriage return left at a line's end goes
    // with the trimming.
    // Read line by line, so a text ends at its first line of prose.
    for (const QStringView raw : QStringView(text).tokenize(QLatin1Char('\n'))) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // A rule starts with its mark, which is told without a copy.
        const QChar first = line.front();
        const bool mark = first == QLatin1Char('-') || first == QLatin1Char('*') || first == QLatin1Char('_');
        if (!mark || !isMarkdownThematicBreakLine(line.toString()))
            return false;
    }
    // Also reached by an empty text, so callers that must tell empty from decorative test for
    // emptiness first.
    return true;
}

QString ParsedAiChatDisplay::stripDecorativeSummaryRules(const QString &text)
{
    static const AiTextPattern paragraphBreak(QStringLiteral("\\n\\s*\\n"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || isDecorativeOnlySummary(trimmed))
        return QString();
    QStringList paragraphs = paragraphBreak.split(trimmed);
    // Only whole paragraphs at the ends go: "---", "Text", "***" set apart by blank lines leave
    // "Text". A rule between two prose paragraphs stays, and so does one directly above prose
    // without a blank line.
    while (!paragraphs.isEmpty() && isDecorativeOnlySummary(paragraphs.last()))
        paragraphs.removeLast();
    while (!paragraphs.isEmpty() && isDecorativeOnlySummary(paragraphs.first()))
        paragraphs.removeFirst();
    // Rejoining leaves exactly one blank line between paragraphs, whatever white space the split
    // removed.
    return paragraphs.join(QStringLiteral("\n\n")).trimmed();
}

} // namespace orvane
