/*
 * Decides by a chain of text rules whether a message is too small or too random to send, and
 * builds the local reply for that case. The rules that let a message through run first and the
 * rejecting ones last, so a short but meaningful answer is not caught by its length. The fixed
 * sentences of the reply are shared with the check that later recognises such a reply in stored
 * text.
 */
#include "app/ai/composer/ai_composer_input_guard.h"

#include "app/ai/activity/ai_turn_cost_fast_path.h"
#include "app/ai/activity/ai_turn_rule_hooks.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QSet>
#include <QStringList>

namespace orvane {
namespace {

// Expects lower-case input; the callers convert it before asking.
bool isKnownShortWord(const QString &lower)
{
    static const QSet<QString> words{
        QStringLiteral("yes"),   QStringLiteral("no"),    QStringLiteral("ok"),     QStringLiteral("go"),
        QStringLiteral("why"),   QStringLiteral("how"),   QStringLiteral("the"),    QStringLiteral("and"),
        QStringLiteral("for"),   QStringLiteral("new"),   QStringLiteral("old"),    QStringLiteral("run"),
        QStringLiteral("fix"),   QStringLiteral("add"),   QStringLiteral("set"),    QStringLiteral("get"),
        QStringLiteral("put"),   QStringLiteral("use"),   QStringLiteral("app"),    QStringLiteral("web"),
        QStringLiteral("ios"),   QStringLiteral("api"),   QStringLiteral("css"),    QStringLiteral("html"),
        QStringLiteral("dart"),  QStringLiteral("help"),  QStringLiteral("stop"),   QStringLiteral("wait"),
        QStringLiteral("done"),  QStringLiteral("next"),  QStringLiteral("back"),   QStringLiteral("undo"),
        QStringLiteral("redo"),  QStringLiteral("save"),  QStringLiteral("ship"),   QStringLiteral("main"),
        QStringLiteral("dev"),   QStringLiteral("prod"),  QStringLiteral("test"),   QStringLiteral("hi"),
        QStringLiteral("hey"),   QStringLiteral("hello"), QStringLiteral("thanks"), QStringLiteral("please"),
        QStringLiteral("merge"), QStringLiteral("push"),  QStringLiteral("pull"),   QStringLiteral("brand"),
        QStringLiteral("logo"),  QStringLiteral("page"),  QStringLiteral("home"),   QStringLiteral("menu"),
        QStringLiteral("nav"),   QStringLiteral("tab"),   QStringLiteral("row"),    QStringLiteral("col"),
        QStringLiteral("btn"),   QStringLiteral("bug"),
    };
    return words.contains(lower);
}

// Counts characters outside the basic plane once: an emoji stored as a surrogate pair has size 2
// in UTF-16 but counts as 1 here.
qsizetype inputGuardCodePoints(const QString &text) { return text.toUcs4().size(); }

// replyFor writes these three sentences and isInstantReply compares against them. Changing the
// wording means that replies stored with the old one are no longer recognised.
const QString &inputGuardCutOffReply()
{
    static const QString reply =
        QStringLiteral("Looks like that message got cut off — what did you want to do next?");
    return reply;
}

const QString &inputGuardStrayInputTail()
{
    // The leading backtick closes the quotation that replyFor opens before the user's text.
    static const QString tail =
        QStringLiteral("` doesn't read as a real request — likely a stray keystroke or a message that didn't finish.");
    return tail;
}

const QString &inputGuardClosingLine()
{
    static const QString line = QStringLiteral("What do you want next?");
    return line;
}

bool isAsciiLetterWord(const QString &text)
{
    for (const QChar c : text) {
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (!letter)
            return false;
    }
    return true;
}

} // namespace

bool AiComposerInputGuard::shouldShortCircuitBeforeAgent(bool hasAttachments, bool hasContextChips,
                                                         const std::optional<QString> &latestAssistantText,
                                                         const QString &text)
{
    // An attachment or context chip carries meaning of its own, so the text is not judged, even if
    // it is blank.
    if (hasAttachments || hasContextChips)
        return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // A terse answer can make sense as a reply to what the assistant last proposed, so this is
    // asked before any rule on length.
    if (AiTurnRuleHooks::callLooksLikeAcceptingSuggestion(latestAssistantText, text))
        return false;
    if (_recognizedShortPhrase(trimmed))
        return false;
    // Must come before the length rule, which would otherwise reject "ok", "no", "go" and "hi".
    if (isKnownShortWord(trimmed.toLower()))
        return false;
    // Up to two characters are taken for a slip, such as "k" or "jj". A question mark lets the
    // text through, so a lone "?" reaches the agent.
    if (inputGuardCodePoints(trimmed) <= 2 && !trimmed.contains(QLatin1Char('?')))
        return true;
    return looksLikeAccidentalGibberish(trimmed);
}

bool AiComposerInputGuard::looksLikeAccidentalGibberish(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype length = trimmed.size();
    // Shorter texts are left to the caller's length rule, and a word of more than 24 units is not
    // judged at all.
    if (length < 3 || length > 24)
        return false;
    static const AiTextPattern whitespace(QStringLiteral("\\s"));
    // Judges one word of ASCII letters. Digits, punctuation and letters of other scripts make the
    // text pass as intended, since the vowel rule below would mean nothing for them.
    if (whitespace.isMatch(trimmed) || trimmed.contains(QLatin1Char('?')) || !isAsciiLetterWord(trimmed))
        return false;
    const QString lower = trimmed.toLower();
    if (isKnownShortWord(lower))
        return false;
    // The word boundary makes the verb match as a whole word: "create" passes here, while "fixed"
    // goes on to the rules below.
    static const AiTextPattern commandVerb(
        QStringLiteral("^(fix|add|create|build|implement|remove|delete|update|change|make|show|explain|review|run|"
                       "open|close|ship|merge|push|pull|help)\\b"),
        AiTextPattern::CaseInsensitive);
    if (commandVerb.isMatch(trimmed))
        return false;
    // Three equal letters in a row are enough, vowels or not: "hellooo" is gibberish. The
    // lower-case form is tested so that "AaA" counts too.
    static const AiTextPattern repeatedCharacter(QStringLiteral("(.)\\1{2,}"));
    if (repeatedCharacter.isMatch(lower))
        return true;
    static const AiTextPattern vowel(QStringLiteral("[aeiou]"), AiTextPattern::CaseInsensitive);
    QSet<QChar> distinct;
    for (const QChar c : lower)
        distinct.insert(c);
    // A vowel alone is not enough; the word must also be longer than 10 or have more than 3
    // different letters. "asdf" has a vowel and 4 letters and passes, "dada" has 2 and is
    // rejected, and "sdfgh" is rejected for having no vowel.
    if (vowel.isMatch(trimmed) && (length > 10 || distinct.size() > 3))
        return false;
    return true;
}

QString AiComposerInputGuard::replyFor(const std::optional<QString> &hint, const QString &text)
{
    const QString trimmed = text.trimmed();
    // The same limit as in the guard, so text rejected for its length gets the cut-off reply,
    // without quotation or hint. Empty text ends up here too.
    if (inputGuardCodePoints(trimmed) <= 2)
        return inputGuardCutOffReply();
    QStringList lines{QLatin1Char('`') + trimmed + inputGuardStrayInputTail()};
    // The hint gets a paragraph of its own between the quoting line and the closing line; a blank
    // hint adds no lines.
    if (const QString trimmedHint = hint.value_or(QString()).trimmed(); !trimmedHint.isEmpty()) {
        lines.append(QString());
        lines.append(trimmedHint);
    }
    lines.append(QString());
    lines.append(inputGuardClosingLine());
    return lines.join(QLatin1Char('\n')).trimmed();
}

bool AiComposerInputGuard::isInstantReply(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == inputGuardCutOffReply())
        return true;
    // Just the first line and the end of the text are compared, because the hint between them can
    // be any text. Without a line break the whole text is the first line.
    const qsizetype firstLineEnd = trimmed.indexOf(QLatin1Char('\n'));
    const QStringView firstLine = QStringView(trimmed).left(firstLineEnd < 0 ? trimmed.size() : firstLineEnd);
    return trimmed.startsWith(QLatin1Char('`')) && firstLine.trimmed().endsWith(inputGuardStrayInputTail())
           && trimmed.endsWith(inputGuardClosingLine());
}

bool AiComposerInputGuard::_recognizedShortPhrase(const QString &text)
{
    // Whether a route was found is all that counts; the route itself is dropped. The arguments are
    // fixed, so the outcome here depends on the text alone, not on the user's chosen mode.
    return AiTurnCostFastPath::tryRoute(AiAgentMode::auto_, false, std::nullopt, text).has_value();
}

} // namespace orvane
