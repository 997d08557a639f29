/*
 * Shrinks a chat reply in passes over one string: fenced blocks for writes, patches, activity,
 * status and commands give way to one-line notes, then thinking, critic, report, design and answer
 * blocks are deleted. The remaining text yields a summary, or its own prose when there is none.
 * The notes are also gathered in a list by the same passes, so they reach the result even when the
 * summary leaves them out. Calls share nothing but a constant table of patterns.
 */
#include "app/ai/markup/conversation_history_sanitizer.h"

#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_pattern.h"

#include <functional>

namespace orvane {
namespace {
namespace historynotes {

constexpr qsizetype kWholeLimit = 8000;
// Twice this length plus the three-unit separator must stay below kWholeLimit, or the shortened
// text would be shortened again without end: 2500 + 3 + 2500 = 5003, under 8000.
constexpr qsizetype kKeptEnd = 2500;
constexpr int kMulti = AiTextPattern::MultiLine;
constexpr int kMultiCi = AiTextPattern::MultiLine | AiTextPattern::CaseInsensitive;

// Group 1 is what the callers read: the path for file blocks, the body for activity, status and
// command blocks. The lazy bodies stop at the nearest closing fence, so two blocks in one reply do
// not merge into one match. In the expressions \x22 stands for a double quote.
struct HistoryPatterns {
    AiTextPattern writeBlock{QStringLiteral("```orvane-write\\s+path=\\x22([^\\x22]+)\\x22(?:\\s+language=\\x22([^\\x22]*)"
                                            "\\x22)?\\s*\\n([\\s\\S]*?)```"),
                             kMulti};
    AiTextPattern strReplaceBlock{QStringLiteral("```orvane-str-replace\\s+path=\\x22([^\\x22]+)\\x22(?:\\s+replace_all="
                                                 "\\x22(?:true|false)\\x22)?\\s*\\n([\\s\\S]*?)```"),
                                  kMulti};
    AiTextPattern legacyFileBlock{QStringLiteral("```orvane-file\\s+path=\\x22([^\\x22]+)\\x22(?:\\s+language=\\x22([^"
                                                 "\\x22]*)\\x22)?\\s*\\n([\\s\\S]*?)```"),
                                  kMulti};
    AiTextPattern activity{QStringLiteral("```orvane-activity\\s*\\n([\\s\\S]*?)```"), kMulti};
    AiTextPattern status{QStringLiteral("```orvane-status\\s*\\n([\\s\\S]*?)```"), kMulti};
    AiTextPattern command{QStringLiteral("```orvane-command\\s*\\n([\\s\\S]*?)```"), kMulti};
    AiTextPattern thinking{QStringLiteral("```(?:orvane-thinking|thinking)\\s*\\n[\\s\\S]*?```"), kMulti};
    AiTextPattern thinkingOpen{QStringLiteral("```(?:orvane-thinking|thinking)\\s*\\n[\\s\\S]*$"), kMulti};
    AiTextPattern critic{QStringLiteral("```orvane-critic\\s*\\n[\\s\\S]*?```"), kMulti};
    AiTextPattern designBrief{QStringLiteral("```orvane-design-brief\\s*\\n[\\s\\S]*?```"), kMulti};
    AiTextPattern report{QStringLiteral("```orvane-report\\s*\\n[\\s\\S]*?```"), kMulti};
    AiTextPattern design{QStringLiteral("```orvane-design\\s*\\n[\\s\\S]*?```"), kMulti};
    AiTextPattern answer{QStringLiteral("```orvane-answer\\s*\\n[\\s\\S]*?```"), kMulti};
    AiTextPattern runLine{QStringLiteral("^\\s*run:\\s*(.+)$"), kMultiCi};
    AiTextPattern exploreLine{QStringLiteral("^\\s*explore:\\s*(.+)$"), kMultiCi};
    // Has no room for leading white space, so it is matched against trimmed lines. It is
    // case-sensitive: "done: build" and "done | build" match, "Done: build" does not.
    AiTextPattern statusLine{QStringLiteral("^(active|done|pending|skipped)\\s*[:|]\\s*(.+)$"), kMulti};
    AiTextPattern blankLines{QStringLiteral("\\n{3,}")};
};

// The table is built on the first call and lives until the program ends, so the lambdas in
// forContext can hold references to it.
const HistoryPatterns &historyPatterns()
{
    static const HistoryPatterns table;
    return table;
}

// Every match replaced by the note `noteOf` gives for it; each note is also
// kept, in order.
QString replaceWithNotes(const QString &text, const AiTextPattern &pattern, QStringList &notes,
                         const std::function<QString(const QRegularExpressionMatch &)> &noteOf)
{
    QString out;
    qsizetype copied = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString note = noteOf(m);
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        out += note;
        notes.append(note);
        copied = m.capturedEnd();
    }
    // Zero can only mean no match: the patterns passed in begin with three backticks, so even a
    // match at the start of the text ends past zero.
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// Values that trim to nothing are left out, so callers can take an empty list to mean that there
// is nothing to name.
QStringList groupOneOfEach(const AiTextPattern &pattern, const QString &body)
{
    QStringList out;
    for (auto it = pattern.globalMatch(body); it.hasNext();) {
        const QString value = it.next().captured(1).trimmed();
        if (!value.isEmpty())
            out.append(value);
    }
    return out;
}

QString pathOf(const QRegularExpressionMatch &m)
{
    const QString path = m.captured(1);
    return path.isEmpty() ? QStringLiteral("file") : path;
}

} // namespace historynotesnotes
} // namespace

QString ConversationHistorySanitizer::forContext(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    // The cut comes before any pattern runs, so a block lying wholly in the dropped middle leaves
    // no note.
    if (trimmed.size() > historynotes::kWholeLimit) {
        return forContext(safeLeft(trimmed, historynotes::kKeptEnd) + QStringLiteral("\n\u2026\n")
                          + safeRight(trimmed, historynotes::kKeptEnd));
    }
    const auto &p = historynotes::historyPatterns();
    QStringList notes;
    QString rest = trimmed;
    // Each pass reads the output of the one before, so the list groups notes by kind, with writes
    // first and commands last, whatever their order in the reply.
    rest = historynotes::replaceWithNotes(rest, p.writeBlock, notes, [](const auto &m) {
        return QStringLiteral("[Wrote ") + historynotes::pathOf(m) + QLatin1Char(']');
    });
    rest = historynotes::replaceWithNotes(rest, p.strReplaceBlock, notes, [](const auto &m) {
        return QStringLiteral("[Edited ") + historynotes::pathOf(m) + QStringLiteral(" (patch)]");
    });
    rest = historynotes::replaceWithNotes(rest, p.legacyFileBlock, notes, [](const auto &m) {
        return QStringLiteral("[Rejected legacy orvane-file ") + historynotes::pathOf(m) + QLatin1Char(']');
    });
    rest = historynotes::replaceWithNotes(rest, p.activity, notes, [&p](const auto &m) {
        const QString body = m.captured(1);
        const QStringList explored = historynotes::groupOneOfEach(p.exploreLine, body);
        const QStringList ran = historynotes::groupOneOfEach(p.runLine, body);
        QStringList parts;
        // Explored items come before commands whatever their order in the block, and the caps keep
        // the note short: "run: make" followed by "explore: src" gives "[Explored src; Ran make]",
        // and a seventh explored item is dropped.
        if (!explored.isEmpty())
            parts.append(QStringLiteral("Explored ") + explored.mid(0, 6).join(QStringLiteral(", ")));
        if (!ran.isEmpty())
            parts.append(QStringLiteral("Ran ") + ran.mid(0, 4).join(QStringLiteral(", ")));
        if (parts.isEmpty())
            return QStringLiteral("[Activity]");
        return QLatin1Char('[') + parts.join(QStringLiteral("; ")) + QLatin1Char(']');
    });
    rest = historynotes::replaceWithNotes(rest, p.status, notes, [&p](const auto &m) {
        QStringList done;
        for (const QString &line : m.captured(1).split(QLatin1Char('\n'))) {
            const auto s = p.statusLine.match(line.trimmed());
            // Steps in the other three states are passed over, so "done: build" and "pending:
            // test" together give "[Claimed done: build]".
            if (s.hasMatch() && s.captured(1) == QLatin1String("done")) {
                const QString label = s.captured(2).trimmed();
                if (!label.isEmpty())
                    done.append(label);
            }
        }
        if (done.isEmpty())
            return QStringLiteral("[Claimed checklist complete]");
        return QStringLiteral("[Claimed done: ") + done.mid(0, 8).join(QStringLiteral("; ")) + QLatin1Char(']');
    });
    rest = historynotes::replaceWithNotes(rest, p.command, notes, [&p](const auto &m) {
        const QStringList ran = historynotes::groupOneOfEach(p.runLine, m.captured(1));
        if (ran.isEmpty())
            return QStringLiteral("[Shell command]");
        return QStringLiteral("[Shell: ") + ran.mid(0, 3).join(QStringLiteral("; ")) + QLatin1Char(']');
    });
    // The closed thinking blocks must go before thinkingOpen runs. That pattern reaches from an
    // opening fence to the end of the text, so run first it would also delete the answer that
    // follows a closed block.
    for (const AiTextPattern *hidden :
         {&p.thinking, &p.thinkingOpen, &p.critic, &p.designBrief, &p.report, &p.design, &p.answer})
        rest = hidden->removeAll(rest);

    QStringList output;
    const QString summary = AiChatDisplayHelper::parse(rest).summaryText.trimmed();
    if (!summary.isEmpty()) {
        output.append(summary);
    } else {
        // Deleted blocks leave their surrounding line breaks behind; runs of three or more shrink
        // to two, which keeps one blank line between paragraphs.
        const QString prose = p.blankLines.removeAll(rest, QStringLiteral("\n\n")).trimmed();
        if (!prose.isEmpty())
            output.append(prose);
    }
    for (const QString &note : notes) {
        // Compares whole entries, not parts of them. Two writes to a.cpp add "[Wrote a.cpp]" once,
        // and a reply whose prose is nothing but that note does not get it a second time.
        if (!output.contains(note))
            output.append(note);
    }
    return output.join(QLatin1Char('\n'));
}

} // namespace orvane
