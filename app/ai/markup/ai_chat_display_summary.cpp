/*
 * Produces the closing text shown for an assistant reply and takes repeated prose out of replies.
 * _buildSummaryText drives the work: it picks the source, strips blocks and payloads, drops lines
 * that look like code or tool output, and gives an empty string when the result should not be
 * shown. The source is the text after the "user-facing summary" marker or, failing that, the last
 * prose outside code fences. The collapse functions compare text without regard to case and white
 * space but return the first copy. No state passes between calls; only constant tables are kept.
 */
#include "app/ai/markup/ai_chat_display_helper.h"

#include "app/ai/markup/ai_activity_sanitize_helper.h"
#include "app/ai/markup/ai_chat_protocol_markup_helper.h"
#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"
#include "app/ai/markup/ai_cursor_tool_label_helper.h"
#include "app/ai/markup/ai_cursor_what_changed_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_protected_paths_helper.h"
#include "app/ai/markup/mermaid_diagram_helper.h"
#include "app/ai/model/ai_text_find.h"

#include <vector>

namespace orvane {
namespace {
namespace displaysummary {

constexpr int kCi = AiTextPattern::CaseInsensitive;

struct DumpPatterns {
    AiTextPattern omitted{QStringLiteral("\\[omitted\\s+\\d+\\s+chars\\]")};
    AiTextPattern elif{QStringLiteral("\\belif\\b")};
    AiTextPattern uuid{QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"), kCi};
    AiTextPattern twoNamesAssigned{QStringLiteral("\\b\\w+,\\s*\\w+\\s*=")};
    // Matches "# Title" but not "## Title": only a single hash followed by white space marks a
    // line as a dump line.
    AiTextPattern levelOneHeading{QStringLiteral("^#(?!#)\\s")};
    AiTextPattern forRange{QStringLiteral("\\bfor\\s+\\w+\\s+in\\s+range\\s*\\(")};
    AiTextPattern print{QStringLiteral("\\bprint\\s*\\(")};
    AiTextPattern def{QStringLiteral("\\bdef\\s+\\w+\\s*\\(")};
    AiTextPattern importLine{QStringLiteral("^(?:from\\s+[A-Za-z_][\\w.]*\\s+import\\s|import\\s+[A-Za-z_][\\w.]*)")};
    AiTextPattern builtinCall{QStringLiteral("\\b(?:len|range|int|abs)\\s*\\(")};
    AiTextPattern ifStart{QStringLiteral("^if\\b")};
    AiTextPattern assignmentStart{QStringLiteral("^[A-Za-z_][\\w]*\\s*(?:\\+=|-=|=)")};
    AiTextPattern paragraphBreak{QStringLiteral("\\n\\s*\\n")};
    AiTextPattern unfinishedEmphasis{QStringLiteral("[*`_]{1,3}$")};
    AiTextPattern barAtEnd{QStringLiteral("\\|\\s*$")};
    AiTextPattern closedCell{QStringLiteral("\\|[^|]+\\|")};
};

const DumpPatterns &dumpPatterns()
{
    static const DumpPatterns table;
    return table;
}

// Which ASCII characters a text holds, from one pass over it.
class AsciiSet {
public:
    explicit AsciiSet(QStringView text)
    {
        for (const QChar c : text) {
            // Two 64-bit words cover the 128 ASCII codes: '[' is 91, so it sets bit 27 of the
            // second word. Other characters must be skipped here, as their index would lie past
            // the array; for the same reason the lookup below takes ASCII characters only.
            if (c.unicode() < 128)
                _bits[c.unicode() >> 6] |= quint64(1) << (c.unicode() & 63);
        }
    }
    bool operator[](char c) const { return _bits[uchar(c) >> 6] & (quint64(1) << (uchar(c) & 63)); }

private:
    quint64 _bits[2] = {0, 0};
};

bool containsAny(QStringView text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (AiTextFind::contains(text, QLatin1String(needle)))
            return true;
    }
    return false;
}

QStringList nonEmptyTrimmedLines(const QString &text)
{
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// Whitespace runs as one blank, trimmed, lower-cased.
QString sameness(const QString &text)
{
    return text.simplified().toLower();
}

bool isBlankOrFallback(const QString &text)
{
    return text.isEmpty() || AiCursorWhatChangedHelper::isSyntheticFallback(text);
}

} // namespace displaysummary
} // namespace

QString AiChatDisplayHelper::_buildSummaryText(const AiActivityItemList &activities, bool includeDeliveryFallback,
                                               bool isStreaming, const QString &text)
{
    bool hasFileChange = false;
    for (const auto &item : activities)
        hasFileChange = hasFileChange || (item && item->kind() == AiActivityKind::fileDiff);
    // Blank text goes on only when includeDeliveryFallback is set. While a reply with a file
    // change is streaming, nothing is shown at all.
    if ((!includeDeliveryFallback && QStringView(text).trimmed().isEmpty()) || (isStreaming && hasFileChange))
        return QString();
    const auto &p = patterns();
    QString source = _closingSource(text);
    source = AiMarkupFence::removeHiddenBlocks(source);
    source = AiChatProtocolMarkupHelper::strip(source);
    source = _stripQuestionPayloads(source);
    source = p.summaryHeadingLine.removeAll(source);
    source = p.leakedFenceLabelLine.removeAll(source);
    QString candidate = MermaidDiagramHelper::wrapRawDiagrams(_extractUserFacingSummary(source).trimmed());
    candidate = AiActivitySanitizeHelper::sanitizeVisibleSummaryPreservingMermaid(candidate);
    candidate = _stripQuestionPayloads(candidate);
    candidate = _withoutDeveloperDump(candidate).trimmed();
    const bool noActivities = activities.isEmpty();
    // Each test withholds the whole candidate instead of repairing it. Code-like text is refused
    // beside a file change; in a reply without activities it is refused only when it also holds
    // "options", so an answer that is plain code can still be shown.
    if (AiActivitySanitizeHelper::looksLikeLeakedToolPayload(candidate)
        || AiCursorToolLabelHelper::isJunkProgressLabel(candidate) || _parseQuestion(candidate)
        || _isMostlyQuestionJson(candidate) || (hasFileChange && _looksLikeCodeBlock(candidate))
        || (noActivities && _looksLikeCodeBlock(candidate)
            && AiTextFind::contains(candidate, QLatin1String("\"options\"")))
        || (isStreaming && !_streamingSummaryIsPresentable(text, candidate)))
        return QString();
    if (!candidate.isEmpty()) {
        candidate = ParsedAiChatDisplay::stripDecorativeSummaryRules(candidate);
        if (candidate.isEmpty())
            return QString();
    }
    candidate = AiChatRecapSanitizeHelper::sanitize(collapseRepeatedParagraphs(candidate));
    if (candidate.isEmpty() || AiCursorWhatChangedHelper::isSyntheticFallback(candidate))
        return QString();
    // Kept last, so that it sees the finished text; a step added after it could put out text that
    // was not redacted.
    return AiProtectedPathsHelper::redactFromVisibleText(candidate);
}

// A body after the marker wins. If that body is only the synthetic fallback, the prose before the
// marker's line is used; without a body, the last prose of the whole text is. Empty means that the
// place looked at held no real prose.
QString AiChatDisplayHelper::_closingSource(const QString &text)
{
    const auto body = AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(text);
    if (body && !body->trimmed().isEmpty()) {
        if (!AiCursorWhatChangedHelper::isSyntheticFallback(*body))
            return *body;
        const qsizetype at = text.indexOf(QLatin1String("user-facing summary"), 0, Qt::CaseInsensitive);
        if (at > 0) {
            // Cuts at the line break before the marker so that heading marks on its line are left
            // out as well. With no line break lf is -1 and left(0) gives an empty text, hence a
            // blank gap.
            const qsizetype lf = text.lastIndexOf(QLatin1Char('\n'), at);
            const QString gap = _lastAssistantProseGap(text.left(std::max<qsizetype>(lf, 0))).trimmed();
            if (!displaysummary::isBlankOrFallback(gap))
                return gap;
        }
        // Does not fall through to the search below, which would cover the whole text and could
        // pick up the fallback body again.
        return QString();
    }
    const QString gap = _lastAssistantProseGap(text).trimmed();
    return displaysummary::isBlankOrFallback(gap) ? QString() : gap;
}

// Walks the text from fence pair to fence pair and remembers the last stretch between them that is
// not blank. "Intro ```code``` Done." gives "Done."; if only a line break follows the closing
// marks, "Intro" is the answer.
QString AiChatDisplayHelper::_lastAssistantProseGap(const QString &text)
{
    const QLatin1String fence("```");
    qsizetype cursor = 0;
    qsizetype lastGapStart = -1;
    qsizetype lastGapEnd = -1;
    bool anyStretch = false;
    auto considerGap = [&](qsizetype from, qsizetype to) {
        if (to > from && !QStringView(text).mid(from, to - from).trimmed().isEmpty()) {
            lastGapStart = from;
            lastGapEnd = to;
        }
    };
    while (cursor < text.size()) {
        const qsizetype open = text.indexOf(fence, cursor);
        if (open < 0)
            break;
        anyStretch = true;
        considerGap(cursor, open);
        const qsizetype close = text.indexOf(fence, open + 3);
        // An unclosed fence owns the rest of the text. Moving the cursor to the end makes the
        // final considerGap see an empty range, so half-written code is not taken for prose.
        if (close < 0) {
            cursor = text.size();
            break;
        }
        cursor = close + 3;
    }
    if (!anyStretch)
        return text;
    considerGap(cursor, text.size());
    if (lastGapStart < 0)
        return QString();
    return text.mid(lastGapStart, lastGapEnd - lastGapStart).trimmed();
}

QString AiChatDisplayHelper::_presentableRecap(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    return AiChatRecapSanitizeHelper::sanitize(collapseRepeatedParagraphs(trimmed));
}

// Tries the body after the marker, then the text before the marker when the body is blank after
// cleaning or only the fallback. With no marker, or nothing behind it, the whole text is taken.
QString AiChatDisplayHelper::_extractUserFacingSummary(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const auto body = AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(trimmed);
    if (!body || body->trimmed().isEmpty()) {
        const QString recap = _presentableRecap(trimmed);
        return displaysummary::isBlankOrFallback(recap) ? QString() : recap;
    }
    const QString recap = _presentableRecap(*body);
    if (!displaysummary::isBlankOrFallback(recap))
        return recap;
    const qsizetype at = trimmed.indexOf(QLatin1String("user-facing summary"), 0, Qt::CaseInsensitive);
    if (at > 0) {
        const QString before = _presentableRecap(trimmed.left(at));
        if (!displaysummary::isBlankOrFallback(before))
            return before;
    }
    return QString();
}

// Returns the text untouched, outer white space included, when no line is dropped or cut;
// otherwise the rebuilt text is trimmed.
QString AiChatDisplayHelper::_withoutDeveloperDump(const QString &text)
{
    if (QStringView(text).trimmed().isEmpty())
        return QString();
    // The lines are read in place, and the kept ones joined only from the
    // first line dropped or cut on: most texts come back whole. Until then
    // every line was kept as it stands, so their join is the text so far.
    QString out;
    bool touched = false;
    qsizetype keptLines = 0;
    const auto keep = [&](QStringView line) {
        if (keptLines++ > 0)
            out += QLatin1Char('\n');
        out += line;
    };
    qsizetype lineStart = 0;
    for (const QStringView line : QStringView(text).tokenize(QLatin1Char('\n'))) {
        const qsizetype start = lineStart;
        lineStart += line.size() + 1;
        const QStringView trimmedView = line.trimmed();
        const auto keepAsItStands = [&] {
            if (touched)
                keep(line);
            else
                ++keptLines;
        };
        // Blank lines are kept because they separate paragraphs, which collapseRepeatedParagraphs
        // later relies on.
        if (trimmedView.isEmpty()) {
            keepAsItStands();
            continue;
        }
        // A line without an omission mark is kept whole unless it is a
        // dump line, which is told without a copy of it.
        if (!AiTextFind::contains(trimmedView, QLatin1String("[omitted")) && !_isDeveloperDumpLine(trimmedView)) {
            keepAsItStands();
            continue;
        }
        const QString trimmed = trimmedView.toString();
        const auto remainder = _visibleRemainder(trimmed);
        // Compared with the trimmed line but kept as the original, so indentation survives on
        // lines that were not cut.
        if (remainder && *remainder == trimmed) {
            keepAsItStands();
            continue;
        }
        if (!touched) {
            touched = true;
            out.reserve(text.size());
            // Everything before this line was kept, so it is copied in one piece without the line
            // break in front of the current line. With lines "a", "b", "c" and "b" dropped, start
            // is 2, the prefix is "a", and keep adds the break before "c". At start 0 the prefix
            // is empty.
            out.append(QStringView(text).left(std::max<qsizetype>(start - 1, 0)));
        }
        if (remainder && !remainder->isEmpty())
            keep(*remainder);
    }
    return touched ? out.trimmed() : text;
}

// No value means drop the line. Text up to and including an omission mark goes: "x [omitted 120
// chars] Done now." leaves "Done now.". A second mark in the rest makes the rest a dump line, so
// the whole line goes.
std::optional<QString> AiChatDisplayHelper::_visibleRemainder(const QString &trimmedLine)
{
    if (AiTextFind::contains(trimmedLine, QLatin1String("[omitted"))) {
        const auto m = displaysummary::dumpPatterns().omitted.match(trimmedLine);
        if (m.hasMatch()) {
            const QString rest = trimmedLine.mid(m.capturedEnd()).trimmed();
            if (rest.isEmpty() || _isDeveloperDumpLine(rest))
                return std::nullopt;
            return rest;
        }
    }
    if (_isDeveloperDumpLine(trimmedLine))
        return std::nullopt;
    return trimmedLine;
}

// Every line of a summary comes through here, so each pattern and needle
// is tried only when the punctuation it cannot match without is in the
// line: the same answer with a fraction of the scans.
bool AiChatDisplayHelper::_isDeveloperDumpLine(QStringView line)
{
    // True as soon as one test fits. A guard may only name characters or words without which its
    // pattern cannot match; a stricter guard would silently let dump lines through.
    const auto &d = displaysummary::dumpPatterns();
    // The patterns read a string of their own, made only when a guard
    // lets one be tried: most lines pass every guard without it.
    std::optional<QString> owned;
    const auto text = [&]() -> const QString & {
        if (!owned)
            owned = line.toString();
        return *owned;
    };
    const displaysummary::AsciiSet has(line);
    // Each path needle holds a '/' or a '-', which lower-casing neither
    // makes nor removes.
    if (has['-'] || has['/']) {
        static const QLatin1String needles[] = {
            QLatin1String("/data/"),
            QLatin1String(".orvane/"),
            QLatin1String("staged-attachments"),
            QLatin1String("library/application support"),
        };
        if (AiTextFind::containsAnyInLowerCase(line, needles))
            return true;
    }
    if (has['['] && AiTextFind::contains(line, QLatin1String("[omitted")) && d.omitted.isMatch(text()))
        return true;
    if (AiTextFind::contains(line, QLatin1String("elif")) && d.elif.isMatch(text()))
        return true;
    if (has['='] && displaysummary::containsAny(line, {"tag=", "tag ="}))
        return true;
    // A uuid is 36 units with its dashes.
    if (has['-'] && line.size() >= 36 && d.uuid.isMatch(text()))
        return true;
    if (has['='] && has[','] && d.twoNamesAssigned.isMatch(text()))
        return true;
    if (has['/'] && AiTextFind::contains(line, QLatin1String("//n")))
        return true;
    if (line.startsWith(QLatin1Char('#')) && d.levelOneHeading.isMatch(text()))
        return true;
    // The loop, print and definition patterns each end in a '('.
    if (has['('] && AiTextFind::contains(line, QLatin1String("range")) && d.forRange.isMatch(text()))
        return true;
    if (has['('] && AiTextFind::contains(line, QLatin1String("print")) && d.print.isMatch(text()))
        return true;
    if ((has['('] || has['[']) && displaysummary::containsAny(line, {".append(", "pix["}))
        return true;
    if (has['('] && AiTextFind::contains(line, QLatin1String("def")) && d.def.isMatch(text()))
        return true;
    // The word "the" marks prose: "import the new theme" fits the pattern but is kept.
    if ((line.startsWith(QLatin1String("from")) || line.startsWith(QLatin1String("import")))
        && d.importLine.isMatch(text()) && !AiTextFind::contains(line, QLatin1String(" the ")))
        return true;
    // Needs an equals sign or a colon beside the call, so "n = len(rows)" is caught while "calls
    // len(rows)" is not.
    if ((has['='] || has[':']) && has['('] && d.builtinCall.isMatch(text()))
        return true;
    if (has['='] && displaysummary::containsAny(line, {"+=", "-="}))
        return true;
    if (has[':'] && (has['<'] || has['>']) && line.startsWith(QLatin1String("if")) && d.ifStart.isMatch(text()))
        return true;
    const QChar first = line.isEmpty() ? QChar() : line.at(0);
    const bool upperStart = first >= QLatin1Char('A') && first <= QLatin1Char('Z');
    const bool identifierStart =
        upperStart || (first >= QLatin1Char('a') && first <= QLatin1Char('z')) || first == QLatin1Char('_');
    if (has['='] && identifierStart && d.assignmentStart.isMatch(text())) {
        // A lower-case or underscore start makes an assignment a dump line. A capital may begin a
        // sentence, so "Total = five files" is kept, while "Total = sum(x)" has a parenthesis and
        // "Total=5" has no blank, and both are dropped.
        return !upperStart || has['('] || displaysummary::containsAny(line, {"+=", "-=", "[]"}) || !has[' '];
    }
    return false;
}

bool AiChatDisplayHelper::_looksLikeCodeBlock(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Read as views: every stretch of prose of a reply is judged here.
    qsizetype lineCount = 0;
    qsizetype codeLike = 0;
    for (const QStringView raw : QStringView(text).tokenize(QLatin1Char('\n'))) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty())
            continue;
        ++lineCount;
        if (line.contains(QLatin1Char('{')) || line.contains(QLatin1Char('}')) || line.contains(QLatin1Char(';'))
            || line.startsWith(QLatin1String("import "))
            || line.startsWith(QLatin1String("const ")) || line.startsWith(QLatin1String("let "))
            || line.startsWith(QLatin1String("var ")) || line.startsWith(QLatin1String("function "))
            || line.startsWith(QLatin1String("class ")) || line.startsWith(QLatin1String("if ("))
            || line.startsWith(QLatin1String("return ")))
            ++codeLike;
    }
    return lineCount >= 3 && codeLike >= (lineCount + 1) / 2;
}

bool AiChatDisplayHelper::_isMostlyQuestionJson(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (_parseQuestion(trimmed))
        return true;
    if (!AiTextFind::contains(trimmed, QLatin1String("\"prompt\""))
        || !AiTextFind::contains(trimmed, QLatin1String("\"options\"")))
        return false;
    const QStringList lines = displaysummary::nonEmptyTrimmedLines(trimmed);
    if (lines.size() < 3)
        return false;
    static const QStringList keys{QStringLiteral("\"id\""),          QStringLiteral("\"prompt\""),
                                  QStringLiteral("\"options\""),     QStringLiteral("\"allowCustom\""),
                                  QStringLiteral("\"multiSelect\""), QStringLiteral("\"recommended\""),
                                  QStringLiteral("\"label\"")};
    qsizetype counted = 0;
    // Each line counts at most once, by how it begins. Of 7 lines, (42 + 9) / 10 = 5 must count.
    for (const QString &line : lines) {
        bool counts = line.startsWith(QLatin1Char('{')) || line.startsWith(QLatin1Char('}'))
            || line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char(']'));
        for (qsizetype k = 0; !counts && k < keys.size(); ++k)
            counts = line.startsWith(keys.at(k));
        counted += counts ? 1 : 0;
    }
    // At least 0.6 of the lines, rounded up.
    return counted >= (lines.size() * 6 + 9) / 10;
}

bool AiChatDisplayHelper::_streamingSummaryIsPresentable(const QString &text, const QString &candidate)
{
    if (candidate.trimmed().isEmpty())
        return false;
    // Asks the raw text, not the candidate: while streaming, prose is held back until the marker
    // has a body.
    const auto body = AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(text);
    if (!body || body->trimmed().isEmpty())
        return false;
    if (AiTextFind::contains(candidate, QLatin1String("```")))
        return false;
    const auto &d = displaysummary::dumpPatterns();
    // A trailing mark may be the start or half of an emphasis that is still arriving. A finished
    // "**Done**" at the very end waits too, until more text follows.
    if (d.unfinishedEmphasis.isMatch(candidate))
        return false;
    const QStringList lines = displaysummary::nonEmptyTrimmedLines(candidate);
    const QString last = lines.isEmpty() ? QString() : lines.last();
    // The last line may be a table row still being written. "| a |" ends in a bar and "| a" has no
    // closed cell, so both are held back.
    if (d.barAtEnd.isMatch(last) || (last.contains(QLatin1Char('|')) && !d.closedCell.isMatch(last)))
        return false;
    // One line under 20 characters is too short to show yet; a line break lifts the limit.
    if (candidate.size() < 20 && !candidate.contains(QLatin1Char('\n')))
        return false;
    return true;
}

QString AiChatDisplayHelper::collapseRepeatedExactCopy(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 2)
        return trimmed;
    // One pass builds the normalised form (white space runs as one blank,
    // lower case) with the offset in `trimmed` of every normalised unit. A
    // split of the text gives two equal halves exactly when the normalised
    // form is S+S (split between two non-blank characters) or S+" "+S (split
    // in the white space); the first qualifying split is right after the
    // last character of the first S.
    QString normalised;
    normalised.reserve(trimmed.size());
    std::vector<qsizetype> origin;
    origin.reserve(static_cast<size_t>(trimmed.size()));
    bool pendingBlank = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c.isSpace()) {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank) {
            normalised.append(QLatin1Char(' '));
            // The blank needs an offset as well, or the two sequences would fall out of step. A
            // half never ends in a blank, since the trimmed text does not, so this offset is never
            // used for the cut.
            origin.push_back(i - 1);
            pendingBlank = false;
        }
        if (c.isHighSurrogate() && i + 1 < trimmed.size() && trimmed.at(i + 1).isLowSurrogate()) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(c, trimmed.at(i + 1)));
            const QChar pair[2] = {QChar::highSurrogate(lower), QChar::lowSurrogate(lower)};
            normalised.append(pair, 2);
            origin.push_back(i);
            origin.push_back(i + 1);
            ++i;
            continue;
        }
        // Done unit by unit because QString::toLower may change the length, and each normalised
        // unit needs exactly one offset.
        normalised.append(c.toLower());
        origin.push_back(i);
    }
    // The length tells the two forms apart: S+S is even, S+" "+S is odd. "Done. Done." becomes
    // "done. done." with 11 units, so half is 5, the blank is at 5 and both halves are equal.
    const qsizetype m = normalised.size();
    qsizetype firstLength = -1;
    if (m % 2 == 0) {
        const qsizetype half = m / 2;
        if (QStringView(normalised).left(half) == QStringView(normalised).mid(half))
            firstLength = half;
    } else if (m >= 3) {
        const qsizetype half = (m - 1) / 2;
        if (normalised.at(half) == QLatin1Char(' ')
            && QStringView(normalised).left(half) == QStringView(normalised).mid(half + 1))
            firstLength = half;
    }
    if (firstLength <= 0)
        return trimmed;
    // Maps the end of the first half back: with firstLength 5, origin[4] is 4 and the cut is 5,
    // which leaves "Done." in its original case and spacing.
    const qsizetype cut = origin[static_cast<size_t>(firstLength - 1)] + 1;
    return trimmed.left(cut).trimmed();
}

// First the whole text is tested as two copies, then neighbouring paragraphs are compared. Only
// direct repeats go: A, A, B becomes A, B, but A, B, A stays.
QString AiChatDisplayHelper::collapseRepeatedParagraphs(const QString &text)
{
    const QString collapsed = collapseRepeatedExactCopy(text.trimmed());
    if (collapsed.isEmpty())
        return QString();
    QStringList paragraphs;
    qsizetype from = 0;
    const auto &breaks = displaysummary::dumpPatterns().paragraphBreak;
    for (auto it = breaks.globalMatch(collapsed); it.hasNext();) {
        const auto m = it.next();
        paragraphs.append(collapsed.mid(from, m.capturedStart() - from).trimmed());
        from = m.capturedEnd();
    }
    paragraphs.append(collapsed.mid(from).trimmed());
    paragraphs.removeAll(QString());
    // One paragraph goes back as it is. With more, the join below puts exactly one blank line
    // between them, even if none was dropped.
    if (paragraphs.size() < 2)
        return collapsed;
    QStringList kept;
    QString lastSameness;
    for (const QString &paragraph : paragraphs) {
        const QString key = displaysummary::sameness(paragraph);
        if (!kept.isEmpty() && key == lastSameness)
            continue;
        kept.append(paragraph);
        lastSameness = key;
    }
    return kept.join(QStringLiteral("\n\n"));
}

// Works on each stretch of prose between fences by itself and copies fenced code unchanged. A
// paragraph repeated on both sides of a fence therefore stays twice.
QString AiChatDisplayHelper::collapseRepeatedHarnessProse(const QString &text)
{
    if (QStringView(text).trimmed().isEmpty())
        return text;
    const QLatin1String fence("```");
    // The line breaks around a fenced stretch are what makes it a block: a
    // fence glued to the prose before it, or prose glued to its closing
    // marks, is neither a block nor a paragraph any more.
    const auto collapsedKeepingBreaks = [](const QString &prose) {
        // Only the middle is collapsed, since collapseRepeatedParagraphs trims what it gets; lead
        // and tail put the white space back.
        qsizetype lead = 0;
        while (lead < prose.size() && prose.at(lead).isSpace())
            ++lead;
        qsizetype tail = prose.size();
        while (tail > lead && prose.at(tail - 1).isSpace())
            --tail;
        if (lead == prose.size())
            return prose;
        return prose.left(lead) + collapseRepeatedParagraphs(prose.mid(lead, tail - lead)) + prose.mid(tail);
    };
    QString out;
    qsizetype cursor = 0;
    while (cursor <= text.size()) {
        const qsizetype open = text.indexOf(fence, cursor);
        if (open < 0) {
            out += collapsedKeepingBreaks(text.mid(cursor));
            break;
        }
        const QString prose = text.mid(cursor, open - cursor);
        if (!prose.isEmpty())
            out += collapsedKeepingBreaks(prose);
        const qsizetype close = text.indexOf(fence, open + 3);
        if (close < 0) {
            // An unclosed fence runs to the end, so the rest is copied as code.
            out += QStringView(text).mid(open);
            break;
        }
        out += QStringView(text).mid(open, close + 3 - open);
        cursor = close + 3;
    }
    return out;
}

} // namespace orvane
