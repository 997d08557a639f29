#include "app/ai/blocks/ai_markdown_code_fence_helper.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace orvane {
namespace {

// "Word character" is ASCII \w throughout: no Unicode properties.
const QRegularExpression &codeFenceBlockPattern()
{
    static const QRegularExpression pattern(QStringLiteral("```[\\w-]*\\n?[\\s\\S]*?```"));
    return pattern;
}

const QRegularExpression &codeFenceParagraphBreak()
{
    static const QRegularExpression pattern(QStringLiteral("(?:\\r?\\n){2,}"));
    return pattern;
}

const QRegularExpression &codeFenceMixedCodeRun()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(?:body:|Future<|const \\w|await |Widget\\b|return )|\\b\\w*Ctrl\\.\\w"));
    return pattern;
}

const QRegularExpression &codeFenceCitation()
{
    static const QRegularExpression pattern(QStringLiteral("(?<![`\\d])(\\d+:\\d+:[\\w./-]+)(?![`\\w])"));
    return pattern;
}

const QRegularExpression &codeFenceFilePath()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![`\\w/])([\\w./-]+\\.(?:dart|ts|tsx|js|jsx|py|rs|go|java|kt|swift|json|yaml|yml|md|html|"
                       "css|scss|vue|svelte))(?![`\\w])"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Stretches a backtick rewrite must leave alone: inline code (a path inside
// `flutter test test/a_test.dart` would split the span), addresses with a
// scheme and link targets, which backticks would break.
const QRegularExpression &codeFenceProtectedSpan()
{
    static const QRegularExpression pattern(QStringLiteral("`[^`\\n]+`|\\b[A-Za-z][\\w+.-]*://\\S+|\\]\\([^)\\s]*\\)"));
    return pattern;
}

bool codeFenceIsBlank(const QString &text) { return text.trimmed().isEmpty(); }

bool codeFenceIsPathChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           u == u'.' || u == u'/' || u == u'-';
}

// The file-path pattern's matches, as its global search would find them.
// That search tries every start its look-behind allows, and inside a run of
// path characters a start follows every "." and "-", each reading to the end
// of the run: a long run without an extension would cost its length squared.
// But every start of one run sees the same ends, so when the first start of
// a run finds no path none after it does, and when it finds one it takes the
// last end of the run: one anchored try per run finds the same matches.
QList<std::pair<qsizetype, qsizetype>> codeFenceFilePathMatches(const QString &text)
{
    // Room after a run for the look-ahead and extension letters that match
    // without case from outside ASCII (the Kelvin sign for "k").
    constexpr qsizetype kPastRun = 8;
    QList<std::pair<qsizetype, qsizetype>> matches;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        if (!codeFenceIsPathChar(text.at(at))) {
            ++at;
            continue;
        }
        qsizetype runEnd = at;
        while (runEnd < size && codeFenceIsPathChar(text.at(runEnd)))
            ++runEnd;
        // The look-behind refuses a start after a backtick, a word character
        // or "/": in a run, a start follows "." or "-".
        qsizetype start = at;
        while (start < runEnd && start > 0) {
            const QChar before = text.at(start - 1);
            if (before == QLatin1Char('`') || (codeFenceIsPathChar(before) && before != QLatin1Char('.') &&
                                               before != QLatin1Char('-')))
                ++start;
            else
                break;
        }
        qsizetype next = runEnd;
        if (start < runEnd) {
            const qsizetype from = std::max<qsizetype>(0, start - 1);
            const QStringView window = QStringView(text).sliced(from, std::min(size, runEnd + kPastRun) - from);
            const QRegularExpressionMatch match = codeFenceFilePath().match(
                window, start - from, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (match.hasMatch()) {
                matches.append({from + match.capturedStart(1), from + match.capturedEnd(1)});
                next = std::max(next, from + match.capturedEnd());
            }
        }
        at = next;
    }
    return matches;
}

} // namespace

QString AiMarkdownCodeFenceHelper::enrichForChat(const QString &markdown)
{
    if (codeFenceIsBlank(markdown))
        return markdown;
    QString text = markdown.trimmed();
    text = _mapOutsideFences(text, &AiMarkdownCodeFenceHelper::_wrapParagraphs);
    text = _mapOutsideFences(text, &AiMarkdownCodeFenceHelper::_splitMixedCodeRunsInPlain);
    text = _mapOutsideFences(text, [](const QString &s) {
        QList<std::pair<qsizetype, qsizetype>> citations;
        for (auto it = codeFenceCitation().globalMatch(s); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            citations.append({match.capturedStart(1), match.capturedEnd(1)});
        }
        return _backtickSpans(s, citations);
    });
    text = _mapOutsideFences(text, [](const QString &s) { return _backtickSpans(s, codeFenceFilePathMatches(s)); });
    return text;
}

QString AiMarkdownCodeFenceHelper::_mapOutsideFences(const QString &text, const Rewrite &rewrite)
{
    QString out;
    qsizetype from = 0;
    bool anyBlock = false;
    for (auto it = codeFenceBlockPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch block = it.next();
        anyBlock = true;
        out += rewrite(text.mid(from, block.capturedStart() - from));
        out += block.captured();
        from = block.capturedEnd();
    }
    if (!anyBlock)
        return rewrite(text);
    out += rewrite(text.mid(from));
    return out;
}

QString AiMarkdownCodeFenceHelper::_mapParagraphs(const QString &stretch, const Rewrite &rewrite)
{
    qsizetype start = 0;
    qsizetype end = stretch.size();
    while (start < end && stretch.at(start).isSpace())
        ++start;
    if (start == end)
        return stretch;
    while (end > start && stretch.at(end - 1).isSpace())
        --end;
    QStringList paragraphs;
    for (const QString &paragraph : stretch.mid(start, end - start).split(codeFenceParagraphBreak())) {
        if (!codeFenceIsBlank(paragraph))
            paragraphs << rewrite(paragraph);
    }
    return stretch.left(start) + paragraphs.join(QStringLiteral("\n\n")) + stretch.mid(end);
}

QString AiMarkdownCodeFenceHelper::_wrapParagraphs(const QString &stretch)
{
    return _mapParagraphs(stretch, [](const QString &paragraph) {
        if (!_looksLikeCodeParagraph(paragraph))
            return paragraph;
        return QStringLiteral("```\n") + paragraph.trimmed() + QStringLiteral("\n```");
    });
}

QString AiMarkdownCodeFenceHelper::_splitMixedCodeRunsInPlain(const QString &stretch)
{
    return _mapParagraphs(stretch, &AiMarkdownCodeFenceHelper::_splitMixedCodeRun);
}

QString AiMarkdownCodeFenceHelper::_splitMixedCodeRun(const QString &paragraph)
{
    const QString trimmed = paragraph.trimmed();
    if (_looksLikeCodeParagraph(trimmed))
        return paragraph;
    const QRegularExpressionMatch run = codeFenceMixedCodeRun().match(trimmed);
    if (!run.hasMatch() || run.capturedStart() < 24)
        return paragraph;
    const QString tail = trimmed.mid(run.capturedStart()).trimmed();
    if (tail.size() < 48 || !_looksLikeCodeParagraph(tail))
        return paragraph;
    QString head = trimmed.left(run.capturedStart());
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    return head + QStringLiteral("\n\n```\n") + tail + QStringLiteral("\n```");
}

bool AiMarkdownCodeFenceHelper::_looksLikeCodeParagraph(const QString &paragraph)
{
    QStringList lines;
    for (const QString &raw : paragraph.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    if (lines.isEmpty())
        return false;
    if (lines.size() == 1) {
        const QString &line = lines.front();
        if (line.contains(QLatin1Char('{')) && line.contains(QLatin1Char('}')) && line.size() >= 48)
            return true;
        if (line.contains(QLatin1String(");")) || line.contains(QLatin1String("=>")))
            return line.size() >= 40;
        return false;
    }
    qsizetype codeLike = 0;
    for (const QString &line : std::as_const(lines))
        codeLike += _lineLooksCodeLike(line) ? 1 : 0;
    // At least 40% of the lines, rounded up: ceil(2n / 5) in whole numbers.
    return codeLike >= (2 * lines.size() + 4) / 5;
}

bool AiMarkdownCodeFenceHelper::_lineLooksCodeLike(const QString &line)
{
    static const QList<QChar> marks = {QLatin1Char('{'), QLatin1Char('}'), QLatin1Char(';'), QLatin1Char('('),
                                       QLatin1Char(')')};
    for (QChar mark : marks) {
        if (line.contains(mark))
            return true;
    }
    static const QStringList openings = {
        QStringLiteral("import "), QStringLiteral("const "),   QStringLiteral("let "),  QStringLiteral("var "),
        QStringLiteral("function "), QStringLiteral("class "), QStringLiteral("if ("), QStringLiteral("return "),
        QStringLiteral("body:"),   QStringLiteral("Future<"),  QStringLiteral("? "),    QStringLiteral(": ")};
    for (const QString &opening : openings) {
        if (line.startsWith(opening))
            return true;
    }
    return false;
}

QString AiMarkdownCodeFenceHelper::_backtickSpans(const QString &text,
                                                  const QList<std::pair<qsizetype, qsizetype>> &matches)
{
    QList<std::pair<qsizetype, qsizetype>> kept;
    for (auto it = codeFenceProtectedSpan().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch span = it.next();
        kept.append({span.capturedStart(), span.capturedEnd()});
    }
    // The spans and the matches both come in order and do not overlap among
    // themselves, so one index walks the spans once for all matches.
    qsizetype next = 0;
    const auto isKept = [&kept, &next](qsizetype from, qsizetype to) {
        while (next < kept.size() && kept.at(next).second <= from)
            ++next;
        return next < kept.size() && kept.at(next).first < to;
    };
    QString out;
    qsizetype from = 0;
    for (const auto &[start, end] : matches) {
        const QStringView captured = QStringView(text).sliced(start, end - start);
        if (captured.startsWith(QLatin1Char('`')) || captured.endsWith(QLatin1Char('`')) || isKept(start, end))
            continue;
        out += QStringView(text).sliced(from, start - from);
        out += QLatin1Char('`');
        out += captured;
        out += QLatin1Char('`');
        from = end;
    }
    if (from == 0)
        return text;
    out += text.mid(from);
    return out;
}

} // namespace orvane
