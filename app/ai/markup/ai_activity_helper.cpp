/*
 * Turns the marked fenced blocks of an AI reply into activity items (file changes, exploration
 * steps, status lines and shell commands), ordered by where each block starts. One walk over the
 * text collects the blocks of each kind; file blocks then pass path checks and the diff helper,
 * activity blocks are classified line by line, and a command block becomes at most one command.
 * Closed file blocks are read before an unclosed one because they claim their path, and commands
 * sharing an id collapse into the last. Unclosed blocks count only while the reply is streaming.
 * Within one call the blocks share a set of seen paths and a memo of line readings; file changes
 * can also be reused through a cache passed in by the caller.
 */
#include "app/ai/markup/ai_activity_helper.h"

#include "app/ai/markup/ai_chat_video_read_helper.h"
#include "app/ai/markup/ai_cursor_shell_helper.h"
#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/markup/ai_cursor_tool_label_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_path_display_helper.h"
#include "app/ai/markup/ai_protected_paths_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/ai/model/ecma_white_space.h"
#include "app/platform/project_explorer_path_filter.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <map>
#include <optional>

namespace orvane {
namespace {

constexpr int kActivityCi = AiTextPattern::CaseInsensitive;

// The line grammar of the blocks. The expressions are anchored at the start of the line, so
// callers trim a line before matching it; leading blanks would make a keyword line fail.
struct ActivityPatterns {
    AiTextPattern statusLine{QStringLiteral("^(active|done|pending)\\s*[:|]\\s*(.+)$"), kActivityCi};
    AiTextPattern explore{QStringLiteral("^explore:\\s*(.+)$"), kActivityCi};
    AiTextPattern webSearch{QStringLiteral("^web_search:\\s*(.+)$"), kActivityCi};
    AiTextPattern browse{QStringLiteral("^browse:\\s*(.+)$"), kActivityCi};
    AiTextPattern fetch{QStringLiteral("^fetch:\\s*(.+)$"), kActivityCi};
    AiTextPattern task{QStringLiteral("^task:\\s*(.+)$"), kActivityCi};
    AiTextPattern grep{QStringLiteral("^grep:\\s*(.+)$"), kActivityCi};
    AiTextPattern glob{QStringLiteral("^glob:\\s*(.+)$"), kActivityCi};
    AiTextPattern semantic{QStringLiteral("^semantic(?:_search)?:\\s*(.+)$"), kActivityCi};
    AiTextPattern generateImage{QStringLiteral("^generate_image:\\s*(.+)$"), kActivityCi};
    AiTextPattern search{QStringLiteral("^search:\\s*(.+)$"), kActivityCi};
    AiTextPattern title{QStringLiteral("^title:\\s*(.+)$"), kActivityCi};
    // Has no capture group: only whether the line matches is of use. idValue is the variant that
    // yields the id itself.
    AiTextPattern idLine{QStringLiteral("^id:\\s*.+$"), kActivityCi};
    AiTextPattern idValue{QStringLiteral("^id:\\s*(.+)$"), kActivityCi};
    AiTextPattern status{QStringLiteral("^status:\\s*(\\w+)$"), kActivityCi};
    AiTextPattern run{QStringLiteral("^run:\\s*(.+)$"), kActivityCi};
    // Splits a trailing line range off a path: "src/a.cpp:10-20" and "src/a.cpp#L10-20" both give
    // "src/a.cpp", 10 and 20. A single line number, as in "src/a.cpp:10", does not match and stays
    // part of the path.
    AiTextPattern targetRange{QStringLiteral("^(.+?)(?::|#L?)(\\d+)-(\\d+)$")};
    // The argument is optional but must be set off by white space, so "symbols" and "symbols
    // a.cpp" match while "symbolsTable" does not.
    AiTextPattern symbols{QStringLiteral("^symbols(?:\\s+(.+))?$"), kActivityCi};
    AiTextPattern wiring{QStringLiteral("^wiring(?:\\s+(.+))?$"), kActivityCi};
    // The first group is lazy, so the split falls at the first " in ": "foo in bar in src" gives
    // the pattern "foo" and the scope "bar in src".
    AiTextPattern searchSplit{QStringLiteral("^(.+?)\\s+in\\s+(.+)$"), kActivityCi};
    // Matches by beginning only, with no end anchor. The ".{0,2}" lets up to two characters, such
    // as a quote or backticks, stand between "Use " and the keyword.
    AiTextPattern promptEchoLine{
        QStringLiteral("^(?:Use .{0,2}(?:title|explore|done|active|status)|File edits are shown automatically|"
                       "plain lines for output|When describing terminal|Interleave these with|"
                       "NEVER explain the block format)"),
        kActivityCi};
};

// The patterns are built on the first call and then shared, so no expression is compiled again per
// line. Initialising a function-local static is thread-safe in C++.
const ActivityPatterns &activityPatterns()
{
    static const ActivityPatterns patterns;
    return patterns;
}

// What `pattern`, a case-insensitive "^<key>\s*(.+)$" with `key` ending in
// its colon, captures of `line`, or none when it does not match. Keyword
// lines are read by the thousand per reply, so the common line is read
// here: its key, then white space, then the rest. A rest that could end a
// line for ".", holds half a surrogate (matched as U+FFFD) or is empty (the
// expression then backtracks into the white space) is left to the pattern.
std::optional<QString> keyedLineValue(const QString &line, QLatin1String key, const AiTextPattern &pattern)
{
    // Both fold case unit by unit, so the key stands at the start or the
    // pattern cannot match; most lines are told apart by their first unit.
    const QLatin1String keys[] = {key};
    if (!AiTextFind::startsWithAnyIgnoringCase(line, keys))
        return std::nullopt;
    const QStringView rest = QStringView(line).sliced(key.size());
    qsizetype start = 0;
    while (start < rest.size() && EcmaWhiteSpace::contains(rest.at(start)))
        ++start;
    const QStringView value = rest.sliced(start);
    // Takes the shortcut only where it gives the same capture as the expression. "title:  Build"
    // leaves "  Build" after the key, skips two blanks and returns "Build" without running the
    // pattern.
    const bool plain = !value.isEmpty() && std::none_of(value.begin(), value.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029
            || QChar::isSurrogate(u);
    });
    if (plain)
        return value.toString();
    // For a key followed only by blanks the expression hands back the last blank as its capture,
    // so a match here can be white space alone; callers trim the value and test for empty where
    // that matters.
    const auto m = pattern.match(line);
    return m.hasMatch() ? std::optional<QString>(m.captured(1)) : std::nullopt;
}

// What "^duration_ms:\s*(\d+)$" (case-insensitive) captures of `line`, or
// none: the key, white space, then ASCII digits to the very end. White
// space and digits never overlap, so nothing backtracks, and a lone
// surrogate, read as U+FFFD by the pattern, is neither.
std::optional<QString> durationDigits(const QString &line)
{
    static const QLatin1String key("duration_ms:");
    static const QLatin1String keys[] = {key};
    if (!AiTextFind::startsWithAnyIgnoringCase(line, keys))
        return std::nullopt;
    qsizetype i = key.size();
    while (i < line.size() && EcmaWhiteSpace::contains(line.at(i)))
        ++i;
    const qsizetype first = i;
    while (i < line.size() && line.at(i) >= QLatin1Char('0') && line.at(i) <= QLatin1Char('9'))
        ++i;
    // Rejects a key without digits and anything after the digits: "duration_ms: 120 ms" stops at
    // the blank before "ms" and yields none.
    if (i == first || i != line.size())
        return std::nullopt;
    // Returned as text; whether the number fits is settled later by parseCount.
    return line.mid(first);
}

const QString kExploreMarker = QStringLiteral("<!-- orvane-cursor-explore -->");
const QString kShellMarker = QStringLiteral("<!-- orvane-cursor-shell -->");
const QString kActivityFileDiffMarker = QStringLiteral("<!-- orvane-cursor-file-diff -->");
const QString kStagedAttachments = QStringLiteral(".orvane/staged-attachments");

// A found block: where its opener stands, its body, and whether it closed.
struct MarkedBlock {
    qsizetype start = 0;
    // Exclusive: just past the closing backticks, or the size of the text for a block that never
    // closed.
    qsizetype end = 0;
    QString body;
    // The rest of the opener line after the tag, from which the path is read later. Empty for
    // kinds without a path.
    QString info;
    bool closed = false;
};

// QChar::isSpace does not count U+FEFF, which "\s" in an ECMAScript expression does, so it is
// added here.
bool isWhite(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

// Where the body begins when `marker` follows the opener line ending at
// `afterOpener` ("\s*\n\s*<marker>\s*\n"), or -1.
qsizetype bodyAfterMarker(const QString &text, qsizetype afterOpener, const QString &marker)
{
    qsizetype i = afterOpener;
    while (i < text.size() && isWhite(text.at(i)))
        ++i;
    // The comparison is exact and case-sensitive. Anything but white space between opener and
    // marker makes the block an ordinary fence.
    if (!QStringView(text).mid(i).startsWith(marker))
        return -1;
    i += marker.size();
    // The body begins after the last line break of the white run, not after the run itself. Blank
    // lines below the marker are dropped while the indentation of the first real line survives.
    // Text on the marker's own line leaves no break and rejects the block.
    qsizetype lastBreak = -1;
    while (i < text.size() && isWhite(text.at(i))) {
        if (text.at(i) == QLatin1Char('\n'))
            lastBreak = i;
        ++i;
    }
    return lastBreak < 0 ? -1 : lastBreak + 1;
}

// The opener "```<tag>" at `at`: the offset where the marker search starts
// (after "\s*\n" for bare tags, after the attribute line for files), or -1.
qsizetype afterOpener(const QString &text, qsizetype at, const QString &tag, bool withPath, QStringView *info,
                      AiMarkupFence::LineBreaks &breaks)
{
    const qsizetype tagEnd = at + 3 + tag.size();
    if (!QStringView(text).mid(at + 3).startsWith(tag))
        return -1;
    if (withPath) {
        // Requires white space right after the tag, so that a longer tag beginning with the same
        // letters is not taken for this one.
        if (tagEnd >= text.size() || !isWhite(text.at(tagEnd)))
            return -1;
        const qsizetype lineEnd = breaks.nextFrom(tagEnd);
        if (lineEnd < 0)
            return -1;
        *info = QStringView(text).mid(tagEnd, lineEnd - tagEnd);
        if (!AiMarkupFence::leadingPathAttribute(*info))
            return -1;
        return lineEnd + 1;
    }
    // A bare tag may be followed only by white space up to a line break. "```<tag> extra" or a
    // longer tag stops this loop before any break is seen and gives -1.
    qsizetype i = tagEnd;
    qsizetype lastBreak = -1;
    while (i < text.size() && isWhite(text.at(i))) {
        if (text.at(i) == QLatin1Char('\n'))
            lastBreak = i;
        ++i;
    }
    // The marker may follow after further blank space, which the marker
    // search skips again.
    return lastBreak < 0 ? -1 : lastBreak + 1;
}

// The blocks of one kind, the closed ones in the order they stand in the text.
struct MarkedBlocks {
    QList<MarkedBlock> closed;
    // The first marker-bearing opener when it has no closing backticks.
    std::optional<MarkedBlock> open;
};

// What a kind of marked block opens with: "```<tag>", then (after the
// attribute line when `withPath`) a line holding `marker`.
struct MarkedKind {
    QString tag;
    QString marker;
    bool withPath = false;
};

// One linear walk for all kinds at once: the openers of every kind are
// found by the start they share, and each kind is read as if alone. A block
// closes at the next three backticks after its body starts, and its kind's
// reading goes on after it.
QList<MarkedBlocks> findMarkedBlocks(const QString &text, const QList<MarkedKind> &kinds)
{
    // How far one kind has been read. Each kind has its own state, so a block of one kind does not
    // hide an opener of another.
    struct Reading {
        QString opener;
        // Openers before this offset are passed over; it moves past the closing backticks of each
        // block found.
        qsizetype from = 0;
        bool done = false;
        // Openers sharing a line share where their marker is looked for:
        // the line after it is read once for all of them.
        qsizetype lastMarkerFrom = -1;
        // Belongs to lastMarkerFrom and means nothing without it. A failed search is remembered as
        // -1 too, so it is not repeated.
        qsizetype lastBodyStart = -1;
    };
    QList<MarkedBlocks> found(kinds.size());
    QList<Reading> readings(kinds.size());
    for (qsizetype k = 0; k < kinds.size(); ++k)
        readings[k].opener = QStringLiteral("```") + kinds.at(k).tag;
    // Shrinks to the longest start common to all openers. For the tags "orvane-file",
    // "orvane-activity" and "orvane-command" that is "```orvane-", so a single search finds
    // candidates for every kind.
    QStringView shared;
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        const QStringView opener = readings.at(k).opener;
        if (k == 0) {
            shared = opener;
            continue;
        }
        qsizetype n = 0;
        while (n < shared.size() && n < opener.size() && shared[n] == opener[n])
            ++n;
        shared.truncate(n);
    }
    // Counts the kinds still being read. The walk ends when each has met an unclosed block or when
    // no candidate is left; with no kinds it does not start.
    qsizetype pending = kinds.size();
    AiMarkupFence::LineBreaks breaks(text);
    for (qsizetype pos = 0; pending > 0;) {
        const qsizetype at = AiTextFind::indexOf(text, shared, pos);
        if (at < 0)
            break;
        // Moves by one character rather than past the block, because another kind may have an
        // opener there. Each kind's `from` prevents it from reading its own block again.
        pos = at + 1;
        for (qsizetype k = 0; k < kinds.size(); ++k) {
            Reading &r = readings[k];
            // Backticks that closed a block of this kind lie before `from`, so they cannot also
            // open the next block of the same kind, even if its tag follows them directly. Other
            // kinds may still read them as an opener.
            if (r.done || at < r.from || !QStringView(text).sliced(at).startsWith(r.opener))
                continue;
            const MarkedKind &kind = kinds.at(k);
            QStringView info;
            const qsizetype markerFrom = afterOpener(text, at, kind.tag, kind.withPath, &info, breaks);
            if (markerFrom >= 0 && markerFrom != r.lastMarkerFrom) {
                r.lastMarkerFrom = markerFrom;
                r.lastBodyStart = bodyAfterMarker(text, markerFrom, kind.marker);
            }
            // When the opener itself failed, the remembered body start belongs to an earlier
            // opener and must not be used.
            const qsizetype bodyStart = markerFrom < 0 ? -1 : r.lastBodyStart;
            if (bodyStart < 0)
                continue;
            // Any three backticks close the block, not just those at the start of a line, so a
            // body never contains three in a row.
            const qsizetype close = AiTextFind::indexOf(text, QLatin1String("```"), bodyStart);
            if (close < 0) {
                // With no backticks left after the body start, no later opener of this kind can
                // exist there either, so its reading is finished. The body runs to the end of the
                // text.
                found[k].open = MarkedBlock{at, text.size(), text.mid(bodyStart), info.toString(), false};
                r.done = true;
                --pending;
                continue;
            }
            // For "```orvane-command", the shell marker, "run: ls" and "```" on four lines from
            // offset 0, the marker is sought at 18, the body starts at 47, the closing backticks
            // stand at 55 and the block ends at 58. The body is "run: ls" with its line break.
            found[k].closed.append({at, close + 3, text.mid(bodyStart, close - bodyStart), info.toString(), true});
            r.from = close + 3;
        }
    }
    return found;
}

// The limit counts UTF-16 units and leaves out the ellipsis: with a limit of 52, a value of 52
// units stays whole and one of 53 is cut.
QString cutWithEllipsis(const QString &value, qsizetype limit)
{
    return value.size() > limit ? safeLeft(value, limit) + QStringLiteral("\u2026") : value;
}

// Gives the path form that the checks and comparisons below expect. Backslashes are turned before
// the leading slash is dropped, so "\src\a.cpp" and "/src/a.cpp" both become "src/a.cpp".
QString normalizePath(const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return p;
}

// A path from a reply that climbs out of its folder or carries a NUL never
// becomes an entry: later code may open what an entry names.
bool isUnsafePath(const QString &path)
{
    if (path.contains(QChar(0)))
        return true;
    // Whole segments are compared, so "a/../b" is refused but "notes..txt" is not. Only "/"
    // separates segments, so the path has to go through normalizePath first.
    for (const QStringView segment : QStringView(path).tokenize(QLatin1Char('/'))) {
        if (segment == QLatin1String(".."))
            return true;
    }
    return false;
}

// The part after the last "/" (all of a path without one).
QString baseName(const QString &normalized)
{
    return normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1);
}

// Accepts the folder itself, anything below it, and the same folder nested under another path. The
// slash in the tests keeps out siblings such as ".orvane/staged-attachments-old".
bool isStagedAttachment(const QString &p)
{
    return p == kStagedAttachments || p.startsWith(kStagedAttachments + QLatin1Char('/'))
        || p.contains(QLatin1Char('/') + kStagedAttachments + QLatin1Char('/'));
}

// Judged by the extension of the last path segment, in any letter case; the file itself is not
// opened.
bool isVideoFile(const QString &p)
{
    const QString name = baseName(p).toLower();
    for (const char *ext : {".mp4", ".mov", ".webm", ".m4v", ".mkv"}) {
        if (name.endsWith(QLatin1String(ext)))
            return true;
    }
    return false;
}

// None for empty text and for a number beyond the range of qint64, so an overlong digit run counts
// as missing instead of becoming 0.
std::optional<qint64> parseCount(const QString &digits)
{
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Reads the target of an "explore:", "read:" or "checked:" line as a file, with an optional line
// range. None means that the file must not be shown, and callers then produce no entry at all.
std::optional<AiExploreActivity> fileReading(const QString &target)
{
    const auto &p = activityPatterns();
    QString path;
    std::optional<qint64> lineStart;
    std::optional<qint64> lineEnd;
    const QString trimmed = target.trimmed();
    if (const auto m = p.targetRange.match(trimmed); m.hasMatch()) {
        path = normalizePath(m.captured(1));
        lineStart = parseCount(m.captured(2));
        lineEnd = parseCount(m.captured(3));
    } else {
        path = normalizePath(trimmed);
    }
    // These checks come before the staged-attachment exception below, so they hold for attachments
    // as well.
    if (path.isEmpty() || isUnsafePath(path) || AiProtectedPathsHelper::isProtectedFromAi(path))
        return std::nullopt;
    const bool staged = isStagedAttachment(path);
    // Staged attachments are exempt from the explorer's visibility rule, and only from that one.
    if (!staged && !ProjectExplorerPathFilter::isVisibleToExplorer(path))
        return std::nullopt;
    // Shown only if both ends were parsed: 10 and 20 give " L10-20". If one overflows, the label
    // has no range, though the other end is still stored in the activity.
    const QString range = lineStart && lineEnd
        ? QStringLiteral(" L") + QString::number(*lineStart) + QLatin1Char('-') + QString::number(*lineEnd)
        : QString();
    AiExploreActivity activity;
    // Tested before `staged`, so an attached video is labelled as a video.
    if (isVideoFile(path)) {
        activity.label = QStringLiteral("Read video ") + baseName(path) + range;
    } else if (staged) {
        activity.label = QStringLiteral("Read ") + baseName(path) + range;
    } else {
        const QString chat = AiPathDisplayHelper::forChat(path);
        activity.label = QStringLiteral("Read ") + (chat.isEmpty() ? baseName(path) : chat) + range;
    }
    // The target keeps the full normalized path; only the label is shortened.
    activity.target = path;
    activity.kind = AiExploreKind::fileRead;
    activity.lineStart = lineStart;
    activity.lineEnd = lineEnd;
    return activity;
}

// Recognises the targets that name an overview of the project rather than a file. None tells
// classifyExploreLine to try the target as a file, so a target that is just "map" is never read as
// a file name.
std::optional<AiExploreActivity> structureReading(const QString &target)
{
    const QString trimmed = target.trimmed();
    // No unit outside ASCII lowers or folds onto "m", "a", "p" or the blank.
    if (trimmed.compare(QLatin1String("map"), Qt::CaseInsensitive) == 0
        || trimmed.startsWith(QLatin1String("map "), Qt::CaseInsensitive))
        return AiExploreActivity{QStringLiteral("Project map"), QStringLiteral("map"), AiExploreKind::structureMap};
    const auto &p = activityPatterns();
    for (const auto &[pattern, label] : {std::pair{&p.symbols, QStringLiteral("Symbols")},
                                         std::pair{&p.wiring, QStringLiteral("Wiring")}}) {
        const auto m = pattern->match(trimmed);
        if (!m.hasMatch())
            continue;
        const QString argument = m.captured(1).trimmed();
        // Without an argument the label and the target are the bare word: "Symbols" and "symbols".
        if (argument.isEmpty())
            return AiExploreActivity{label, label.toLower(), AiExploreKind::structureMap};
        // "symbols src/ui/Panel.cpp" gets the label "Symbols Panel.cpp" and the target "symbols
        // src/ui/Panel.cpp": the label shows the last segment, the target keeps the argument as
        // written.
        return AiExploreActivity{label + QLatin1Char(' ') + baseName(normalizePath(argument)),
                                 label.toLower() + QLatin1Char(' ') + argument, AiExploreKind::structureMap};
    }
    return std::nullopt;
}

// Serves both "grep:" and "search:" lines. The label cuts a long pattern at 52 units, while
// `query` keeps it whole.
std::optional<AiExploreActivity> searchEntry(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString pattern = trimmed;
    QString scope;
    // Without an " in " the whole value is the pattern, and `detail` stays unset.
    if (const auto m = activityPatterns().searchSplit.match(trimmed); m.hasMatch()) {
        pattern = m.captured(1).trimmed();
        scope = m.captured(2).trimmed();
    }
    if (pattern.isEmpty())
        return std::nullopt;
    AiExploreActivity activity;
    activity.label = QStringLiteral("Grepped ") + cutWithEllipsis(pattern, 52)
        + (scope.isEmpty() ? QString() : QStringLiteral(" in ") + scope);
    activity.kind = AiExploreKind::search;
    activity.query = pattern;
    if (!scope.isEmpty())
        activity.detail = scope;
    return activity;
}

std::optional<AiExploreActivity> addressEntry(const QString &value, const QString &prefix, AiExploreKind kind)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Only the host is shown; the address is never fetched here.
    const QString host = QUrl(trimmed).host();
    AiExploreActivity activity;
    // An address without a scheme parses as a plain path and has no host; its text, cut at 64
    // units, is shown instead. The full address stays in `target`.
    activity.label = prefix + (host.isEmpty() ? cutWithEllipsis(trimmed, 64) : host);
    activity.target = trimmed;
    activity.kind = kind;
    return activity;
}

// Shared by glob and semantic search, which differ only in prefix and kind. No " in " split is
// made here, so such a phrase stays part of the query.
std::optional<AiExploreActivity> patternEntry(const QString &value, const QString &prefix, AiExploreKind kind)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    AiExploreActivity activity;
    activity.label = prefix + cutWithEllipsis(trimmed, 52);
    activity.kind = kind;
    activity.query = trimmed;
    return activity;
}

std::optional<AiExploreActivity> taskEntry(const QString &value)
{
    const auto payload = AiCursorTaskHelper::parseActivityPayload(value);
    if (!payload)
        return std::nullopt;
    AiExploreActivity activity;
    // arg() is applied to the literal before the description is appended, so a "%1" inside the
    // description is left as it is.
    activity.label = QStringLiteral("Task [%1] \u2014 ").arg(payload->status) + cutWithEllipsis(payload->description, 72);
    activity.kind = AiExploreKind::task;
    activity.query = payload->description;
    activity.taskStatus = payload->status;
    activity.taskDescription = payload->description;
    activity.taskDetail = payload->detail;
    activity.taskAgent = payload->agent;
    return activity;
}

// Reads "target | prompt" and yields none unless both sides hold text.
std::optional<AiExploreActivity> generateImageEntry(const QString &value)
{
    const QString trimmed = value.trimmed();
    // The first bar separates, so "logo.png | red | blue" gives the target "logo.png" and the
    // prompt "red | blue". The test below covers a missing bar as well as one at the very start.
    const qsizetype bar = trimmed.indexOf(QLatin1Char('|'));
    if (bar <= 0)
        return std::nullopt;
    const QString target = trimmed.left(bar).trimmed();
    const QString prompt = trimmed.mid(bar + 1).trimmed();
    if (target.isEmpty() || prompt.isEmpty())
        return std::nullopt;
    AiExploreActivity activity;
    activity.label = QStringLiteral("Generate image \u2014 ") + target;
    activity.target = target;
    activity.kind = AiExploreKind::generateImage;
    activity.query = prompt;
    activity.detail = cutWithEllipsis(prompt, 56);
    return activity;
}

// One item with the place of its block. An activity block can yield several of these, all with the
// same `start`.
struct BlockMatch {
    qsizetype start = 0;
    qsizetype end = 0;
    AiActivityItemPtr item;
};

// What each line of one reply's activity blocks reads as, a video step
// first: the blocks of a long reply repeat the same searches and
// addresses, which are read once.
using ExploreReadings = QHash<QString, std::optional<AiExploreActivity>>;

// Looks the trimmed line up in the memo before classifying it. The result is returned as a copy,
// so the caller may move from it without emptying the stored reading.
std::optional<AiExploreActivity> exploreReading(const QString &line, ExploreReadings &readings)
{
    if (const auto it = readings.constFind(line); it != readings.constEnd())
        return *it;
    auto reading = AiChatVideoReadHelper::activityFromLine(line);
    if (!reading)
        reading = AiActivityHelper::classifyExploreLine(line);
    // A reading of none is stored as well, so lines that are no exploration step are not
    // classified again.
    readings.insert(line, reading);
    return reading;
}

// The entries of an activity body; a duration line times the first entry.
QList<AiActivityItemPtr> parseActivityBody(const QString &body, bool partial, ExploreReadings &readings)
{
    const auto &p = activityPatterns();
    QList<AiActivityItemPtr> items;
    // Kept until all lines are read, because the duration may stand before or after the entry it
    // times. If there are several, the last one counts.
    std::optional<qint64> duration;
    for (const QString &raw : body.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (const auto digits = durationDigits(line)) {
            duration = parseCount(*digits);
            continue;
        }
        // Tried before the status pattern, so a line that both could read becomes an exploration
        // entry.
        if (auto explore = exploreReading(line, readings)) {
            items.append(AiActivityItem::ofExplore(std::move(*explore)));
            continue;
        }
        // "active" and "done" each set their own flag; "pending" sets neither. The line is
        // consumed even if its label is then discarded.
        if (const auto m = p.statusLine.match(line); m.hasMatch()) {
            const QString word = m.captured(1).toLower();
            const QString label = m.captured(2).trimmed();
            // The label is tested alone and again behind "Done: ", because the helper may know a
            // junk label only in its prefixed form.
            if (!label.isEmpty() && !AiCursorToolLabelHelper::isJunkProgressLabel(label)
                && !AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("Done: ") + label)) {
                items.append(AiActivityItem::ofStatus(
                    {label, word == QLatin1String("active"), word == QLatin1String("done")}));
            }
            continue;
        }
        if (!partial && line.startsWith(QLatin1String("```")))
            break;
    }
    // Goes to the first exploration entry, passing over status items. Zero, a missing value and an
    // overflow leave the entries untimed.
    if (duration && *duration > 0) {
        for (auto &item : items) {
            if (item->explore()) {
                // The item is replaced by a timed copy. The reading in the memo stays untimed, so
                // the same line in another block does not inherit this duration.
                item = AiActivityItem::ofExplore(item->explore()->withDuration(*duration));
                break;
            }
        }
    }
    return items;
}

// A command with a flag telling whether it has a command line or output. Blocks holding only a
// title, id or status are dropped by the caller.
struct CommandReading {
    AiCommandActivity command;
    bool hasContent = false;
};

// `lines`: the body split at its line breaks, shared with commandKey.
CommandReading parseCommandBody(const QStringList &lines, const QString &key, bool isOpen, bool isStreaming)
{
    const auto &p = activityPatterns();
    AiCommandActivity command;
    command.id = key;
    // Unset when the block has no status line, which is told apart from a status other than
    // "running".
    std::optional<bool> statusRunning;
    for (const QString &raw : lines) {
        // Two forms of the line: `line` is tested for keywords, while `right` keeps the leading
        // blanks, so that indented output retains its shape.
        const QString right = withoutTrailingSpace(raw);
        const QString line = right.trimmed();
        if (line.isEmpty())
            continue;
        // From an echoed instruction on, the rest of the block is ignored, including any status or
        // output below it.
        if (p.promptEchoLine.isMatch(line))
            break;
        if (const auto title = keyedLineValue(line, QLatin1String("title:"), p.title)) {
            command.title = title->trimmed();
        } else if (keyedLineValue(line, QLatin1String("id:"), p.idLine)
                   || AiTextFind::contains(line, QLatin1String("orvane-cursor-shell"))) {
            // The id was already read by commandKey, and a repeated marker is not output, so
            // neither may reach the output lines.
            continue;
        } else if (const auto digits = durationDigits(line)) {
            command.durationMs = parseCount(*digits);
        } else if (const auto m = p.status.match(line); m.hasMatch()) {
            // Both flags are set anew for each status line, so the last one wins. A word outside
            // the four tested here leaves both false.
            const QString word = m.captured(1).toLower();
            command.succeeded = word == QLatin1String("success") || word == QLatin1String("done");
            command.failed = word == QLatin1String("error") || word == QLatin1String("failed");
            statusRunning = word == QLatin1String("running");
        } else if (const auto run = keyedLineValue(line, QLatin1String("run:"), p.run)) {
            // Run lines accumulate, so one block can hold several commands in order.
            command.commands.append(run->trimmed());
        } else if (line.startsWith(QLatin1Char('$'))) {
            command.outputLines.append(line.mid(1).trimmed());
        } else {
            // Whatever is no keyword line counts as output. Blank lines were skipped above and do
            // not appear in it.
            command.outputLines.append(right);
        }
    }
    // Resolved once all output is gathered. An exit code found there overrides the outcome claimed
    // by the status line.
    const auto exitCode = AiCursorShellHelper::resolveExitCode(command.outputLines);
    if (exitCode) {
        const auto flags = AiCursorShellHelper::shellOutcomeFlags(*exitCode);
        command.succeeded = flags.succeeded;
        command.failed = flags.failed;
    }
    // While streaming, an unclosed block without an outcome is running whatever its status says; a
    // closed one needs "status: running" and no exit code. Once streaming has ended, no command is
    // shown as running.
    const bool unfinished = !command.succeeded && !command.failed;
    // The writer closes every block and marks a running command with
    // "status: running"; while streaming that closed block still runs.
    command.isRunning = unfinished && isStreaming && (isOpen || (statusRunning.value_or(false) && !exitCode));
    return {command, !command.commands.isEmpty() || !command.outputLines.isEmpty()};
}

// Returns the first id in the block, or an empty string, which leaves the command unkeyed. It
// scans all lines, so an id below an echoed instruction still counts.
QString commandKey(const QStringList &lines)
{
    const auto &p = activityPatterns();
    for (const QString &raw : lines) {
        if (const auto id = keyedLineValue(raw.trimmed(), QLatin1String("id:"), p.idValue))
            return id->trimmed();
    }
    return QString();
}

// Builds the item for a file change, or hands back the one cached for the same path and content. A
// null cache is allowed and simply means building each time.
AiActivityItemPtr throughCache(AiFileDiffActivity change, AiFileDiffCache *cache, bool cacheable)
{
    if (!cache || !cacheable)
        return AiActivityItem::ofFileDiff(std::move(change));
    // Path and hash of the new content, joined by a colon; a change without new content uses 0.
    const QString key = change.pathHint + QLatin1Char(':')
        + QString::number(change.newContent ? qHash(*change.newContent) : 0);
    // The key does not contain the streaming flag, so it is compared here. On a mismatch a new
    // item is built and takes the place of the old one.
    if (const auto it = cache->constFind(key); it != cache->constEnd() && (*it)->fileDiff()
        && (*it)->fileDiff()->isStreaming == change.isStreaming)
        return *it;
    auto item = AiActivityItem::ofFileDiff(std::move(change));
    cache->insert(key, item);
    return item;
}

} // namespace

// Expects a trimmed line, since the pattern is anchored at the start and leading blanks would hide
// a match.
bool AiActivityHelper::isPromptEchoLine(const QString &trimmedLine)
{
    return activityPatterns().promptEchoLine.isMatch(trimmedLine);
}

// Reads one trimmed line by its key and hands the value to the matching builder. None means that
// it is no exploration step or that its builder refused the value.
std::optional<AiExploreActivity> AiActivityHelper::classifyExploreLine(const QString &line)
{
    const auto &p = activityPatterns();
    if (const auto value = keyedLineValue(line, QLatin1String("explore:"), p.explore)) {
        const QString target = value->trimmed();
        if (!target.isEmpty()) {
            // The overview words are tried first; otherwise "map" would be taken for a file of
            // that name.
            if (auto structure = structureReading(target))
                return structure;
            return fileReading(target);
        }
    }
    if (const auto value = keyedLineValue(line, QLatin1String("web_search:"), p.webSearch)) {
        const QString query = value->trimmed();
        if (query.isEmpty())
            return std::nullopt;
        AiExploreActivity activity;
        activity.label = QStringLiteral("Searched web \u2014 ") + cutWithEllipsis(query, 64);
        activity.kind = AiExploreKind::webSearch;
        activity.query = query;
        return activity;
    }
    if (const auto value = keyedLineValue(line, QLatin1String("browse:"), p.browse))
        return addressEntry(*value, QStringLiteral("Browsed \u2014 "), AiExploreKind::browse);
    if (const auto value = keyedLineValue(line, QLatin1String("fetch:"), p.fetch))
        return addressEntry(*value, QStringLiteral("Fetched page \u2014 "), AiExploreKind::fetch);
    if (const auto value = keyedLineValue(line, QLatin1String("task:"), p.task))
        return taskEntry(*value);
    if (const auto value = keyedLineValue(line, QLatin1String("grep:"), p.grep))
        return searchEntry(*value);
    if (const auto value = keyedLineValue(line, QLatin1String("glob:"), p.glob))
        return patternEntry(*value, QStringLiteral("Globbed "), AiExploreKind::glob);
    // Matched by the expression directly, because the key has two spellings, "semantic:" and
    // "semantic_search:", and keyedLineValue takes a single fixed key.
    if (const auto m = p.semantic.match(line); m.hasMatch())
        return patternEntry(m.captured(1), QStringLiteral("Semantic search "), AiExploreKind::semanticSearch);
    if (const auto m = p.generateImage.match(line); m.hasMatch())
        return generateImageEntry(m.captured(1));
    if (const auto m = p.search.match(line); m.hasMatch())
        return searchEntry(m.captured(1));
    // Outside ASCII, lowering brings in only an "i" (from the dotted capital
    // I), which neither prefix holds, and a "k" (from the Kelvin sign),
    // which the case-blind comparison folds alike.
    static const QLatin1String readPrefixes[] = {QLatin1String("read:"), QLatin1String("checked:")};
    if (AiTextFind::startsWithAnyIgnoringCase(line, readPrefixes)) {
        // Only the first colon ends the key, so "read: src/a.cpp:10-20" passes on
        // "src/a.cpp:10-20" with its range intact.
        const QString target = line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
        return target.isEmpty() ? std::nullopt : fileReading(target);
    }
    return std::nullopt;
}

// Collects the blocks first, then reads files, activities and commands in turn, and finally merges
// them by position. Several items may share a position when they come from one block.
QList<AiActivityPositionedMatch> AiActivityHelper::parsePositioned(const QString &text,
                                                                   const AiFileContents &existingFiles,
                                                                   const AiFileContents &fileBaselines,
                                                                   AiFileDiffCache *fileDiffCache, bool isStreaming)
{
    QList<AiActivityPositionedMatch> result;
    if (QStringView(text).trimmed().isEmpty())
        return result;
    QList<BlockMatch> matches;

    // The order of this list fixes the indexes used with `marked` below. The two activity kinds
    // share a tag and are told apart by their marker alone.
    const QList<MarkedBlocks> marked = findMarkedBlocks(text, {
        {QStringLiteral("orvane-file"), kActivityFileDiffMarker, true},
        {QStringLiteral("orvane-activity"), kExploreMarker, false},
        {QStringLiteral("orvane-activity"), AiChatVideoReadHelper::marker(), false},
        {QStringLiteral("orvane-command"), kShellMarker, false},
    });
    const MarkedBlocks &files = marked.at(0);
    // Each path gives at most one change from closed blocks: the first that can be read claims it,
    // and later blocks for that path are dropped.
    QSet<QString> seenPaths;
    // Checks the path and builds the change, or returns none. The path is normalized before the
    // checks, so different spellings of one file count as the same.
    const auto readFile = [&](const MarkedBlock &block) -> std::optional<AiFileDiffActivity> {
        const QString path = normalizePath(AiMarkupFence::leadingPathAttribute(block.info).value_or(QString()));
        if (path.isEmpty() || isUnsafePath(path) || AiProtectedPathsHelper::isProtectedFromAi(path)
            || seenPaths.contains(path))
            return std::nullopt;
        auto change = AiCursorFileDiffHelper::activityFromFenceBody(block.body, existingFiles, fileBaselines,
                                                                    !block.closed, path);
        // An unclosed block does not claim its path, nor does a closed one that gave no change; a
        // later closed block for the same path may still succeed.
        if (change && block.closed)
            seenPaths.insert(path);
        return change;
    };
    for (const auto &block : files.closed) {
        if (auto change = readFile(block))
            matches.append({block.start, block.end, throughCache(std::move(*change), fileDiffCache, true)});
    }
    // Read after the closed blocks, so an unfinished repeat of a path that already has a change is
    // dropped. When not streaming, an unclosed file block is ignored.
    if (isStreaming && files.open) {
        // Kept out of the cache, because its body can still grow with each further piece of the
        // reply.
        if (auto change = readFile(*files.open))
            matches.append({files.open->start, text.size(), throughCache(std::move(*change), fileDiffCache, false)});
    }

    // Lives for this call and serves both activity kinds, so a line repeated in any of their
    // blocks is classified once.
    ExploreReadings exploreReadings;
    for (const MarkedBlocks &blocks : {marked.at(1), marked.at(2)}) {
        for (const auto &block : blocks.closed) {
            for (const auto &item : parseActivityBody(block.body, false, exploreReadings))
                matches.append({block.start, block.end, item});
        }
        // The open reading starts only from an opener without closing
        // backticks, so a closed block is never read twice.
        if (isStreaming && blocks.open) {
            for (const auto &item : parseActivityBody(blocks.open->body, true, exploreReadings))
                matches.append({blocks.open->start, text.size(), item});
        }
    }

    // Commands by id, one per id, so the block that starts a command and the one that reports its
    // result show as a single item.
    std::map<QString, BlockMatch> keyed;
    QList<BlockMatch> unkeyed;
    const auto keep = [&](const QString &key, BlockMatch match) {
        if (key.isEmpty()) {
            unkeyed.append(std::move(match));
            return;
        }
        const auto it = keyed.find(key);
        // The block further down wins: with the same id at offsets 100 and 900, only the one at
        // 900 remains, in its own place. Nothing is merged from the earlier block.
        if (it == keyed.end() || match.start >= it->second.start)
            keyed[key] = std::move(match);
    };
    const MarkedBlocks &commands = marked.at(3);
    for (const auto &block : commands.closed) {
        const QStringList lines = block.body.split(QLatin1Char('\n'));
        const QString key = commandKey(lines);
        // A closed block can still belong to a running command, so the streaming state is passed
        // on even though the block itself is complete.
        const auto reading = parseCommandBody(lines, key, false, isStreaming);
        if (reading.hasContent)
            keep(key, {block.start, block.end, AiActivityItem::ofCommand(reading.command)});
    }
    // An unclosed command can replace a closed one with the same id, since it starts later in the
    // text.
    if (isStreaming && commands.open) {
        const QStringList lines = commands.open->body.split(QLatin1Char('\n'));
        const QString key = commandKey(lines);
        const auto reading = parseCommandBody(lines, key, true, true);
        if (reading.hasContent)
            keep(key, {commands.open->start, text.size(), AiActivityItem::ofCommand(reading.command)});
    }
    // The map yields its entries in id order, which says nothing about position, so they are
    // sorted by start before being merged.
    QList<BlockMatch> keyedInOrder;
    for (auto &[key, match] : keyed)
        keyedInOrder.append(match);
    std::stable_sort(keyedInOrder.begin(), keyedInOrder.end(),
                     [](const BlockMatch &a, const BlockMatch &b) { return a.start < b.start; });
    matches.append(keyedInOrder);
    matches.append(unkeyed);

    // Must be stable: the entries of one activity block have equal starts and would otherwise lose
    // the order of their lines.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const BlockMatch &a, const BlockMatch &b) { return a.start < b.start; });
    result.reserve(matches.size());
    for (const auto &match : matches)
        result.append({match.start, match.item});
    return result;
}

// The same items in the same order as parsePositioned, for callers that do not need to know where
// each block stood.
AiActivityItemList AiActivityHelper::parse(const QString &text, const AiFileContents &existingFiles,
                                           const AiFileContents &fileBaselines, AiFileDiffCache *fileDiffCache,
                                           bool isStreaming)
{
    AiActivityItemList items;
    for (const auto &match : parsePositioned(text, existingFiles, fileBaselines, fileDiffCache, isStreaming))
        items.append(match.item);
    return items;
}

} // namespace orvane
