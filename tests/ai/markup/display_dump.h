/*
 * Turns a parsed display into indented lines that can be compared with a stored copy. dump walks
 * the display in a fixed order and passes activity items, both the top-level ones and those nested
 * in the timeline, to activity, which appends to the same list of lines. The small formatters give
 * texts, counts and flags one spelling each, so a missing value, an empty one and a zero read
 * differently. Wording, order and indentation are all part of the golden format: changing any of
 * them changes the expected text.
 */
#pragma once

// A stable text form of a parsed message display, every field and every
// record by value, for the golden files of the parse tests.

#include "app/ai/model/parsed_ai_chat_display.h"

#include <QString>
#include <QStringList>

namespace displaydump {

using namespace orvane;

// Puts a text on one line, whatever line breaks it holds.
inline QString quoted(const QString &text)
{
    QString out = text;
    // Backslashes must be doubled first. In the reverse order the backslash written for a line
    // break would be doubled too, and a real line break would look the same as a typed backslash
    // followed by n.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// The bare word none marks an unset value. A text that says none comes out in quotes, and an empty
// text as a pair of quotes.
inline QString optionalText(const std::optional<QString> &text)
{
    return text ? quoted(*text) : QStringLiteral("none");
}

// An unset count prints as none, so it cannot be confused with a count of 0.
inline QString optionalCount(const std::optional<qint64> &count)
{
    return count ? QString::number(*count) : QStringLiteral("none");
}

inline QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Appends the lines for one item, each starting with the caller's indent. The branches are tried
// in turn and the first match wins. An item that matches none of them adds no line, so a new kind
// of activity needs its own branch to become visible.
inline void activity(QStringList &out, const QString &indent, const AiActivityItemPtr &item)
{
    if (const auto &e = item->explore()) {
        // Each arg call fills the lowest-numbered placeholders still left, so the calls must
        // follow the numbering. The kind is written as its number, which means that reordering
        // that enum changes the golden text.
        out << indent + QStringLiteral("explore label=%1 target=%2 kind=%3 lines=%4-%5 query=%6 detail=%7")
                            .arg(quoted(e->label), optionalText(e->target))
                            .arg(static_cast<int>(e->kind))
                            .arg(optionalCount(e->lineStart), optionalCount(e->lineEnd), optionalText(e->query),
                                 optionalText(e->detail));
        // Written for every explore item, even when no task value is set, so a value that turns up
        // unexpectedly shows as a difference.
        out << indent + QStringLiteral("  task status=%1 description=%2 detail=%3 agent=%4 duration=%5")
                            .arg(optionalText(e->taskStatus), optionalText(e->taskDescription),
                                 optionalText(e->taskDetail), optionalText(e->taskAgent), optionalCount(e->durationMs));
    } else if (const auto &f = item->fileDiff()) {
        out << indent + QStringLiteral("fileDiff path=%1 +%2 -%3 streaming=%4 new=%5 remaining=%6 hunks=%7")
                            .arg(quoted(f->pathHint))
                            .arg(f->additions)
                            .arg(f->deletions)
                            .arg(flag(f->isStreaming), flag(f->isNewFile))
                            .arg(f->remainingLineCount)
                            .arg(f->hunkCount);
        // Whole contents can span many lines; quoting keeps each of them within this one.
        out << indent + QStringLiteral("  old=%1 new=%2 diff=%3")
                            .arg(optionalText(f->oldContent), optionalText(f->newContent), optionalText(f->diffString));
        for (const auto &line : f->previewLines) {
            // The line type is written through toWire, so this text follows the wire name and not
            // the position in the enum. The old or new number reads none where the line has none
            // on that side.
            out << indent + QStringLiteral("  line %1 %2 old=%3 new=%4")
                                .arg(toWire(line.type), quoted(line.text), optionalCount(line.oldLine),
                                     optionalCount(line.newLine));
        }
    } else if (const auto &c = item->command()) {
        out << indent + QStringLiteral("command title=%1 id=%2 running=%3 succeeded=%4 failed=%5 duration=%6")
                            .arg(quoted(c->title), quoted(c->id), flag(c->isRunning), flag(c->succeeded),
                                 flag(c->failed), optionalCount(c->durationMs));
        // Both lists are joined before quoting, so a command takes two lines however much output
        // it has.
        out << indent + QStringLiteral("  commands=%1 output=%2")
                            .arg(quoted(c->commands.join(QLatin1Char('|'))), quoted(c->outputLines.join(QLatin1Char('|'))));
    } else if (const auto &s = item->status()) {
        out << indent + QStringLiteral("status label=%1 active=%2 done=%3")
                            .arg(quoted(s->label), flag(s->isActive), flag(s->isDone));
    }
}

// Lists such as this one start with a line giving their size, so an empty list still leaves a
// trace and a lost entry shows up twice: in the count and in the missing line.
inline QString dump(const ParsedAiChatDisplay &d)
{
    QStringList out;
    out << QStringLiteral("isStreaming: ") + flag(d.isStreaming);
    out << QStringLiteral("thinkingBlocks: %1").arg(d.thinkingBlocks.size());
    for (const QString &block : d.thinkingBlocks)
        out << QStringLiteral("  ") + quoted(block);
    out << QStringLiteral("openThinking: ") + quoted(d.openThinking);
    out << QStringLiteral("isThinkingOpen: ") + flag(d.isThinkingOpen);
    out << QStringLiteral("statusSteps: %1").arg(d.statusSteps.size());
    for (const auto &step : d.statusSteps) {
        out << QStringLiteral("  %1 active=%2 done=%3 skipped=%4")
                   .arg(quoted(step.label), flag(step.isActive), flag(step.isDone), flag(step.isSkipped));
    }
    out << QStringLiteral("streamingStatusLabel: ") + quoted(d.streamingStatusLabel);
    out << QStringLiteral("summaryText: ") + quoted(d.summaryText);
    out << QStringLiteral("questions: %1").arg(d.questions.size());
    for (const auto &q : d.questions) {
        // All four values go into one arg call, which fills the placeholders in a single pass. A
        // prompt that itself contains %2 is therefore printed unchanged.
        out << QStringLiteral("  id=%1 prompt=%2 allowCustom=%3 multiSelect=%4")
                   .arg(quoted(q.id), quoted(q.prompt), flag(q.allowCustom), flag(q.multiSelect));
        for (const auto &o : q.options) {
            out << QStringLiteral("    option id=%1 label=%2 description=%3 recommended=%4")
                       .arg(quoted(o.id), quoted(o.label), optionalText(o.description), flag(o.recommended));
        }
    }
    out << QStringLiteral("activities: %1").arg(d.activities.size());
    for (const auto &item : d.activities)
        activity(out, QStringLiteral("  "), item);
    out << QStringLiteral("timeline: %1").arg(d.timeline.size());
    // Entries keep their timeline order. One of a type not tested below prints nothing, though the
    // size above still includes it.
    for (const auto &item : d.timeline) {
        if (const auto *t = item->as<AiChatTimelineThinking>()) {
            out << QStringLiteral("  thinking open=%1 duration=%2 text=%3")
                       .arg(flag(t->isOpen), optionalCount(t->durationMs), quoted(t->text));
        } else if (const auto *a = item->as<AiChatTimelineActivities>()) {
            out << QStringLiteral("  activities %1").arg(a->items.size());
            // Uses the same format as the top-level activities, indented two spaces deeper to show
            // that the items belong to this entry.
            for (const auto &entry : a->items)
                activity(out, QStringLiteral("    "), entry);
        } else if (const auto *c = item->as<AiChatTimelineCommentary>()) {
            out << QStringLiteral("  commentary live=%1 text=%2").arg(flag(c->isLive), quoted(c->text));
        } else if (const auto *m = item->as<AiChatTimelineMermaid>()) {
            out << QStringLiteral("  mermaid ") + quoted(m->source);
        }
    }
    // This flag and the count after it are printed as stored, not recomputed from the activities
    // above, so a disagreement between them stays visible.
    out << QStringLiteral("hasFileDiffActivity: ") + flag(d.hasFileDiffActivity);
    out << QStringLiteral("uniqueFileDiffCount: %1").arg(d.uniqueFileDiffCount);
    out << QStringLiteral("hasArtifacts: ") + flag(d.hasArtifacts);
    // A brief that exists without entries prints 0, and an absent one prints none, so the two
    // cases stay apart.
    if (d.designBrief) {
        out << QStringLiteral("designBrief: %1").arg(d.designBrief->entries.size());
        for (const auto &entry : d.designBrief->entries)
            out << QStringLiteral("  %1 = %2").arg(quoted(entry.key), quoted(entry.value));
    } else {
        out << QStringLiteral("designBrief: none");
    }
    if (d.report) {
        out << QStringLiteral("report: title=%1 verdict=%2 score=%3 summary=%4")
                   .arg(quoted(d.report->title), quoted(d.report->verdict), quoted(d.report->score),
                        quoted(d.report->summary));
        // One line per row, without a size line; a report with no rows goes straight on to its
        // findings.
        for (const auto &row : d.report->scoreRows)
            out << QStringLiteral("  score %1 %2 %3").arg(quoted(row.label), quoted(row.score), quoted(row.note));
        out << QStringLiteral("  findings=%1").arg(quoted(d.report->findings.join(QLatin1Char('|'))));
        out << QStringLiteral("  recommendations=%1").arg(quoted(d.report->recommendations.join(QLatin1Char('|'))));
        for (const auto &section : d.report->sections)
            out << QStringLiteral("  section %1: %2").arg(quoted(section.name), quoted(section.lines.join(QLatin1Char('|'))));
    } else {
        out << QStringLiteral("report: none");
    }
    out << QStringLiteral("mermaidDiagrams: %1").arg(d.mermaidDiagrams.size());
    for (const QString &source : d.mermaidDiagrams)
        out << QStringLiteral("  ") + quoted(source);
    // join puts line breaks between the lines only, so the last one is added here and the text
    // ends with a newline.
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace displaydump
