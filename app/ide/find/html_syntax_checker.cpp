/*
 * Scans HTML text once from start to end and collects syntax issues at their offsets. The state's
 * methods share one position, i, and each leaves it after what it has read, so run() can carry on
 * from there. A tag is read by tagName() and attributes() and ends in emitTag(), which keeps the
 * stack of open elements. Most issue codes carry the names the HTML standard gives its parse
 * errors; an end tag with no open element gets a written message instead.
 */
#include "app/ide/find/html_syntax_checker.h"

#include "app/ide/find/code_issue_collector.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace orvane {
namespace {

// Narrower than QChar::isSpace(): a no-break space, for one, does not separate attributes here.
bool htmlCheckerIsSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f') ||
           c == QLatin1Char('\r');
}

// ASCII letters only, so a "<" followed by an accented letter does not begin a tag.
bool htmlCheckerIsAlpha(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// These elements have no content and are never put on the stack, so an end tag such as "</br>" is
// reported as unexpected.
const QSet<QString> &htmlCheckerVoidElements()
{
    static const QSet<QString> names{QStringLiteral("area"),   QStringLiteral("base"),  QStringLiteral("br"),
                                     QStringLiteral("col"),    QStringLiteral("embed"), QStringLiteral("hr"),
                                     QStringLiteral("img"),    QStringLiteral("input"), QStringLiteral("link"),
                                     QStringLiteral("meta"),   QStringLiteral("param"), QStringLiteral("source"),
                                     QStringLiteral("track"),  QStringLiteral("wbr"),   QStringLiteral("keygen")};
    return names;
}

// Elements whose content is text up to their own end tag.
const QSet<QString> &htmlCheckerRawTextElements()
{
    static const QSet<QString> names{QStringLiteral("script"),  QStringLiteral("style"),   QStringLiteral("textarea"),
                                     QStringLiteral("title"),   QStringLiteral("xmp"),     QStringLiteral("iframe"),
                                     QStringLiteral("noembed"), QStringLiteral("noframes")};
    return names;
}

// A tag while it is being read. The start is the offset of its "<", and the names are lowercased
// so that they can be compared directly.
struct HtmlCheckerTag {
    qsizetype start = 0;
    bool end = false;
    bool selfClosing = false;
    QString name;
    QSet<QString> attributes;
};

// Holds the text by reference, so the string must outlive the state. The text has to stay declared
// before issues, which is initialised from it.
struct HtmlCheckerState {
    const QString &text;
    qsizetype i = 0;
    QStringList openElements;
    // Per name, the depths in openElements of its open elements, innermost
    // last: an end tag finds its element without walking the stack.
    QHash<QString, QList<qsizetype>> openDepths;
    CodeIssueCollector issues{text};

    // Gives a null character past the end, so callers can look ahead without checking the length
    // first.
    QChar at(qsizetype k) const { return k < text.size() ? text[k] : QChar(); }
    bool atEnd() const { return i >= text.size(); }
    void report(qsizetype offset, const char *code)
    {
        issues.add(offset, QString::fromLatin1(code));
    }
    // Ignores case, so "<!DOCTYPE" and "<!doctype" both match. Near the end of the text the slice
    // is shorter than the word and simply does not match.
    bool startsWithAt(qsizetype k, QLatin1String word) const
    {
        return QStringView(text).mid(k, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    }

    void run()
    {
        // Each pass moves i forward by at least one character, as tagOpen() consumes the "<"
        // before anything else; that is what ends the loop.
        while (!atEnd()) {
            const QChar c = text[i];
            if (c == QChar(0)) {
                report(i, "unexpected-null-character");
                ++i;
            } else if (c == QLatin1Char('<')) {
                tagOpen();
            } else {
                ++i;
            }
        }
    }

    void tagOpen()
    {
        const qsizetype start = i++;
        if (atEnd()) {
            report(start, "eof-before-tag-name");
            return;
        }
        const QChar c = text[i];
        if (c == QLatin1Char('!')) {
            ++i;
            markupDeclaration(start);
        } else if (c == QLatin1Char('/')) {
            ++i;
            endTagOpen(start);
        } else if (htmlCheckerIsAlpha(c)) {
            HtmlCheckerTag tag;
            tag.start = start;
            tagName(tag);
        } else if (c == QLatin1Char('?')) {
            report(i, "unexpected-question-mark-instead-of-tag-name");
            bogusComment();
        } else {
            // The character is not consumed: in "<<p>" the second "<" is reported here, then read
            // again by run() as the start of a real tag.
            report(i, "invalid-first-character-of-tag-name");
        }
    }

    void endTagOpen(qsizetype start)
    {
        if (atEnd()) {
            report(start, "eof-before-tag-name");
            return;
        }
        const QChar c = text[i];
        if (htmlCheckerIsAlpha(c)) {
            HtmlCheckerTag tag;
            tag.start = start;
            tag.end = true;
            tagName(tag);
        } else if (c == QLatin1Char('>')) {
            report(i, "missing-end-tag-name");
            ++i;
        } else {
            report(i, "invalid-first-character-of-tag-name");
            bogusComment();
        }
    }

    // Skips through the next ">" or to the end of the text, and reports nothing itself; the
    // callers have already done so.
    void bogusComment()
    {
        while (!atEnd() && text[i] != QLatin1Char('>'))
            ++i;
        if (!atEnd())
            ++i;
    }

    void markupDeclaration(qsizetype start)
    {
        if (startsWithAt(i, QLatin1String("--"))) {
            i += 2;
            comment(start);
        } else if (startsWithAt(i, QLatin1String("doctype"))) {
            // Steps over the 7 letters of the word; the rest of the declaration is skipped
            // unchecked up to its ">".
            i += 7;
            while (!atEnd() && text[i] != QLatin1Char('>'))
                ++i;
            if (atEnd())
                report(start, "eof-in-doctype");
            else
                ++i;
        } else if (startsWithAt(i, QLatin1String("[CDATA["))) {
            report(i, "cdata-in-html-content");
            bogusComment();
        } else {
            report(i, "incorrectly-opened-comment");
            bogusComment();
        }
    }

    // Begins just after the opening "<!--". An end of text is reported at the comment's start,
    // where the unclosed comment can be found.
    void comment(qsizetype start)
    {
        // Covers "<!-->" and "<!--->", which close at once. This must come before the loop, which
        // would look for a full "-->".
        if (at(i) == QLatin1Char('>') || (at(i) == QLatin1Char('-') && at(i + 1) == QLatin1Char('>'))) {
            report(i, "abrupt-closing-of-empty-comment");
            i += at(i) == QLatin1Char('>') ? 1 : 2;
            return;
        }
        while (!atEnd()) {
            if (startsWithAt(i, QLatin1String("-->"))) {
                i += 3;
                return;
            }
            if (startsWithAt(i, QLatin1String("--!>"))) {
                report(i, "incorrectly-closed-comment");
                i += 4;
                return;
            }
            // Comments do not nest: the inner opening is only reported, and the first "-->" still
            // ends the whole comment.
            if (startsWithAt(i, QLatin1String("<!--")))
                report(i, "nested-comment");
            ++i;
        }
        report(start, "eof-in-comment");
    }

    // Called with i on the first letter of the name. If the text ends inside the tag, emitTag() is
    // not reached and the stack stays as it was.
    void tagName(HtmlCheckerTag &tag)
    {
        while (!atEnd()) {
            const QChar c = text[i];
            if (htmlCheckerIsSpace(c)) {
                ++i;
                attributes(tag);
                return;
            }
            if (c == QLatin1Char('/')) {
                ++i;
                selfClosing(tag);
                return;
            }
            if (c == QLatin1Char('>')) {
                ++i;
                emitTag(tag);
                return;
            }
            if (c == QChar(0))
                report(i, "unexpected-null-character");
            tag.name.append(c.toLower());
            ++i;
        }
        report(i, "eof-in-tag");
    }

    // Called just after a "/" in the tag. In "<br/>" the ">" follows and marks the tag; in "<a/b>"
    // the slash is reported and "b" is read as an attribute.
    void selfClosing(HtmlCheckerTag &tag)
    {
        if (atEnd()) {
            report(i, "eof-in-tag");
            return;
        }
        if (text[i] == QLatin1Char('>')) {
            ++i;
            tag.selfClosing = true;
            emitTag(tag);
            return;
        }
        report(i, "unexpected-solidus-in-tag");
        attributes(tag);
    }

    // From "before attribute name" to the end of the tag.
    void attributes(HtmlCheckerTag &tag)
    {
        while (true) {
            while (!atEnd() && htmlCheckerIsSpace(text[i]))
                ++i;
            if (atEnd()) {
                report(i, "eof-in-tag");
                return;
            }
            QChar c = text[i];
            if (c == QLatin1Char('/')) {
                ++i;
                if (at(i) == QLatin1Char('>')) {
                    ++i;
                    tag.selfClosing = true;
                    emitTag(tag);
                    return;
                }
                if (atEnd()) {
                    report(i, "eof-in-tag");
                    return;
                }
                report(i, "unexpected-solidus-in-tag");
                continue;
            }
            if (c == QLatin1Char('>')) {
                ++i;
                emitTag(tag);
                return;
            }
            const qsizetype nameStart = i;
            QString name;
            // A leading "=" is taken as part of the name, so "<a =b>" has an attribute called
            // "=b". Consuming it here also keeps the loop moving, as the name loop below stops at
            // "=".
            if (c == QLatin1Char('=')) {
                report(i, "unexpected-equals-sign-before-attribute-name");
                name.append(c);
                ++i;
            }
            while (!atEnd()) {
                c = text[i];
                if (htmlCheckerIsSpace(c) || c == QLatin1Char('/') || c == QLatin1Char('>') || c == QLatin1Char('='))
                    break;
                if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<'))
                    report(i, "unexpected-character-in-attribute-name");
                name.append(c.toLower());
                ++i;
            }
            // Names are lowercased by now, so "ID" after "id" counts as a duplicate. It is
            // reported at the name's start, and its value is still read.
            if (tag.attributes.contains(name))
                report(nameStart, "duplicate-attribute");
            else
                tag.attributes.insert(name);
            while (!atEnd() && htmlCheckerIsSpace(text[i]))
                ++i;
            // An attribute without a value. At the end of the text at() gives a null character, so
            // this is taken too, and the top of the loop reports the unfinished tag.
            if (at(i) != QLatin1Char('='))
                continue;
            ++i;
            while (!atEnd() && htmlCheckerIsSpace(text[i]))
                ++i;
            if (atEnd()) {
                report(i, "eof-in-tag");
                return;
            }
            c = text[i];
            if (c == QLatin1Char('>')) {
                report(i, "missing-attribute-value");
                ++i;
                emitTag(tag);
                return;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // Jumps straight to the matching quote, so a ">" or "<" inside the value does not
                // end the tag. With no closing quote, the rest of the text is used up and one
                // issue is reported at its end.
                const qsizetype close = text.indexOf(c, i + 1);
                if (close < 0) {
                    i = text.size();
                    report(i, "eof-in-tag");
                    return;
                }
                i = close + 1;
                // In b="1"c="2" the issue is placed on the "c", which is then read as the next
                // attribute.
                if (!atEnd() && !htmlCheckerIsSpace(text[i]) && text[i] != QLatin1Char('/') && text[i] != QLatin1Char('>'))
                    report(i, "missing-whitespace-between-attributes");
                continue;
            }
            while (!atEnd()) {
                c = text[i];
                // A "/" belongs to an unquoted value: "<a href=/x/>" has the value "/x/" and is
                // not self-closing.
                if (htmlCheckerIsSpace(c) || c == QLatin1Char('>'))
                    break;
                if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<') || c == QLatin1Char('=') ||
                    c == QLatin1Char('`'))
                    report(i, "unexpected-character-in-unquoted-attribute-value");
                ++i;
            }
        }
    }

    // Called with i just past the tag's ">". End tags close elements, while start tags may open
    // one and, for raw text, move i on.
    void emitTag(const HtmlCheckerTag &tag)
    {
        if (tag.end) {
            if (!tag.attributes.isEmpty())
                report(tag.start, "end-tag-with-attributes");
            if (tag.selfClosing)
                report(tag.start, "end-tag-with-trailing-solidus");
            // An entry can be present with an empty list, because closing an element removes its
            // depth but not its name, so both cases are checked.
            const auto open = openDepths.constFind(tag.name);
            if (open != openDepths.cend() && !open->isEmpty())
                closeElementsFrom(open->last());
            else if (issues.keeps(tag.start))
                issues.add(tag.start, QStringLiteral("Unexpected end tag (%1).").arg(tag.name));
            return;
        }
        // A self-closing tag opens nothing, whatever its name: after "<div/>" a "</div>" has no
        // element to close.
        if (tag.selfClosing || htmlCheckerVoidElements().contains(tag.name))
            return;
        if (htmlCheckerRawTextElements().contains(tag.name)) {
            // Its text is not markup: skip to its own end tag.
            const QString close = QStringLiteral("</") + tag.name;
            const qsizetype end = text.indexOf(close, i, Qt::CaseInsensitive);
            if (end < 0) {
                i = text.size();
                return;
            }
            // Leaves i on the "</", so run() reads the end tag next and finds the element pushed
            // just below. This is why "a<b" inside a script is not taken for a tag.
            i = end;
        }
        // The depth is taken before the push, so it equals the element's index. For div, p, div
        // the stack has 3 entries, with depths 0 and 2 under div and 1 under p.
        openDepths[tag.name].append(openElements.size());
        openElements.append(tag.name);
    }

    // Closes the element at this depth and everything opened inside it: for "<div><p></div>" both
    // p and div go, and no issue is raised for p. Going from the innermost outwards, the last
    // depth stored under a name is the one being removed, which keeps the two structures in step.
    void closeElementsFrom(qsizetype depth)
    {
        while (openElements.size() > depth) {
            openDepths[openElements.last()].removeLast();
            openElements.removeLast();
        }
    }
};

} // namespace

// A new state is made for each call, so nothing carries over from one text to the next.
QList<CodeIssue> HtmlSyntaxChecker::check(const QString &text)
{
    HtmlCheckerState state{text};
    state.run();
    return state.issues.take();
}

} // namespace orvane
