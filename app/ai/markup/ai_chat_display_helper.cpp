/*
 * Holds the shared patterns of the message markup and reads status lines, leaked block labels and
 * file paths out of a reply. A status body is split by _parseStatusLines, which hands each line to
 * parseStatusLine; that one tries a hand-written reader for the commonest form before it turns to
 * the patterns. The hand-written reader must give the same answer as the statusStateWord pattern,
 * so a change to one needs the same change in the other. The pattern table is built on first use
 * and only read afterwards.
 */
#include "app/ai/markup/ai_chat_display_helper.h"

#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_todo_verify_label_helper.h"

#include <cstring>


namespace orvane {
namespace {

constexpr int kMulti = AiTextPattern::MultiLine;
constexpr int kMultiCi = AiTextPattern::MultiLine | AiTextPattern::CaseInsensitive;
constexpr int kCi = AiTextPattern::CaseInsensitive;

namespace displayhelper {

// A line read as "^(active|done|pending|skipped)\s*[:|]\s*(.+)$" ignoring
// case. `sure` is false where the expression's own answer is needed.
struct StateWordLine {
    bool sure = false;
    // Has a meaning only while sure is true.
    bool matched = false;
    QString word;
    QString label;
};

// Most status lines are such a line, read here without the expression's
// set-up and captures. Only lines of printable ASCII and tabs are read:
// elsewhere case folding reaches beyond ASCII (the Kelvin sign, the long s)
// and line ends bound what "." takes.
StateWordLine readStateWordLine(const QString &line)
{
    StateWordLine out;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u >= 0x7F || (u < 0x20 && u != u'\t'))
            return out;
    }
    // From here on, a return without a match is a definite no, and the caller does not run the
    // expression.
    out.sure = true;
    const QStringView text(line);
    qsizetype i = -1;
    // No word is the start of another, so their order does not matter. The word is stored in lower
    // case whatever the line's own case, as the caller's comparisons expect.
    for (const char *word : {"active", "done", "pending", "skipped"}) {
        if (text.startsWith(QLatin1String(word), Qt::CaseInsensitive)) {
            out.word = QLatin1String(word);
            i = qsizetype(std::strlen(word));
            break;
        }
    }
    if (i < 0)
        return out;
    const auto isBlank = [&text](qsizetype at) { return text.at(at) == u' ' || text.at(at) == u'\t'; };
    while (i < text.size() && isBlank(i))
        ++i;
    // Only blanks may stand between the word and its separator: "Done | Tests" passes, while
    // "doner: x" stops here.
    if (i == text.size() || (text.at(i) != u':' && text.at(i) != u'|'))
        return out;
    ++i;
    const qsizetype restStart = i;
    while (i < text.size() && isBlank(i))
        ++i;
    // The label takes at least one unit: a blank the run gives back when
    // nothing else is left.
    if (i == text.size()) {
        // Nothing follows the separator, as in "done:", and the expression needs at least one
        // character for the label.
        if (restStart == text.size())
            return out;
        i = text.size() - 1;
    }
    out.matched = true;
    out.label = text.mid(i).toString();
    return out;
}

} // namespace displayhelper
} // namespace

// The closed patterns take as little as possible, so two blocks in a row are not read as one; the
// open ones run to the end of the text. hiddenBlocks is given no MultiLine flag because its "$"
// has to mean the end of the text: with the flag, an unclosed block would be hidden only up to its
// first line end. The initialisers follow the order in which the members are declared.
AiChatDisplayPatterns::AiChatDisplayPatterns()
    : thinkingOpener(QStringLiteral("```(?:orvane-thinking|thinking)\\s*\\n"), kMulti)
    , thinkingClosed(QStringLiteral("```(?:orvane-thinking|thinking)\\s*\\n([\\s\\S]*?)```"), kMulti)
    , statusClosed(QStringLiteral("```orvane-status\\s*\\n([\\s\\S]*?)```"), kMulti)
    , statusOpen(QStringLiteral("```orvane-status\\s*\\n([\\s\\S]*)$"), kMulti)
    , reportClosed(QStringLiteral("```orvane-report\\s*\\n([\\s\\S]*?)```"), kMulti)
    , reportOpen(QStringLiteral("```orvane-report\\s*\\n([\\s\\S]*)$"), kMulti)
    , designBriefClosed(QStringLiteral("```orvane-design-brief\\s*\\n([\\s\\S]*?)```"), kMulti)
    , designBriefOpen(QStringLiteral("```orvane-design-brief\\s*\\n([\\s\\S]*)$"), kMulti)
    , designBriefHeading(
          QStringLiteral("(?:^|\\n)#{1,3}\\s*Design\\s+brief\\s*\\n([\\s\\S]*?)(?=\\n#{1,3}\\s|\\n```|$)"), kCi)
    , questionClosed(QStringLiteral("```orvane-question\\s*\\n([\\s\\S]*?)```"), kMulti)
    // A quote inside the path is written as \" ; the value runs past it.
    , filePathInResponse(QStringLiteral("```orvane-(?:write|str-replace|file)\\s+path=\\x22((?:[^\\x22\\\\]|\\\\.)+)"
                                        "\\x22[^\\n]*\\n[\\s\\S]*?```"),
                         kMulti)
    , hiddenBlocks(QStringLiteral("```(?:orvane-thinking|thinking|orvane-question|orvane-status|orvane-design|"
                                  "orvane-design-brief|orvane-report|orvane-file|orvane-write|orvane-str-replace|"
                                  "orvane-answer|orvane-activity|orvane-command|orvane-critic)[\\s\\S]*?(?:```|$)"))
    , leakedFenceLabelLine(
          QStringLiteral("(?:^|\\n)[ \\t]*(?:`{3,}\\s*)?orvane-(?:thinking|activity|status|command|question)\\b[^\\n]*"),
          kCi)
    , summaryHeadingLine(QStringLiteral("^#{0,3}\\s*user-facing summary\\s*$"), kMultiCi)
    , recommendedLabelSuffix(QStringLiteral("\\s*\\(\\s*recommended\\s*\\)\\s*$"), kCi)
    , statusStateWord(QStringLiteral("^(active|done|pending|skipped)\\s*[:|]\\s*(.+)$"), kCi)
    , statusBracketWord(QStringLiteral("^(?:[-*\u2022]\\s+|\\d+[.)]\\s+)?(?:\\*\\*)?\\[(done|todo|in progress|working)\\]"
                                       "(?:\\*\\*)?\\s*(.*)$"),
                        kCi)
    , statusCheckBox(QStringLiteral("^[-*]\\s*\\[(x| )\\]\\s*(.+)$"), kCi)
    , statusBullet(QStringLiteral("^[-*\u2022]\\s+(.+)$"))
{
}

const AiChatDisplayPatterns &AiChatDisplayHelper::patterns()
{
    // The language makes this initialisation happen once even when several threads arrive
    // together.
    static const AiChatDisplayPatterns table;
    return table;
}

// The forms are tried from the strictest to the loosest, and the order matters. "- [x] Ship" is a
// done step labelled "Ship" by the check box form, but the plain bullet form would also match it
// and give an open step labelled "[x] Ship".
std::optional<AiStatusStep> AiChatDisplayHelper::parseStatusLine(const QString &line, const QString &projectTypeId)
{
    const QString content = line.trimmed();
    if (content.isEmpty())
        return std::nullopt;
    const auto &p = patterns();
    // Each form needs its own first character; a line that starts with
    // none of them is told without running the patterns.
    const QChar first = content.front();
    const bool ascii = first.unicode() < 128;
    // Setting this bit lowers an ASCII letter. Other characters may change too, but none of them
    // becomes one of the four letters tested below.
    const QChar lower = ascii ? QChar(first.toLatin1() | 0x20) : first;
    const bool mark = first == QLatin1Char('-') || first == QLatin1Char('*') || first == QChar(0x2022);
    // A first character beyond ASCII is let through, since case folding can match it to a letter:
    // the long s counts as the s of "skipped".
    const bool mayBeState = !ascii || lower == QLatin1Char('a') || lower == QLatin1Char('d')
        || lower == QLatin1Char('p') || lower == QLatin1Char('s');
    const bool mayBeBracket = mark || first == QLatin1Char('[') || (first >= QLatin1Char('0') && first <= QLatin1Char('9'));
    if (!mayBeState && !mayBeBracket)
        return std::nullopt;
    AiStatusStep step;
    const auto stateWord = mayBeState ? displayhelper::readStateWordLine(content) : displayhelper::StateWordLine();
    // The expression runs only if the line may start with a state word and the quick reader was
    // not sure. Otherwise the match stays empty, and the quick reader's answer or the later forms
    // decide.
    const auto m = stateWord.sure || !mayBeState ? QRegularExpressionMatch() : p.statusStateWord.match(content);
    if (stateWord.sure ? stateWord.matched : m.hasMatch()) {
        const QString word = stateWord.sure ? stateWord.word : m.captured(1).toLower();
        step.label = stateWord.sure ? stateWord.label : m.captured(2);
        // A step with none of the three flags set is pending, so "pending" needs no flag of its
        // own.
        step.isActive = word == QLatin1String("active");
        step.isDone = word == QLatin1String("done");
        step.isSkipped = word == QLatin1String("skipped");
    } else if (const auto m = p.statusBracketWord.match(content); m.hasMatch()) {
        const QString word = m.captured(1).toLower();
        step.label = m.captured(2);
        step.isActive = word == QLatin1String("in progress") || word == QLatin1String("working");
        step.isDone = word == QLatin1String("done");
    } else if (const auto m = p.statusCheckBox.match(content); m.hasMatch()) {
        step.label = m.captured(2);
        step.isDone = m.captured(1).compare(QLatin1String("x"), Qt::CaseInsensitive) == 0;
    } else if (const auto m = p.statusBullet.match(content); m.hasMatch()) {
        step.label = m.captured(1);
    } else {
        return std::nullopt;
    }
    step.label = AiTodoVerifyLabelHelper::normalize(step.label.trimmed(), projectTypeId);
    // Checked after normalising, since the label can be empty by then: "[done]" alone matches the
    // bracket form with an empty label and is dropped here.
    if (step.label.trimmed().isEmpty())
        return std::nullopt;
    return step;
}

// The cache is keyed by the line alone, not by the project type, though the type affects the
// label. One map must therefore serve a single project type.
QList<AiStatusStep> AiChatDisplayHelper::_parseStatusLines(const QString &body, const QString &projectTypeId,
                                                           StatusLineReadings *readings)
{
    QList<AiStatusStep> steps;
    for (const QString &line : body.split(QLatin1Char('\n'))) {
        std::optional<AiStatusStep> step;
        if (!readings) {
            step = parseStatusLine(line, projectTypeId);
        } else if (const auto it = readings->constFind(line); it != readings->constEnd()) {
            step = *it;
        } else {
            step = parseStatusLine(line, projectTypeId);
            // Lines that gave no step are stored as well, so prose repeated in later blocks is not
            // matched again.
            readings->insert(line, step);
        }
        if (step)
            steps.append(*step);
    }
    return steps;
}

QString AiChatDisplayHelper::removeLeakedFenceLabelLines(const QString &text)
{
    // A cheap test that spares most texts the expression. It must ignore case as the pattern does,
    // or a label such as "Orvane-Status" would stay in the text.
    if (!text.contains(QLatin1String("orvane-"), Qt::CaseInsensitive))
        return text;
    return patterns().leakedFenceLabelLine.removeAll(text);
}

QStringList AiChatDisplayHelper::filePathsInResponse(const QString &text)
{
    static const QStringList tags{QStringLiteral("orvane-write"), QStringLiteral("orvane-str-replace"),
                                  QStringLiteral("orvane-file")};
    QStringList paths;
    for (const auto &block : AiMarkupFence::closedBlocks(text, tags, AiMarkupFence::Opener::WithAttributes)) {
        // A block without a leading path is skipped. Paths are not de-duplicated, so a file
        // written and then edited is listed twice.
        if (const auto path = AiMarkupFence::leadingPathAttribute(block.info))
            paths.append(*path);
    }
    return paths;
}

} // namespace orvane
