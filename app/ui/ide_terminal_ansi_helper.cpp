/*
 * Splits a terminal line into styled text runs and can write such runs as HTML. toTextSpan walks
 * the control sequences in order: text between two of them becomes a run in the style reached so
 * far, and applySgr works out the next style from each sequence. Escapes that the main pattern
 * does not match stay in that text and are stripped just before a run is stored. toHtml is a
 * separate step over finished runs.
 */
#include "app/ui/ide_terminal_ansi_helper.h"

#include "app/ui/orvane_colors.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace orvane {
namespace {

constexpr QChar kEscape(0x1B);

const QRegularExpression &ansiControlSequence()
{
    // ESC, '[', parameters, intermediates, then one final character from '@' to '~', such as
    // ESC[1;31m or ESC[2K.
    static const QRegularExpression pattern(QStringLiteral("\\x1B\\[[0-?]*[ -/]*[@-~]"));
    return pattern;
}

// What the control-sequence pattern leaves: operating-system commands (up to
// their terminator) and escapes of a cut-off or foreign sequence.
const QRegularExpression &ansiStrayEscape()
{
    // The ']' form has to come first: the last alternative would match its ESC alone and leave the
    // command's text on show. The terminator is optional, so a command cut off at the line end
    // goes too.
    static const QRegularExpression pattern(
        QStringLiteral("\\x1B\\][^\\x07\\x1B]*(?:\\x07|\\x1B\\\\)?|\\x1B(?:\\[[0-?]*[ -/]*)?"));
    return pattern;
}

QString withoutStrayEscapes(const QString &text)
{
    if (!text.contains(kEscape))
        return text;
    return QString(text).remove(ansiStrayEscape());
}

std::optional<QRgb> ansiColorFor(int code)
{
    switch (code) {
    case 30:
    case 37:
    case 97:
        return 0xFFF2F2F2;
    case 31:
    case 91:
        return 0xFFEF4444;
    case 32:
    case 92:
        return 0xFF3FB950;
    case 33:
    case 35:
    case 93:
        return 0xFFF7951F;
    case 34:
    case 94:
        return 0xFFFBB03A;
    case 36:
        return 0xCCD5D2D0;
    case 90:
        return 0x99D5D2D0;
    default:
        return std::nullopt;
    }
}

} // namespace

TextStyleSpec IdeTerminalAnsiHelper::applySgr(const TextStyleSpec &current, const TextStyleSpec &base,
                                              const QString &sequence)
{
    // A sequence with another final character, such as ESC[2K, leaves the style as it was.
    if (!sequence.startsWith(QString(kEscape) + QLatin1Char('[')) || !sequence.endsWith(QLatin1Char('m')))
        return current;
    // Takes off ESC, '[' and 'm': the 7 characters of ESC[1;31m leave 1;31.
    const QString params = sequence.mid(2, sequence.size() - 3);
    if (params.isEmpty())
        return base;
    TextStyleSpec style = current;
    for (const QString &piece : params.split(QLatin1Char(';'))) {
        bool ok = false;
        int code = piece.toInt(&ok);
        // An empty piece counts as a reset, so ESC[;31m first returns to base and then turns red.
        if (!ok)
            code = 0;
        if (code == 0) {
            style = base;
        } else if (code == 1) {
            style.weight = 600;
        } else if (code == 22) {
            style.weight = base.weight;
        } else if (const auto color = ansiColorFor(code)) {
            style.color = QColor::fromRgba(*color);
        }
    }
    return style;
}

QList<IdeStyledRun> IdeTerminalAnsiHelper::toTextSpan(const QString &rawLine, const TextStyleSpec &base)
{
    QString line = rawLine;
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (!line.contains(kEscape))
        return {IdeStyledRun{line, base}};

    QList<IdeStyledRun> runs;
    TextStyleSpec current = base;
    qsizetype from = 0;
    // current is captured by reference, so a run takes the style in force when it is added; the
    // text before a sequence must be added before applySgr changes it.
    const auto addRun = [&runs, &current](const QString &text) {
        const QString shown = withoutStrayEscapes(text);
        if (!shown.isEmpty())
            runs.append(IdeStyledRun{shown, current});
    };
    auto it = ansiControlSequence().globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > from)
            addRun(line.mid(from, match.capturedStart() - from));
        current = applySgr(current, base, match.captured());
        from = match.capturedEnd();
    }
    if (from < line.size())
        addRun(line.mid(from));
    // A line of nothing but sequences shows as an empty line, never raw.
    if (runs.isEmpty())
        runs.append(IdeStyledRun{QString(), base});
    return runs;
}

QString IdeTerminalAnsiHelper::toHtml(const QList<IdeStyledRun> &runs)
{
    // pre-wrap keeps runs of spaces, which rich text would otherwise collapse, so columns stay
    // apart.
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const IdeStyledRun &run : runs) {
        const QColor color = run.style.color.value_or(QColor::fromRgba(OrvaneColors::mutedText));
        html += QStringLiteral("<span style=\"color:%1;font-weight:%2\">")
                    .arg(color.name(QColor::HexArgb))
                    .arg(run.style.weight);
        html += run.text.toHtmlEscaped();
        html += QStringLiteral("</span>");
    }
    html += QStringLiteral("</span>");
    return html;
}

} // namespace orvane
