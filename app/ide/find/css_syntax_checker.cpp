/*
 * Scans a stylesheet once from left to right and reports faults in its tokens and bracket pairing,
 * without judging properties or selectors. The loop in run() looks at the character at i and hands
 * strings, unquoted urls and closing brackets to their own methods, which share the index, the
 * open brackets and the issue collector. Strings, comments and unquoted urls are consumed whole,
 * so brackets inside them never reach the pairing. Brackets still open when the loop reaches the
 * end are reported last.
 */
#include "app/ide/find/css_syntax_checker.h"

#include "app/ide/find/code_issue_collector.h"
#include "app/ide/find/syntax_bracket_pairs.h"

namespace orvane {
namespace {

// Digits count here, so a caller that looks for the start of a name has to exclude them itself.
bool cssCheckerIsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

// The form feed is a line break in CSS too.
bool cssCheckerIsNewline(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// The scan position and findings of one check. The text member must stay declared before the
// collector, whose initializer uses it, and the caller's string must outlive both.
struct CssCheckerState {
    const QString &text;
    qsizetype i = 0;
    SyntaxBracketPairs open;
    CodeIssueCollector issues{text};

    // Past the end this gives a null character, which equals none of the characters compared with
    // it, so lookahead needs no bounds test of its own.
    QChar at(qsizetype k) const { return k < text.size() ? text[k] : QChar(); }
    void report(qsizetype offset, const QString &message, CodeIssueType type = CodeIssueType::error)
    {
        issues.add(offset, message, type);
    }
    // A backslash starts a valid escape unless a line break follows it.
    bool validEscape(qsizetype k) const { return at(k) == QLatin1Char('\\') && k + 1 < text.size() && !cssCheckerIsNewline(at(k + 1)); }

    void consumeString(QChar quote)
    {
        // Steps over the opening quote, which would otherwise be taken for the closing one, and
        // remembers it as the place to report.
        const qsizetype start = i++;
        while (i < text.size()) {
            const QChar c = text[i];
            if (c == quote) {
                ++i;
                return;
            }
            if (cssCheckerIsNewline(c)) {
                report(start, QStringLiteral("Unterminated string: a line break ends it."));
                // The break is left unread and run() goes on from it, so a missing quote does not
                // swallow the following lines.
                return;
            }
            if (c == QLatin1Char('\\')) {
                // The escaped character is skipped along with the backslash, so an escaped quote
                // does not end the string. At the end of the text this may step one past it, which
                // the loop conditions allow for.
                i += 2;
                continue;
            }
            ++i;
        }
        report(start, QStringLiteral("Unterminated string at the end of the file."));
    }

    // Expects i just after the opening parenthesis, while start is the offset of the name, where
    // faults are reported. The closing parenthesis is consumed here, as the opening one was never
    // put among the open brackets.
    void consumeUrl(qsizetype start)
    {
        while (i < text.size() && text[i].isSpace())
            ++i;
        while (i < text.size()) {
            const QChar c = text[i];
            if (c == QLatin1Char(')')) {
                ++i;
                return;
            }
            if (c.isSpace()) {
                while (i < text.size() && text[i].isSpace())
                    ++i;
                // Whitespace may only trail the address: "url( a )" is accepted, while "url(a b)"
                // stops at the b and is reported as bad.
                if (at(i) == QLatin1Char(')')) {
                    ++i;
                    return;
                }
                break;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('(')) {
                break;
            }
            if (c == QLatin1Char('\\')) {
                if (!validEscape(i))
                    break;
                i += 2;
                continue;
            }
            ++i;
        }
        // Tells the two ways out of the loop apart: the text ran out, or a character that may not
        // stand here stopped it.
        if (i >= text.size()) {
            report(start, QStringLiteral("Unterminated url() at the end of the file."));
            return;
        }
        report(start, QStringLiteral("Bad url() token."));
        // The rest of a bad url up to its ")" belongs to it.
        while (i < text.size() && text[i] != QLatin1Char(')'))
            i += text[i] == QLatin1Char('\\') ? 2 : 1;
        if (i < text.size())
            ++i;
    }

    void closeBracket(QChar close)
    {
        // The base depth is 0 because a stylesheet has no nested context with brackets of its own.
        // The callback gets each bracket left open inside the pair being closed.
        const bool matched = open.close(close, 0, [this](const SyntaxBracketPairs::Open &opener, QChar closer) {
            if (issues.keeps(opener.offset))
                report(opener.offset, QStringLiteral("Expected '%1' to close this block.").arg(closer));
        });
        if (!matched && issues.keeps(i))
            report(i, QStringLiteral("Unexpected '%1' without an opening bracket.").arg(close));
    }

    void run()
    {
        while (i < text.size()) {
            const QChar c = text[i];
            if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
                if (end < 0) {
                    report(i, QStringLiteral("Unterminated comment."), CodeIssueType::warning);
                    // The comment takes up the rest of the text, and the scan ends without
                    // reporting the brackets open before it.
                    return;
                }
                i = end + 2;
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                consumeString(c);
                continue;
            }
            if (c == QLatin1Char('\\')) {
                if (!validEscape(i))
                    report(i, QStringLiteral("Invalid escape: a backslash before a line break."));
                i += 2;
                continue;
            }
            // A number is passed over digit by digit further down, so in "10px" the name read here
            // is "px".
            if (cssCheckerIsNameChar(c) && !c.isDigit()) {
                const qsizetype start = i;
                // Escapes belong to the name and are taken as two characters, so the parenthesis
                // in "a\(b" opens no bracket.
                while (i < text.size() && (cssCheckerIsNameChar(text[i]) || validEscape(i)))
                    i += text[i] == QLatin1Char('\\') ? 2 : 1;
                if (at(i) == QLatin1Char('(')) {
                    const bool url = QStringView(text).mid(start, i - start).compare(QLatin1String("url"),
                                                                                     Qt::CaseInsensitive) == 0;
                    qsizetype k = i + 1;
                    while (k < text.size() && text[k].isSpace())
                        ++k;
                    if (url && at(k) != QLatin1Char('"') && at(k) != QLatin1Char('\'')) {
                        ++i;
                        consumeUrl(start);
                        continue;
                    }
                    open.open(QLatin1Char('('), i);
                    ++i;
                }
                continue;
            }
            if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
                open.open(c, i);
                ++i;
                continue;
            }
            if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
                closeBracket(c);
                ++i;
                continue;
            }
            ++i;
        }
        // Reached only when the scan was not cut short by an unterminated comment.
        for (const SyntaxBracketPairs::Open &opener : open.openBrackets()) {
            if (issues.keeps(opener.offset))
                report(opener.offset, QStringLiteral("Expected '%1' before the end of the file.")
                                          .arg(SyntaxBracketPairs::partner(opener.bracket)));
        }
    }
};

} // namespace

QList<CodeIssue> CssSyntaxChecker::check(const QString &text)
{
    CssCheckerState state{text};
    state.run();
    return state.issues.take();
}

} // namespace orvane
