/*
 * Finds, writes, reads and edits the "@" and "/" tokens that stand for files, folders, pages and
 * scopes inside prompt text, on UTF-16 offsets and with no state kept between calls beyond
 * compiled patterns. Reading rests on tokensIn, which runs the one token pattern and drops
 * half-typed words; writing rests on quoteTokenBody, so a token built here is spelled the way the
 * text transforms search for it. normalizeEdit takes the value before and after an edit, compacts
 * spaced quotes, widens the edit to whole tokens and then aligns the selection. The trigger code
 * uses the same token list to tell a word being typed from a finished token.
 */
#include "app/ai/model/ai_composer_mention_formatter.h"

#include "app/ai/model/ai_text_pattern.h"
#include "app/ai/model/ecma_white_space.h"
#include "app/core/orvane_assert.h"

#include <QSet>

#include <algorithm>

namespace orvane {
namespace {

const QLatin1Char kQuote('"');

// The one token pattern: a quoted body (whitespace may sit between the
// trigger and the quote) is tried before a bare one at every position.
const AiTextPattern &mentionTokenPattern()
{
    // The leading condition is zero-width, so the whitespace before a token stays out of the
    // match. A quote that is never closed falls through to the bare branch: @"my file yields the
    // token @"my.
    static const AiTextPattern pattern(QStringLiteral(R"((?:^|(?<=\s))((?:@|/)\s*"[^"]*"|[@/][^\s]+))"));
    return pattern;
}

const AiTextPattern &mentionWhitespacePattern()
{
    static const AiTextPattern pattern(QStringLiteral(R"(\s)"));
    return pattern;
}

bool isScopeToken(const QString &token)
{
    // These tokens hold neither "." nor a second "/", so the shape test in
    // looksLikeCommittedMentionToken would take them for half-typed words. The comparison is exact
    // and case-sensitive.
    return token == QLatin1String("/this-project") || token == QLatin1String("/active-file") ||
           token == QLatin1String("/open-tabs");
}

QString mentionWithSlashes(const QString &path)
{
    // The copy is needed because QString::replace changes the string it is called on.
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Every occurrence of `needle` replaced, left to right, without regular
// expressions (names are user text).
QString replaceEvery(QString text, const QString &needle, const QString &with)
{
    // QString::replace with an empty needle would insert the replacement all through the text.
    if (needle.isEmpty())
        return text;
    return text.replace(needle, with);
}

// "@" or "/", whitespace, then a quoted body: the whitespace goes, except
// a run holding the offset `keepSpaceAt`.
QString compactSpacedQuotes(const QString &text, qsizetype keepSpaceAt)
{
    // The raw string has the delimiter "re" because the pattern itself contains a parenthesis
    // followed by a quote, which would end a plain raw string.
    static const AiTextPattern spacedQuote(QStringLiteral(R"re((@|/)\s+"([^"]*)")re"));
    QString out;
    qsizetype last = 0;
    bool changed = false;
    auto it = spacedQuote.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The run lies between the end of the trigger and the opening quote, which sits one before
        // group 2. In @ "a b" it is [1, 2), so 1 keeps the space and -1 matches no run. Because
        // `last` does not move here, the skipped part is copied unchanged with the next slice.
        if (m.capturedEnd(1) <= keepSpaceAt && keepSpaceAt < m.capturedStart(2) - 1)
            continue;
        changed = true;
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        // Slices of the text, not captures: those come from the copy a text
        // with a lone surrogate is matched on.
        out += QStringView(text).mid(m.capturedStart(1), m.capturedLength(1));
        out += kQuote;
        out += QStringView(text).mid(m.capturedStart(2), m.capturedLength(2));
        out += kQuote;
        last = m.capturedEnd(0);
    }
    if (!changed)
        return text;
    // Copies the tail after the last compacted token; the loop copied only up to each match and
    // the match itself.
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

// ---- Grammar ------------------------------------------------------------------

QList<QRegularExpressionMatch> AiComposerMentionFormatter::tokenMatches(const QString &text)
{
    QList<QRegularExpressionMatch> matches;
    auto it = mentionTokenPattern().globalMatch(text);
    while (it.hasNext())
        matches.append(it.next());
    return matches;
}

int AiComposerMentionFormatter::tokenStart(const QRegularExpressionMatch &match)
{
    // Group 1 ends where the whole match ends, so counting back its length gives the trigger's
    // offset even if the pattern were to consume a leading separator.
    return int(match.capturedStart(0) + match.capturedLength(0) - match.capturedLength(1));
}

QString AiComposerMentionFormatter::tokenText(const QRegularExpressionMatch &match)
{
    return match.captured(1);
}

bool AiComposerMentionFormatter::looksLikeCommittedMentionToken(const QString &candidate)
{
    const QString token = EcmaWhiteSpace::trimmed(candidate);
    // A lone "@" or "/" has no body yet.
    if (token.size() < 2)
        return false;
    const QChar trigger = token.at(0);
    if (trigger != QLatin1Char('@') && trigger != QLatin1Char('/'))
        return false;
    // One quote character anywhere is enough, closed or not, so a quoted body counts as finished
    // whatever it contains.
    if (isScopeToken(token) || token.contains(kQuote))
        return true;
    const QString body = token.mid(1);
    // A colon qualifies only after "@": @lib:notes is finished, while /lib:notes still needs a "."
    // or another "/".
    if (trigger == QLatin1Char('@') && body.contains(QLatin1Char(':')))
        return true;
    return body.contains(QLatin1Char('.')) || body.contains(QLatin1Char('/'));
}

QList<AiComposerMentionToken> AiComposerMentionFormatter::tokensIn(const QString &text,
                                                                   const std::optional<AiComposerTextRange> &excludeRange)
{
    QList<AiComposerMentionToken> tokens;
    for (const QRegularExpressionMatch &match : tokenMatches(text)) {
        // Cut from the text rather than taken from the capture, so that start, end and the stored
        // text agree with what the caller passed in.
        const QString token = text.mid(tokenStart(match), match.capturedLength(1));
        if (!looksLikeCommittedMentionToken(token))
            continue;
        const int start = tokenStart(match);
        const int end = start + int(token.size());
        // Both ranges are half-open, so a token that only touches the excluded range is kept: a
        // token [0, 5) survives an exclusion of [5, 8).
        if (excludeRange && excludeRange->overlaps(start, end))
            continue;
        tokens.append(AiComposerMentionToken{start, end, token});
    }
    return tokens;
}

// ---- Writing ------------------------------------------------------------------

bool AiComposerMentionFormatter::bodyNeedsQuoting(const QString &body)
{
    return mentionWhitespacePattern().isMatch(body);
}

QString AiComposerMentionFormatter::quoteTokenBody(const QString &body)
{
    // Gives @notes.md for a plain name and @"my notes.md" for one with a space.
    // stripAttachmentToken and appendAttachmentToken search for exactly this spelling.
    return bodyNeedsQuoting(body) ? kQuote + body + kQuote : body;
}

QString AiComposerMentionFormatter::atTokenFor(const QString &body)
{
    return QLatin1Char('@') + quoteTokenBody(body);
}

QString AiComposerMentionFormatter::slashTokenFor(const QString &path)
{
    // Only one leading slash is dropped, since the trigger takes its place: /src/a b.txt becomes
    // /"src/a b.txt".
    const QString rest = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    return QLatin1Char('/') + quoteTokenBody(rest);
}

// ---- Reading ------------------------------------------------------------------

QString AiComposerMentionFormatter::bodyFromMentionToken(const QString &token)
{
    if (token.isEmpty())
        return QString();
    QString body = token.mid(1);
    // Lets the spaced form @ "a b" read the same as the compacted @"a b".
    body = EcmaWhiteSpace::trimmedStart(body);
    // A body of a single quote character both starts and ends with a quote; it is returned as it
    // is instead of being unwrapped.
    if (body.size() <= 1)
        return body;
    if (body.startsWith(kQuote) && body.endsWith(kQuote))
        return body.mid(1, body.size() - 2);
    return body;
}

bool AiComposerMentionFormatter::isAttachmentToken(const QString &token)
{
    // Attachments are named without a folder, so @"my notes.md" qualifies and @src/a.cpp does not.
    return token.startsWith(QLatin1Char('@')) && !bodyFromMentionToken(token).contains(QLatin1Char('/'));
}

AiComposerSlashCategory AiComposerMentionFormatter::categoryForToken(const QString &token)
{
    if (token.startsWith(QLatin1Char('@'))) {
        const QString body = bodyFromMentionToken(token);
        // The colon is tested before the trailing slash, so @lib:src/ belongs to another project
        // and is not reported as a folder.
        if (body.contains(QLatin1Char(':')))
            return AiComposerSlashCategory::otherProjects;
        if (body.endsWith(QLatin1Char('/')))
            return AiComposerSlashCategory::folders;
        return AiComposerSlashCategory::files;
    }
    // Must come before the general "/" test, which would report scope tokens as pages.
    if (isScopeToken(token))
        return AiComposerSlashCategory::project;
    if (token.startsWith(QLatin1Char('/')))
        return AiComposerSlashCategory::pages;
    return AiComposerSlashCategory::commands;
}

// ---- Text transforms ----------------------------------------------------------

QString AiComposerMentionFormatter::compactMentionText(const QString &text)
{
    return compactSpacedQuotes(text, -1);
}

QString AiComposerMentionFormatter::appendAttachmentToken(const QString &name, const QString &text)
{
    static const AiTextPattern trailingAtWord(QStringLiteral(R"(@[^\s@]*$)"));
    const QString token = atTokenFor(name);
    const QString compacted = compactMentionText(text);
    // The text is compacted before this test, so a token typed with a space before its quote is
    // also recognised and not added twice.
    if (compacted.contains(token))
        return compacted;
    QString rest = compacted;
    const QRegularExpressionMatch m = trailingAtWord.match(rest);
    // The unfinished word gives way to the token: "look at @no" with the name notes.md becomes
    // "look at @notes.md" and a trailing space.
    if (m.hasMatch())
        rest.remove(m.capturedStart(0), m.capturedLength(0));
    // Trailing whitespace only; the start of the text stays as typed.
    rest = EcmaWhiteSpace::trimmedEnd(rest);
    // The space at the end sets the next typed character apart from the token.
    if (rest.isEmpty())
        return token + QLatin1Char(' ');
    return rest + QLatin1Char(' ') + token + QLatin1Char(' ');
}

QString AiComposerMentionFormatter::stripAttachmentTokens(const QStringList &names, const QString &text)
{
    // stripAttachmentToken searches for the compact spelling only, so spaced quotes have to be
    // closed up first.
    QString out = compactMentionText(text);
    for (const QString &name : names) {
        // An empty name would build the token "@" and so remove every "@" in the text.
        if (EcmaWhiteSpace::trimmed(name).isEmpty())
            continue;
        out = stripAttachmentToken(name, out);
    }
    return EcmaWhiteSpace::trimmed(out);
}

QString AiComposerMentionFormatter::stripAttachmentToken(const QString &name, const QString &text)
{
    static const AiTextPattern spaceRuns(QStringLiteral("[ \\t]{2,}"));
    const QString token = atTokenFor(name);
    const QString space(QLatin1Char(' '));
    // Neighbouring tokens share one space, which this first pass uses up: "a @x.md @x.md b"
    // becomes "a @x.md b", and the next pass removes the remaining token. The later passes also
    // take tokens at the start or end of the text or next to a line break.
    QString out = replaceEvery(text, space + token + space, space);
    out = replaceEvery(out, token + space, QString());
    out = replaceEvery(out, space + token, QString());
    out = replaceEvery(out, token, QString());
    // Removal can leave several spaces or tabs side by side; these shrink to one space, while line
    // breaks inside the text are kept.
    return EcmaWhiteSpace::trimmed(spaceRuns.removeAll(out, space));
}

QString AiComposerMentionFormatter::normalizeKnownPaths(const QStringList &knownNames, const QStringList &projectPaths,
                                                        const QString &text)
{
    if (text.isEmpty())
        return text;
    QStringList candidates;
    QSet<QString> seen;
    auto add = [&](const QString &candidate) {
        if (!seen.contains(candidate)) {
            seen.insert(candidate);
            candidates.append(candidate);
        }
    };
    for (const QString &name : knownNames)
        add(name);
    for (const QString &path : projectPaths)
        add(mentionWithSlashes(path));
    // Length decides the order, so "my docs/a b.txt" is handled before "a b.txt", which would
    // otherwise claim its tail. The stable sort leaves equal lengths in the order added, known
    // names before project paths.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });

    QString out = text;
    for (const QString &candidate : std::as_const(candidates)) {
        // Without whitespace the bare spelling is already a whole token, so there is nothing to
        // rewrite.
        if (!bodyNeedsQuoting(candidate))
            continue;
        const QString p = mentionWithSlashes(candidate);
        // With no slash lastIndexOf gives -1 and `last` equals the whole path; with a trailing
        // slash it is empty. Both cases skip the short-name rewrite below.
        const QString last = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
        const QString atToken = atTokenFor(p);
        const QString slashToken = QLatin1Char('/') + quoteTokenBody(p.startsWith(QLatin1Char('/')) ? p.mid(1) : p);
        // The backticks mark both ends of the path, so this replacement needs no whitespace test:
        // `my docs/a.md` turns into @"my docs/a.md".
        out = replaceEvery(out, QLatin1Char('`') + p + QLatin1Char('`'), atToken);
        out = _replaceBareToken(atToken, out, QLatin1Char('@') + p);
        out = _replaceBareToken(slashToken, out, QLatin1Char('/') + p);
        if (!last.isEmpty() && last != p) {
            // The short form is rewritten to a token of the last segment only, not of the full
            // path. If that segment has no whitespace, token and bare form are equal and the call
            // returns the text unchanged.
            out = _replaceBareToken(atTokenFor(last), out, QLatin1Char('@') + last);
            out = _replaceBareToken(QLatin1Char('/') + quoteTokenBody(last), out, QLatin1Char('/') + last);
        }
    }
    return out;
}

QString AiComposerMentionFormatter::_replaceBareToken(const QString &replacement, const QString &text,
                                                      const QString &bareToken)
{
    if (bareToken == replacement || !text.contains(bareToken))
        return text;
    // Compiled per call: the token is user text, escaped whole.
    const AiTextPattern bare(QStringLiteral(R"((?<=^|\s))") + QRegularExpression::escape(bareToken) +
                             QStringLiteral(R"((?=\s|$))"));
    // The conditions on both sides consume nothing, so the surrounding whitespace survives. A bare
    // token followed directly by other characters, such as a full stop, is left alone.
    return bare.removeAll(text, replacement);
}

// ---- Editing ------------------------------------------------------------------

bool AiComposerMentionFormatter::isComposing(const TextEditingValue &value)
{
    return value.composing.start >= 0 && value.composing.end >= 0;
}

AiComposerTextEdit AiComposerMentionFormatter::_computeEdit(const QString &newText, const QString &oldText)
{
    const int oldLength = int(oldText.size());
    const int newLength = int(newText.size());
    int start = 0;
    // The common prefix is taken first, so an insertion among equal characters is reported at the
    // far end of their run: "aa" becoming "aaa" gives start 2, wherever the caret was.
    while (start < oldLength && start < newLength && oldText.at(start) == newText.at(start))
        ++start;
    int i = oldLength;
    int j = newLength;
    // The suffix stops at `start` so that prefix and suffix never overlap. For "book" becoming
    // "bok" the result is start 2, oldEnd 3 and nothing inserted.
    while (i > start && j > start && oldText.at(i - 1) == newText.at(j - 1)) {
        --i;
        --j;
    }
    return AiComposerTextEdit{start, i, newText.mid(start, j - start)};
}

bool AiComposerMentionFormatter::isBulkEdit(const TextEditingValue &newValue, const TextEditingValue &oldValue)
{
    const AiComposerTextEdit edit = _computeEdit(newValue.text, oldValue.text);
    // The size is that of the computed difference, not of the user's selection: replacing "cat"
    // with "cut" differs in one character and is not bulk.
    return edit.oldEnd - edit.start > 1 || edit.inserted.size() > 1;
}

std::optional<TextEditingValue> AiComposerMentionFormatter::_insertLeadingSpaceAfterToken(
    const AiComposerTextEdit &edit, const std::optional<AiComposerTextRange> &exclusion,
    const TextEditingValue &previous)
{
    // Only a pure insertion qualifies; deletions and replacements are left to the token widening
    // in normalizeEdit.
    if (edit.start != edit.oldEnd || edit.inserted.isEmpty() || edit.inserted.startsWith(QLatin1Char(' ')))
        return std::nullopt;
    // A token under the exclusion is not in this list, so the word still being typed can grow
    // without a space being put into it.
    for (const AiComposerMentionToken &token : tokensIn(previous.text, exclusion)) {
        if (token.end != edit.start || !looksLikeCommittedMentionToken(token.text))
            continue;
        if (exclusion && exclusion->overlaps(token.start, token.end))
            continue;
        TextEditingValue spaced;
        // Built from the previous text, not the edited one: @a.md with x typed at 5 gives "@a.md
        // x" and a caret at 5 + 1 + 1 = 7.
        spaced.text = previous.text.left(token.end) + QLatin1Char(' ') + edit.inserted + previous.text.mid(token.end);
        spaced.selection = TextSelection::collapsed(token.end + 1 + int(edit.inserted.size()));
        return spaced;
    }
    return std::nullopt;
}

TextEditingValue AiComposerMentionFormatter::_alignSelection(const TextEditingValue &value,
                                                             const QList<AiComposerMentionToken> &tokens,
                                                             const std::optional<AiComposerTextRange> &exclusion,
                                                             int previousCaret)
{
    const TextSelection selection = value.selection;
    const int selStart = selection.start();
    const int selEnd = selection.end();
    if (selStart < 0 || selEnd < 0)
        return value;
    // Both ends are inclusive here, so a caret resting right after the text being typed is also
    // left alone.
    if (exclusion && selStart >= exclusion->start && selEnd <= exclusion->end)
        return value;
    if (selection.isCollapsed()) {
        const int b = selection.baseOffset;
        for (const AiComposerMentionToken &token : tokens) {
            // Both comparisons are strict; a caret at either edge of a token is a valid place.
            if (!(token.start < b && b < token.end))
                continue;
            if (exclusion && exclusion->overlaps(token.start, token.end))
                continue;
            int caret;
            // The caret leaves on the side away from where it came. For a token [4, 9), stepping
            // right from 4 to 5 lands on 9, and stepping left from 9 to 8 lands on 4. Only a caret
            // that was already inside goes to the nearer edge, with a tie going to the start.
            if (previousCaret <= token.start)
                caret = token.end;
            else if (previousCaret >= token.end)
                caret = token.start;
            else
                caret = b - token.start <= token.end - b ? token.start : token.end;
            TextEditingValue aligned = value;
            aligned.selection = TextSelection::collapsed(caret);
            return aligned;
        }
        return value;
    }
    int s = selStart;
    int e = selEnd;
    // One pass is enough: the tokens come in text order and do not overlap, so growing over one
    // cannot reach into another.
    for (const AiComposerMentionToken &token : tokens) {
        if (s < token.end && token.start < e) {
            s = std::min(s, token.start);
            e = std::max(e, token.end);
        }
    }
    if (s == selStart && e == selEnd)
        return value;
    TextEditingValue grown = value;
    // Built from the low end to the high end, so the direction of the original selection is not
    // carried over.
    grown.selection = TextSelection{s, e};
    return grown;
}

TextEditingValue AiComposerMentionFormatter::normalizeEdit(const std::optional<AiComposerTextRange> &exclusion,
                                                           const TextEditingValue &value,
                                                           const TextEditingValue &previous)
{
    TextEditingValue current = value;
    // Where this call set a space after a token: compacting that space away
    // would give back the edit it came from, and the two steps would undo
    // each other for ever.
    qsizetype insertedSpace = -1;
    // Each restart either shortens the text (compaction) or sets the one
    // space that is then kept, so two or three passes end every edit. The
    // bound turns a cycle nobody foresaw into a logged fault and the edit
    // as typed, instead of a frozen window.
    constexpr int kMaxPasses = 8;
    for (int pass = 0;; ++pass) {
        ORVANE_ASSERT_OR_RETURN(pass < kMaxPasses, value);
        // Text under composition belongs to the input method, so it is returned before any token
        // rule can rewrite it. The test runs again on every pass.
        if (isComposing(current))
            return current;
        const QString compacted = compactSpacedQuotes(current.text, insertedSpace);
        if (compacted != current.text) {
            int caret = current.selection.extentOffset;
            // The size difference is negative, so the caret moves back by the whitespace removed:
            // in @  "a b" a caret at 8 becomes 6. Zero and negative offsets are kept.
            if (caret > 0)
                caret = std::clamp(caret + int(compacted.size() - current.text.size()), 0, int(compacted.size()));
            current = TextEditingValue{compacted, TextSelection::collapsed(caret), TextRange{}};
            continue;
        }
        // Equal texts mean that only the selection moved, which goes straight to the alignment
        // below.
        if (current.text != previous.text) {
            const AiComposerTextEdit edit = _computeEdit(current.text, previous.text);
            if (std::optional<TextEditingValue> spaced = _insertLeadingSpaceAfterToken(edit, exclusion, previous)) {
                current = *spaced;
                // For @src/ followed by a pasted "a", the result is @src/ "a", whose last slash,
                // space and quote look like a spaced quoted token. Passing offset 5 to the next
                // compaction keeps that space.
                insertedSpace = edit.start;
                continue;
            }
            int s = edit.start;
            int e = edit.oldEnd;
            const QList<AiComposerMentionToken> before = tokensIn(previous.text, exclusion);
            for (const AiComposerMentionToken &token : before) {
                // Deleting the d in "see @a.md ok" is the edit [8, 9). It overlaps the token [4,
                // 9) and grows to it, so the whole token goes and the caret ends at 4.
                if (s < token.end && token.start < e) {
                    s = std::min(s, token.start);
                    e = std::max(e, token.end);
                }
            }
            // Widening alone would replace the token with the typed text, so an insertion that
            // starts strictly inside a token drops the entire edit. One starting at the token's
            // first character or before it goes through.
            if (!edit.inserted.isEmpty()) {
                for (const AiComposerMentionToken &token : before) {
                    if (token.start < edit.start && edit.start < token.end)
                        return previous;
                }
            }
            const QString rebuilt = previous.text.left(s) + edit.inserted + previous.text.mid(e);
            // With no token grown the rebuilt text is the one at hand, and its
            // caret is the true one: the edit found by comparing texts cannot
            // tell which of two equal neighbours was typed or deleted.
            if (rebuilt != current.text || current.selection.start() < 0)
                current = TextEditingValue{rebuilt, TextSelection::collapsed(s + int(edit.inserted.size())), TextRange{}};
            else
                current.composing = TextRange{};
        }
        // The tokens are searched again because the edit has shifted their offsets. The previous
        // caret tells the alignment which way the caret was travelling.
        return _alignSelection(current, tokensIn(current.text, exclusion), exclusion,
                               previous.selection.extentOffset);
    }
}

// ---- Trigger ------------------------------------------------------------------

std::optional<AiComposerSlashTrigger> AiComposerSlashTrigger::detect(int caret, const QString &text,
                                                                     bool ignoreInsideCommittedTokens)
{
    static const AiTextPattern typedTrigger(QStringLiteral(R"((?:^|\s)([@/])([^\s]*)$)"));
    if (caret < 0 || caret > text.size())
        return std::nullopt;
    // The text is cut at the caret, so the end anchor means the caret and anything after it is
    // ignored. In /src/ap the first slash is the trigger, since a later one has no whitespace
    // before it.
    const QRegularExpressionMatch m = typedTrigger.match(text.left(caret));
    if (!m.hasMatch())
        return std::nullopt;
    const QString trigger = m.captured(1);
    const QString query = text.mid(m.capturedStart(2), m.capturedLength(2));
    if (ignoreInsideCommittedTokens && cursorTouchesCommittedToken(caret, text))
        return std::nullopt;
    // The match may include the whitespace before the trigger, so the start is counted back from
    // the caret: "open @sr" with the caret at 8 gives 8 - (1 + 2) = 5.
    return AiComposerSlashTrigger{trigger, caret - int(trigger.size() + query.size()), caret, query};
}

std::optional<AiComposerSlashTrigger> AiComposerSlashTrigger::detectFromController(
    const OrvaneTextController &controller, bool ignoreInsideCommittedTokens)
{
    // The extent is the moving end of a selection, so with a range selected the trigger is looked
    // for there.
    return detect(controller.selection().extentOffset, controller.text(), ignoreInsideCommittedTokens);
}

bool AiComposerSlashTrigger::cursorTouchesCommittedToken(int caret, const QString &text)
{
    const QList<AiComposerMentionToken> tokens = AiComposerMentionFormatter::tokensIn(text);
    return std::any_of(tokens.cbegin(), tokens.cend(),
                       [caret](const AiComposerMentionToken &t) { return t.start < caret && caret <= t.end; });
}

// ---- Context sentences --------------------------------------------------------

QString AiComposerContextInjection::file(const QString &path)
{
    return QStringLiteral("Use `") + path + QStringLiteral("` as context when responding.");
}

QString AiComposerContextInjection::folder(const QString &path)
{
    // A path with or without the final slash gives the same sentence.
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    return QStringLiteral("Use all files under `") + folder + QStringLiteral("` as context when responding.");
}

QString AiComposerContextInjection::projectAll(const QString &projectName)
{
    return QStringLiteral("Use all files from project \"") + projectName +
           QStringLiteral("\" as context when responding.");
}

QString AiComposerContextInjection::atAlias(const QString &path, const QString &projectName)
{
    const QString normalized = mentionWithSlashes(path);
    const QString project = EcmaWhiteSpace::trimmed(projectName);
    // A blank project name leaves the path unqualified. Otherwise the colon is what
    // categoryForToken reads as another project, and quoting covers the joined body: Site One with
    // src\a.md gives @"Site One:src/a.md".
    const QString body = project.isEmpty() ? normalized : project + QLatin1Char(':') + normalized;
    return AiComposerMentionFormatter::atTokenFor(body);
}

} // namespace orvane
