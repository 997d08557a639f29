/*
 * Reads the failure text of a hosted web build along two paths. The message path strips wrapper
 * prefixes with detailOf() and tests the rest against known codes and phrases, where the first
 * match wins, to get a sentence or an agent prompt. The log path splits the build log into lines,
 * joins locations that are spread over two lines, matches them with one pattern and keeps project
 * sources only. displayMessage() then uses the first location to cut the raw text down to one
 * error. Nothing is kept between calls except constant patterns and texts.
 */
#include "app/toolchain/hosted_preview_error_helper.h"

#include "app/core/errors.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace orvane {
namespace {

// A .dart source path. The folder part is written as one run of path
// characters ending in "/": the same texts as a repeated "folder/" group, but
// without the exponential backtracking such a group has on long paths. A file
// address may carry a drive letter, which the path rules below expect.
#define ORVANE_DART_PATH R"(((?:file:///(?:[A-Za-z]:/)?|org-dartlang-app:///|package:)?(?:[\w.@+/-]*/)?[\w.-]+\.dart))"

// Groups: 1 path, 2 line, 3 optional column, 4 message. "lib/main.dart:12:5: Error: Expected ';'."
// gives "lib/main.dart", "12", "5" and "Expected ';'.". The message is matched lazily and stops
// before a following " Error:" or at the end of the text.
const QRegularExpression &locationPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"((?:^|[\s"\(]))" ORVANE_DART_PATH R"(:(\d+)(?::(\d+))?:\s*Error:\s*([^\n]+?)(?=\s+Error:|\z))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Groups 1 to 3 mean the same as in locationPattern(), but nothing may follow the last colon, as
// in "lib/main.dart:12:5:".
const QRegularExpression &locationOnlyPattern()
{
    static const QRegularExpression re(QStringLiteral("^" ORVANE_DART_PATH R"(:(\d+)(?::(\d+))?:\s*\z)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

#undef ORVANE_DART_PATH

// The prefixes come off from the outside in: "Bad state: workspace_web_build: build_failed: x"
// becomes "build_failed: x". The callers test codes with startsWith(), so a prefix left in place
// would hide the code from them.
QString detailOf(const QString &errorText)
{
    static const QRegularExpression badState(QStringLiteral(R"(^Bad state:\s*)"));
    QString text = errorText.trimmed();
    text.remove(badState);
    if (text.startsWith(QLatin1String("workspace_web_build:")))
        text.remove(0, int(qstrlen("workspace_web_build:")));
    return text.trimmed();
}

// Only the length of the code is used, so the caller must already know that the detail starts with
// it. "build_failed: x" gives "x"; the bare code gives an empty text, for which userMessage() has
// a general sentence.
QString hintAfter(const QString &detail, const QString &code)
{
    if (code.size() >= detail.size())
        return QString();
    QString rest = detail.mid(code.size());
    if (rest.startsWith(QLatin1Char(':'))) {
        rest.remove(0, 1);
        while (!rest.isEmpty() && rest.front().isSpace())
            rest.remove(0, 1);
    }
    return rest.trimmed();
}

// The comparison is case-sensitive, so the text must be lowered first and the phrases must be
// written in lower case.
bool containsAnyPhrase(const QString &lower, std::initializer_list<const char *> phrases)
{
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const char *phrase) { return lower.contains(QLatin1String(phrase)); });
}

bool isFlutterSdkNotReady(const QString &detail)
{
    return containsAnyPhrase(detail.toLower(),
                       {"packages/flutter_tools", "installation appears corrupted", "flutter_sdk_incomplete"});
}

bool isWorkspaceTransportFailure(const QString &detail)
{
    return containsAnyPhrase(detail.toLower(),
                       {"workspace_gateway_unreachable", "timeoutexception", "future not completed",
                        "handshakeexception", "socketexception", "clientexception", "connection reset",
                        "connection closed", "connection refused", "workspace_http_502", "workspace_http_503",
                        "workspace_http_504"});
}

QStringList splitBuildLogLines(const QString &log)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    QStringList lines;
    for (const QString &line : log.split(lineBreak)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

QString normalizeLocationPath(const QString &raw)
{
    static const QRegularExpression driveStart(QStringLiteral("^[A-Za-z]:/"));
    QString path = raw.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1String("file:///"))) {
        path.remove(0, 8);
        // Taking off the scheme also takes the slash of an absolute path. It is put back unless a
        // drive letter follows, so that the "/lib/" search below also finds a "lib" folder
        // directly under the root.
        if (!driveStart.match(path).hasMatch())
            path.prepend(QLatin1Char('/'));
    }
    if (path.startsWith(QLatin1String("org-dartlang-app:///")))
        path.remove(0, 20);
    if (path.startsWith(QLatin1String("packages/")) && path.contains(QLatin1String("/lib/")))
        path = path.mid(path.indexOf(QLatin1String("/lib/")) + 1);
    if (path.startsWith(QLatin1String("package:"))) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'));
        // Without a slash there is no file part after the package name; parseLocations() skips the
        // empty result.
        if (slash <= 0)
            return QString();
        path = QStringLiteral("lib") + path.mid(slash);
    }
    // "/test/" is looked for only when the path has no "/lib/", so "/app/lib/test/a.dart" keeps
    // its full "lib/test/a.dart".
    if (path.contains(QLatin1String("/lib/")))
        path = path.mid(path.indexOf(QLatin1String("/lib/")) + 1);
    else if (path.contains(QLatin1String("/test/")))
        path = path.mid(path.indexOf(QLatin1String("/test/")) + 1);
    while (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    return path;
}

bool isOutsideProject(const QString &path)
{
    return containsAnyPhrase(path.toLower(), {".pub-cache/", "/flutter/packages/", "flutter_sdk"});
}

// Expects a path from normalizeLocationPath(): the folder must stand at the very start, so a path
// that is still absolute is refused.
bool isProjectSourcePath(const QString &path)
{
    const QString lower = path.toLower();
    return !isOutsideProject(lower) &&
           (lower.startsWith(QLatin1String("lib/")) || lower.startsWith(QLatin1String("test/")) ||
            lower.startsWith(QLatin1String("bin/")) || lower.startsWith(QLatin1String("integration_test/")));
}

// The patterns deliver digits only, so the fallback is for a number too large for 64 bits.
// parseLocations() passes 0 for the line, which drops the location, and 1 for the column, which
// keeps it.
qint64 locationNumber(const QString &text, qint64 otherwise)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : otherwise;
}

} // namespace

QString HostedPreviewErrorHelper::userMessage(const std::exception_ptr &error) { return userMessage(errorText(error)); }

// The order of the tests matters, since one text can match several. Running out of memory comes
// first and so wins even inside a "build_failed" text.
QString HostedPreviewErrorHelper::userMessage(const QString &errorText)
{
    static const QString sdkSentence = QStringLiteral("The workspace Flutter SDK is still being prepared. Press Play to retry.");
    const QString detail = detailOf(errorText);
    if (detail.toLower().contains(QLatin1String("out_of_memory")))
        return outOfMemoryMessage;
    if (detail.startsWith(QLatin1String("pub_get_failed"))) {
        // Tested before the hint, so that a package failure caused by an unready SDK shows the
        // retry sentence instead of tool output.
        if (isFlutterSdkNotReady(detail))
            return sdkSentence;
        const QString hint = hintAfter(detail, QStringLiteral("pub_get_failed"));
        return hint.isEmpty() ? QStringLiteral("Could not fetch Dart packages. Press Play to retry.") : hint;
    }
    if (detail.startsWith(QLatin1String("build_failed"))) {
        const QString hint = hintAfter(detail, QStringLiteral("build_failed"));
        return hint.isEmpty() ? QStringLiteral("Could not compile the web preview. Press Play to retry.") : hint;
    }
    if (detail.startsWith(QLatin1String("flutter_sdk_incomplete")) || isFlutterSdkNotReady(detail))
        return sdkSentence;
    if (detail.contains(QLatin1String("_orvane/locks")))
        return QStringLiteral("The cloud workspace could not prepare Flutter. Press Play to retry.");
    if (detail == QLatin1String("not_flutter"))
        return QStringLiteral("This project has no pubspec.yaml, so web preview cannot run.");
    // Stands before the transport test because that one also matches "timeoutexception": a timeout
    // that mentions the hosted web build is reported as slow, not as unreachable.
    if (detail.toLower().contains(QLatin1String("hosted web build")))
        return QStringLiteral("The preview took too long. Press Play to retry.");
    if (isWorkspaceTransportFailure(detail))
        return QStringLiteral("The cloud workspace is not reachable. Press Play to retry.");
    // An unrecognised text is shown as it is, without its prefixes.
    return detail.isEmpty() ? QStringLiteral("Could not build the hosted web preview.") : detail;
}

// The SDK and transport phrases are searched in the whole detail, compiler output included, so one
// of them anywhere in it stops the request. "Error:" is matched with its exact case.
bool HostedPreviewErrorHelper::shouldAskAgentToFix(const QString &errorText)
{
    const QString detail = detailOf(errorText);
    return detail.startsWith(QLatin1String("build_failed")) && !isFlutterSdkNotReady(detail) &&
           !isWorkspaceTransportFailure(detail) &&
           hintAfter(detail, QStringLiteral("build_failed")).contains(QLatin1String("Error:"));
}

QString HostedPreviewErrorHelper::agentFixPrompt(const std::exception_ptr &error)
{
    return agentFixPrompt(errorText(error));
}

QString HostedPreviewErrorHelper::agentFixPrompt(const QString &errorText)
{
    if (!shouldAskAgentToFix(errorText))
        return QString();
    // The cut keeps the start of the compiler output, so the errors reported first stay in the
    // prompt.
    return QStringLiteral("The web preview failed to compile. Fix these errors so the project builds.\n\n") +
           hintAfter(detailOf(errorText), QStringLiteral("build_failed")).left(kMaxPromptDetail);
}

// "lib/main.dart:12:5:" followed by "Error: Expected ';'." becomes "lib/main.dart:12:5: Error:
// Expected ';'.", the form locationPattern() can read. Other lines are passed on trimmed, and
// blank ones are dropped.
QStringList HostedPreviewErrorHelper::coalesceCompilerLocationLines(const QStringList &lines)
{
    static const QRegularExpression kindLine(QStringLiteral(R"(^(Error|Warning|Info):\s*(.+)\z)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch location = locationOnlyPattern().match(line);
        if (location.hasMatch() && i + 1 < lines.size()) {
            // Warnings and infos are joined too, which keeps them whole in the output, but they
            // give no location later because locationPattern() asks for "Error:". A blank line in
            // between prevents the join; splitBuildLogLines() has already removed those from the
            // log.
            const QRegularExpressionMatch kind = kindLine.match(lines[i + 1].trimmed());
            if (kind.hasMatch()) {
                const QString lineNumber = location.captured(2).isEmpty() ? QStringLiteral("1") : location.captured(2);
                // A location without a column gets 1: "lib/main.dart:12:" is written as
                // "lib/main.dart:12:1".
                const QString column = location.captured(3).isEmpty() ? QStringLiteral("1") : location.captured(3);
                out.append(location.captured(1) + QLatin1Char(':') + lineNumber + QLatin1Char(':') + column +
                           QStringLiteral(": ") + kind.captured(1) + QStringLiteral(": ") + kind.captured(2));
                // The following line is now part of this one and must not be added again.
                ++i;
                continue;
            }
        }
        out.append(line);
    }
    return out;
}

QList<HostedPreviewErrorLocation> HostedPreviewErrorHelper::parseLocations(const std::optional<QString> &log,
                                                                           const QStringList &extraLines)
{
    QList<HostedPreviewErrorLocation> found;
    QSet<QString> seen;
    // Works on the shared list and set, so the limit and the removal of duplicates hold across all
    // lines and not just within one.
    auto consider = [&](const QString &text) {
        QRegularExpressionMatchIterator it = locationPattern().globalMatch(text);
        while (it.hasNext() && found.size() < kMaxLocations) {
            const QRegularExpressionMatch match = it.next();
            // The cache and SDK folders are recognised before the path is cut
            // down to its "lib/" part, which would hide where it lies.
            if (isOutsideProject(match.captured(1)))
                continue;
            const QString path = normalizeLocationPath(match.captured(1));
            const qint64 line = locationNumber(match.captured(2), 0);
            const qint64 column = match.captured(3).isEmpty() ? 1 : locationNumber(match.captured(3), 1);
            if (path.isEmpty() || line < 1 || !isProjectSourcePath(path))
                continue;
            // The column is left out of the key, unlike in the equality of the location type:
            // errors at 12:5 and 12:9 of one file give a single entry, the first one met.
            const QString key = path + QLatin1Char(':') + QString::number(line);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            found.append({path, line, column > 0 ? column : 1, match.captured(4).trimmed()});
        }
    };
    const QString raw = log.value_or(QString());
    // The extra lines follow the log, so the log's own locations take the limited places first.
    const QStringList lines = coalesceCompilerLocationLines(splitBuildLogLines(raw) + extraLines);
    for (const QString &line : lines) {
        if (found.size() >= kMaxLocations)
            break;
        consider(line);
    }
    // The whole log is tried as one text when no line matched. The pattern's spaces can then span
    // a line break, as when "Error:" ends one line and its message stands on the next.
    if (found.isEmpty())
        consider(raw);
    return found;
}

// Without locations the text is only freed of the package notice and put on one line. With them,
// the first location's message is used unless the text carries a different error of its own.
QString HostedPreviewErrorHelper::displayMessage(const QString &rawText, const QList<HostedPreviewErrorLocation> &locations)
{
    static const QRegularExpression pubOutdatedNoise(
        QStringLiteral(R"((?:^|\s)\d+\s+packages?\s+have\s+newer\s+versions\s+incompatible[^.]*\.?\s*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression compilationFailed(QStringLiteral(R"((?:^|\s)Error:\s*Compilation failed\.?)"),
                                                      QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression webCompileFailed(
        QStringLiteral(R"((?:^|\s)Error:\s*Failed to compile application for the Web\.?)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression errorTail(QStringLiteral(R"((?:^|\s)Error:\s*(.+)\z)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString text = rawText.trimmed();
    if (text.isEmpty())
        return text;
    text = text.remove(pubOutdatedNoise).simplified();
    if (locations.isEmpty())
        return text;
    // These closing summaries also begin with "Error:" and would otherwise be taken for the actual
    // error by errorTail.
    text = text.remove(compilationFailed).remove(webCompileFailed).simplified();
    const HostedPreviewErrorLocation &first = locations.first();
    if (first.message.isEmpty())
        return text;
    // The path is escaped because its dots would match any character. The column is optional, so
    // the place is recognised with or without one.
    const QRegularExpression atFirst(QRegularExpression::escape(first.path) + QLatin1Char(':') +
                                         QString::number(first.line) + QStringLiteral(R"((?::\d+)?:\s*Error:\s*)"),
                                     QRegularExpression::CaseInsensitiveOption);
    if (atFirst.match(text).hasMatch())
        return first.message;
    const QRegularExpressionMatch tail = errorTail.match(text);
    if (!tail.hasMatch())
        return first.message;
    // A summary worded differently from the patterns above can still be left here; it says less
    // than the first location's message, so that is shown instead.
    const QString rest = tail.captured(1).trimmed();
    const QString lower = rest.toLower();
    if (rest.isEmpty() || lower.startsWith(QLatin1String("compilation failed")) ||
        lower.startsWith(QLatin1String("failed to compile")))
        return first.message;
    return rest;
}

} // namespace orvane
