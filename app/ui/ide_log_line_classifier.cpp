/*
 * Sorts a line of log output into a kind and gives the colour of the mark drawn beside it.
 * Classification runs from the strongest sign to the weakest: a reported exit code settles the
 * matter, then error words, then warning words, then success words, and the first hit wins.
 * Nothing is kept between calls except the compiled pattern, so the result depends on the line
 * alone.
 */
#include "app/ui/ide_log_line_classifier.h"

#include "app/ui/orvane_colors.h"

#include <QRegularExpression>

#include <initializer_list>

namespace orvane {
namespace {

// Plain substring search, so the needles must be lower case like the text passed in. They are
// decoded as UTF-8, which the check mark among the success words needs.
bool logLineContainsAny(const QString &lower, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (lower.contains(QString::fromUtf8(needle)))
            return true;
    }
    return false;
}

} // namespace

IdeLogLineKind IdeLogLineClassifier::classify(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return IdeLogLineKind::normal;
    // Matches "exit code: 1" and "Exited with code 0" alike, capturing the number with its sign.
    // Being static, it is compiled once.
    static const QRegularExpression exitCodePattern(QStringLiteral(R"(exit(?:ed)?(?:\s+with)?\s+code[:\s]+(-?\d+))"),
                                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = exitCodePattern.match(trimmed);
    if (match.hasMatch()) {
        bool ok = false;
        const int code = match.captured(1).trimmed().toInt(&ok);
        // A number too large for int leaves ok false, and the line goes on to the word tests.
        if (ok)
            return code == 0 ? IdeLogLineKind::success : IdeLogLineKind::error;
    }
    const QString lower = trimmed.toLower();
    // Errors come before success, so "build succeeded, 1 upload failed" is an error.
    if (logLineContainsAny(lower, {"error:", " error ", "exception", "failed", "failure", "fatal", "unable to",
                                   "could not", "not found:", "command not found", "no such file or directory",
                                   "permission denied"}))
        return IdeLogLineKind::error;
    if (logLineContainsAny(lower, {"warning:", " warn ", "deprecated"}))
        return IdeLogLineKind::warning;
    if (logLineContainsAny(lower, {"[\u2713]", "succeeded", "success", "no issues found", "build succeeded",
                                   "preview running"}))
        return IdeLogLineKind::success;
    return IdeLogLineKind::normal;
}

QColor IdeLogLineClassifier::gutterColor(IdeLogLineKind kind)
{
    switch (kind) {
    case IdeLogLineKind::error:
        return withAlphaColor(OrvaneColors::red, 0.9);
    case IdeLogLineKind::warning:
        return withAlphaColor(OrvaneColors::amber, 0.85);
    case IdeLogLineKind::success:
        return withAlphaColor(0xFF3FB950, 0.75);
    case IdeLogLineKind::normal:
        break;
    }
    return rgba(OrvaneColors::transparent);
}

} // namespace orvane
