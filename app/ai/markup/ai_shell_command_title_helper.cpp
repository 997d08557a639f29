/*
 * Turns shell command lines into a short title in plain words. Lines are cut into segments at
 * shell separators, each segment is matched against an ordered list of tests, and up to three
 * different intents are joined into one phrase. When no segment is recognised, the title falls
 * back to the first program name or to a count of lines. A title supplied by the caller is kept
 * only if it is neither empty, generic nor a copy of the command; otherwise the summary takes its
 * place.
 */
#include "app/ai/markup/ai_shell_command_title_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <array>

namespace orvane {
namespace {

// Patterns with letters are written in lower case and expect a lowered text. The exception is
// nameList, which is run on the title as given and therefore ignores case.
struct ShellTitlePatterns {
    // A single "|" is a separator, so "a || b" splits into "a", an empty piece and "b"; _segments
    // drops the empty one.
    AiTextPattern separator{QStringLiteral("\\s*(?:&&|;|\\|)\\s*")};
    AiTextPattern changeDir{QStringLiteral("^cd\\s+")};
    AiTextPattern testFlag{QStringLiteral("^test\\s+-[ef]")};
    AiTextPattern lineCount{QStringLiteral("\\bwc\\s+-l")};
    AiTextPattern dartTest{QStringLiteral("\\bdart test\\b")};
    AiTextPattern flutterRun{QStringLiteral("\\bflutter run\\b")};
    AiTextPattern flutterBuild{QStringLiteral("\\bflutter build\\b")};
    AiTextPattern npmRun{QStringLiteral("\\bnpm run\\b")};
    AiTextPattern yarn{QStringLiteral("\\byarn\\b")};
    AiTextPattern python{QStringLiteral("\\bpython3?\\b")};
    AiTextPattern picture{QStringLiteral("\\.(?:png|jpe?g|webp|gif|bmp|heic)\\b")};
    // At least one comma is required: "width, height" matches, "width" alone does not.
    AiTextPattern nameList{QStringLiteral("^[a-z0-9_]+(?:,\\s*[a-z0-9_]+)+$"), AiTextPattern::CaseInsensitive};
    AiTextPattern blanks{QStringLiteral("\\s+")};
};

const ShellTitlePatterns &shellTitlePatterns()
{
    static const ShellTitlePatterns patterns;
    return patterns;
}

bool titleStartsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

bool titleContainsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (text.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

QString gitIntent(const QString &segment)
{
    static const std::array<std::pair<const char *, const char *>, 5> words{{
        {"status", "Check git status"},
        {"diff", "View git diff"},
        {"commit", "Commit changes"},
        {"push", "Push to remote"},
        {"pull", "Pull latest changes"},
    }};
    // The search covers the whole segment, arguments included, and the table order decides when
    // several words occur.
    for (const auto &[word, intent] : words) {
        if (segment.contains(QLatin1String(word)))
            return QString::fromUtf8(intent);
    }
    return QStringLiteral("Run git command");
}

} // namespace

QStringList AiShellCommandTitleHelper::_segments(const QStringList &commandLines)
{
    QStringList segments;
    for (const QString &line : commandLines) {
        for (const QString &piece : shellTitlePatterns().separator.split(line)) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty())
                segments.append(trimmed);
        }
    }
    return segments;
}

// The first test that matches wins, so special cases must stay above the general ones they overlap
// with. No value means the segment adds nothing to the title.
std::optional<QString> AiShellCommandTitleHelper::_intentForSegment(const QString &segment)
{
    const auto &p = shellTitlePatterns();
    const QString s = segment.toLower().trimmed();
    // Changing directory is not worth a title: "cd app && flutter test" becomes just "Run tests".
    if (s.isEmpty() || p.changeDir.isMatch(s))
        return std::nullopt;
    // Must come before the python test below, or "python3 -m http.server" would be called a check.
    if (titleContainsAny(s, {"http.server", "simplehttpserver"}))
        return QStringLiteral("Start local web server");
    if (p.testFlag.isMatch(s) || s.startsWith(QLatin1String("test ")))
        return QStringLiteral("Check files exist");
    if (p.lineCount.isMatch(s) || s.startsWith(QLatin1String("wc ")))
        return QStringLiteral("Count lines");
    if (titleContainsAny(s, {"dart analyze", "flutter analyze"}))
        return QStringLiteral("Analyze code");
    if (s.contains(QLatin1String("flutter test")) || p.dartTest.isMatch(s))
        return QStringLiteral("Run tests");
    if (p.flutterRun.isMatch(s))
        return QStringLiteral("Run Flutter app");
    if (p.flutterBuild.isMatch(s))
        return QStringLiteral("Build Flutter app");
    // Must precede the yarn test, which would also match "yarn install".
    if (titleContainsAny(s, {"npm install", "yarn install", "pnpm install", "pub get"}))
        return QStringLiteral("Install dependencies");
    if (p.npmRun.isMatch(s) || p.yarn.isMatch(s))
        return QStringLiteral("Run project script");
    if (s.startsWith(QLatin1String("git ")))
        return gitIntent(s);
    if (titleStartsWithAny(s, {"curl ", "wget "}))
        return QStringLiteral("Fetch from network");
    if (titleStartsWithAny(s, {"grep ", "rg "}) || s.contains(QLatin1String("ripgrep")))
        return QStringLiteral("Search in files");
    // The trailing blank in each prefix demands the whole program name, so "rmdir x" is not taken
    // for "rm ".
    static const std::array<std::pair<const char *, const char *>, 8> starts{{
        {"find ", "Find files"},
        {"mkdir ", "Create directory"},
        {"rm ", "Remove files"},
        {"cp ", "Copy files"},
        {"mv ", "Move files"},
        {"chmod ", "Update permissions"},
        {"docker ", "Run Docker command"},
        {"make ", "Run make target"},
    }};
    for (const auto &[prefix, intent] : starts) {
        if (s.startsWith(QLatin1String(prefix)))
            return QString::fromUtf8(intent);
    }
    if (s.contains(QLatin1String("pod install")))
        return QStringLiteral("Install CocoaPods");
    // Reached only by python commands no earlier test claimed: "python3 check.py shot.png" gives
    // "Check the picture", "python3 check.py" gives "Run a check".
    if (p.python.isMatch(s))
        return _looksLikePictureCheck(s) ? QStringLiteral("Check the picture") : QStringLiteral("Run a check");
    return std::nullopt;
}

bool AiShellCommandTitleHelper::_looksLikePictureCheck(const QString &lowerSegment)
{
    return shellTitlePatterns().picture.isMatch(lowerSegment)
        || titleContainsAny(lowerSegment, {"vision_", "staged-attachments", "pix["});
}

// Needs one to three intents: an empty list would be read out of range and a fourth entry would be
// dropped. summarize keeps to both limits.
QString AiShellCommandTitleHelper::_joinIntents(const QStringList &intents)
{
    if (intents.size() == 1)
        return intents.first();
    if (intents.size() == 2)
        return intents.at(0) + QStringLiteral(" and ") + intents.at(1);
    return intents.at(0) + QStringLiteral(", ") + intents.at(1) + QStringLiteral(", and ") + intents.at(2);
}

QString AiShellCommandTitleHelper::_fallbackLabel(const QStringList &commandLines)
{
    const auto &p = shellTitlePatterns();
    for (const QString &segment : _segments(commandLines)) {
        // Only the test is lowered; the program name keeps its letter case in the label. "cd app
        // && ls -la" gives "Run ls command".
        if (p.changeDir.isMatch(segment.toLower()))
            continue;
        const QString word = p.blanks.split(segment, Qt::SkipEmptyParts).value(0).trimmed();
        // A lone "cd" gets past the pattern above, which wants a blank after it, so it is excluded
        // here.
        if (!word.isEmpty() && word != QLatin1String("cd"))
            return QStringLiteral("Run ") + word + QStringLiteral(" command");
    }
    // Reached when the lines hold nothing but directory changes or blanks. The count is of lines,
    // not segments: "cd a" and "cd b" give "Run 2 shell commands".
    if (commandLines.size() == 1)
        return QStringLiteral("Run shell command");
    return QStringLiteral("Run ") + QString::number(commandLines.size()) + QStringLiteral(" shell commands");
}

QString AiShellCommandTitleHelper::summarize(const QStringList &commandLines)
{
    if (commandLines.isEmpty())
        return QStringLiteral("Run shell command");
    QStringList intents;
    for (const QString &segment : _segments(commandLines)) {
        const auto intent = _intentForSegment(segment);
        // Repeated intents are named once, in order of first appearance: "mkdir a && mkdir b && cp
        // x b" gives "Create directory and Copy files".
        if (intent && !intents.contains(*intent))
            intents.append(*intent);
        if (intents.size() == 3)
            break;
    }
    return intents.isEmpty() ? _fallbackLabel(commandLines) : _joinIntents(intents);
}

bool AiShellCommandTitleHelper::_looksLikeRawCommand(const QString &title, const QStringList &commandLines)
{
    // Any slash or backslash counts as a path, so even "Fix lib/main.dart" is replaced by the
    // summary.
    if (title.contains(QLatin1Char('/')) || title.contains(QLatin1Char('\\')))
        return true;
    if (title.size() > 72 && title.endsWith(QStringLiteral("\u2026")))
        return true;
    // Prefixes ending in a blank match whole words only: "Test login" counts as raw, "Testing
    // login" does not. "python" has no blank and so covers longer words too.
    if (titleStartsWithAny(title.toLower(),
                           {"cd ", "export ", "source ", "./", "sudo ", "env ", "flutter ", "dart ", "python",
                            "python3", "node ", "npm ", "yarn ", "pnpm ", "git ", "curl ", "wget ", "mkdir ", "rm ",
                            "cp ", "mv ", "cat ", "echo ", "test ", "wc "}))
        return true;
    // Without the ellipsis a shortened title can be compared as a prefix of its command: "pytest
    // tes…" matches "pytest tests". A title of nothing but an ellipsis becomes empty and must be
    // skipped, since every command starts with an empty text.
    QString withoutEllipsis = title;
    withoutEllipsis.remove(QStringLiteral("\u2026"));
    withoutEllipsis = withoutEllipsis.trimmed();
    for (const QString &line : commandLines) {
        const QString command = line.trimmed();
        if (command.isEmpty())
            continue;
        if (title == command || (!withoutEllipsis.isEmpty() && command.startsWith(withoutEllipsis)))
            return true;
        // Catches a cut command with something else after it, such as 69 characters followed by
        // three plain dots, which the prefix comparison above misses.
        if (command.size() > 69 && title.startsWith(command.left(69)))
            return true;
    }
    return shellTitlePatterns().nameList.isMatch(title);
}

QString AiShellCommandTitleHelper::displayTitle(const QStringList &commandLines, const QString &title)
{
    const QString t = title.trimmed();
    static const QStringList generic{QStringLiteral("running command"), QStringLiteral("ran shell command"),
                                     QStringLiteral("run shell command"), QStringLiteral("run python script"),
                                     QStringLiteral("ran python script")};
    // Generic titles are compared as a whole and in lower case, so "Running command" is replaced
    // while "Running command tests" is not.
    if (!t.isEmpty() && !generic.contains(t.toLower()) && !_looksLikeRawCommand(t, commandLines))
        return t;
    return summarize(commandLines);
}

} // namespace orvane
