/*
 * Decides whether a user's reply takes up the assistant's last offer, and writes the prompt
 * section that says so. Cues pulled from the assistant's text and the reply itself both pass
 * through _normalizeReply, so they can be compared as equal strings. Acceptance is tested in
 * order: refusals, bare confirmations, then cues, option numbers and set phrases, which count only
 * after an inviting message. overlayIfAccepting is stricter and asks for that invitation even when
 * the reply is a bare yes.
 */
#include "app/ai/runner/ai_suggestion_confirm_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <QSet>

namespace orvane {
namespace {

// Filters out ordinary words that follow say or type in prose: "say the word" would otherwise
// yield "the" as a cue. The comparison is with the whole cue, so a quoted phrase that merely
// contains one of these words is kept. Entries must be lower case, as normalized cues are.
const QSet<QString> &cueStopWords()
{
    static const QSet<QString> words{
        QStringLiteral("a"),    QStringLiteral("an"),   QStringLiteral("and"),  QStringLiteral("are"),
        QStringLiteral("at"),   QStringLiteral("be"),   QStringLiteral("for"),  QStringLiteral("if"),
        QStringLiteral("is"),   QStringLiteral("it"),   QStringLiteral("me"),   QStringLiteral("my"),
        QStringLiteral("not"),  QStringLiteral("now"),  QStringLiteral("on"),   QStringLiteral("or"),
        QStringLiteral("so"),   QStringLiteral("the"),  QStringLiteral("them"), QStringLiteral("then"),
        QStringLiteral("this"), QStringLiteral("that"), QStringLiteral("to"),   QStringLiteral("us"),
        QStringLiteral("we"),   QStringLiteral("when"), QStringLiteral("with"), QStringLiteral("word"),
        QStringLiteral("you"),  QStringLiteral("your"),
    };
    return words;
}

void addSuggestionCue(QStringList &cues, const QString &raw)
{
    const QString cue = AiSuggestionConfirmHelper::_normalizeReply(raw);
    if (cue.isEmpty() || cueStopWords().contains(cue))
        return;
    // A lone character counts only as an option digit, so "type B" adds no cue while "type 2" adds
    // "2".
    if (cue.size() == 1 && !(cue.at(0) >= QLatin1Char('1') && cue.at(0) <= QLatin1Char('9')))
        return;
    // Both cue patterns can find the same word, as in say "deploy", and it is kept once.
    if (!cues.contains(cue))
        cues.append(cue);
}

} // namespace

// The pattern spans the whole reply, with room for one polite word and one closing mark. "Yes
// please" and "ok!" match; "yes but use blue" does not, because it carries an instruction of its
// own.
bool AiSuggestionConfirmHelper::isBareConfirmation(const QString &reply)
{
    static const AiTextPattern bare(
        QStringLiteral("^\\s*(y(?:es|eah|ep)?|yup|ok(?:ay)?|sure|go(?:\\s*(?:ahead|on|for\\s*it))?|let'?s\\s*go|"
                       "do\\s*it|do\\s*that|do\\s*this|please|pls|fix\\s*it|you\\s*fix\\s*it|continue|proceed|"
                       "keep\\s*going|finish\\s*(?:that|it)|ship\\s*it|lgtm|sounds?\\s*good|that\\s*works?|"
                       "apply\\s*it|make\\s*the\\s*change)(?:\\s+(?:please|pls|now|thanks(?:\\s*you)?))?\\s*[.!]?"
                       "\\s*$"),
        AiTextPattern::CaseInsensitive);
    const QString trimmed = reply.trimmed();
    return !trimmed.isEmpty() && bare.isMatch(trimmed);
}

// Likewise needs the whole reply to be a refusal: "no, use the other one" does not count as one.
bool AiSuggestionConfirmHelper::looksLikeRefusal(const QString &reply)
{
    static const AiTextPattern refusal(QStringLiteral("^\\s*(n(?:o|ope)|nah|cancel|stop|never|don'?t|do not)\\s*[.!]?\\s*$"),
                                       AiTextPattern::CaseInsensitive);
    return refusal.isMatch(reply.trimmed());
}

QString AiSuggestionConfirmHelper::_normalizeReply(const QString &reply)
{
    QString text = reply.trimmed().toLower();
    // Closing marks go before the polite word, whose pattern is tied to the end of the text.
    // "Deploy now!" becomes "deploy now" and then "deploy".
    while (!text.isEmpty() && (text.back() == QLatin1Char('.') || text.back() == QLatin1Char('!') ||
                               text.back() == QLatin1Char('?')))
        text.chop(1);
    static const AiTextPattern politeTail(QStringLiteral("\\s+(?:please|pls|now)$"));
    const QRegularExpressionMatch tail = politeTail.match(text);
    if (tail.hasMatch())
        text.truncate(tail.capturedStart());
    return text.trimmed();
}

QStringList AiSuggestionConfirmHelper::_extractedCues(const QString &lastAssistantText)
{
    // Longer forms stand before their shorter ones, so in "reply with go" the cue is "go" and not
    // "with".
    static const QString verbs =
        QStringLiteral("(?:just\\s+say|just\\s+type|reply\\s+with|respond\\s+with|say|type|reply|respond)");
    static const AiTextPattern quotedCue(verbs + QStringLiteral("\\s+[\"'`]([^\"'`]{1,40})[\"'`]"),
                                         AiTextPattern::CaseInsensitive);
    // Takes one word or a single digit, where the quoted form takes a phrase of up to 40
    // characters. The text say "ship it" therefore yields "ship it" from the first pattern and
    // "ship" from this one, and either reply is accepted.
    static const AiTextPattern plainCue(verbs + QStringLiteral("\\s+[\"'`]?([A-Za-z][\\w-]{0,24}|[1-9])[\"'`]?"),
                                        AiTextPattern::CaseInsensitive);
    QStringList cues;
    for (const AiTextPattern *pattern : {&quotedCue, &plainCue}) {
        QRegularExpressionMatchIterator it = pattern->globalMatch(lastAssistantText);
        while (it.hasNext())
            addSuggestionCue(cues, it.next().captured(1));
    }
    return cues;
}

bool AiSuggestionConfirmHelper::_assistantListedNumberedChoices(const QString &lastAssistantText)
{
    // One such line is enough, for example "1. Add tests" or "- option 2) Retry". Whitespace must
    // follow the mark, so a line starting with "2.5 GB" is no option.
    static const AiTextPattern numberedLine(
        QStringLiteral("(?:^|\\n)\\s*(?:[-*]\\s*)?(?:option\\s*)?#?[1-9][.):]\\s+\\S"), AiTextPattern::CaseInsensitive);
    // Catches choices named within a sentence, such as "pick 2", with at most 32 characters
    // between verb and digit.
    static const AiTextPattern pickNumber(
        QStringLiteral("\\b(?:reply|respond|choose|pick|select|press|type|say)\\b.{0,32}\\b[1-9]\\b"),
        AiTextPattern::CaseInsensitive);
    return numberedLine.isMatch(lastAssistantText) || pickNumber.isMatch(lastAssistantText);
}

bool AiSuggestionConfirmHelper::looksLikeAssistantInvitedFollowThrough(const QString &lastAssistantText)
{
    const QString trimmed = lastAssistantText.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Telling the user what to answer is already an invitation, whatever the rest of the message
    // says.
    if (!_extractedCues(trimmed).isEmpty())
        return true;
    static const AiTextPattern invitation(
        QStringLiteral("(?:want me to|do you want me to|shall I|should I\\b|when you(?:'re| are) ready|say the word|"
                       "if you (?:confirm|say so|want)|(?:wait(?:ing)?|waiting) (?:for )?(?:your )?"
                       "(?:go[- ]ahead|confirm|green light)|ready when you are|just say (?:the word|when))"),
        AiTextPattern::CaseInsensitive);
    return invitation.isMatch(trimmed) || _assistantListedNumberedChoices(trimmed);
}

bool AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion(const std::optional<QString> &lastAssistantText,
                                                             const QString &reply)
{
    if (reply.trimmed().isEmpty() || looksLikeRefusal(reply))
        return false;
    // Accepted without a look at the assistant's message, which may even be absent.
    if (isBareConfirmation(reply))
        return true;
    const QString assistant = lastAssistantText.value_or(QString());
    // The looser tests below could match ordinary replies, so they need a message that invited an
    // answer.
    if (assistant.trimmed().isEmpty() || !looksLikeAssistantInvitedFollowThrough(assistant))
        return false;
    const QString normalized = _normalizeReply(reply);
    QString dashless = normalized;
    // Dashes are levelled on both sides: the reply "Go live!" matches the cue "go-live", since
    // both come out as "go live".
    dashless.replace(QLatin1Char('-'), QLatin1Char(' '));
    for (const QString &cue : _extractedCues(assistant)) {
        if (normalized == cue || dashless == QString(cue).replace(QLatin1Char('-'), QLatin1Char(' ')))
            return true;
    }
    // Accepts "2", "#2" and "2)", but not "12" or a digit with more text after it. Without listed
    // choices a number does not accept anything here.
    static const AiTextPattern numberChoice(QStringLiteral("^\\s*#?\\s*([1-9])(?:\\s*[.)])?\\s*$"));
    if (_assistantListedNumberedChoices(assistant) && numberChoice.isMatch(reply))
        return true;
    // Phrases such as "both" or "the first pass" point back at the offer and mean nothing without
    // it, which is why they are tried only now.
    static const AiTextPattern doTheWork(
        QStringLiteral("^\\s*(?:do\\s+(?:that|it|this|the\\s+first(?:\\s+pass)?)|that(?:\\s+pass|\\s+one)?|"
                       "the\\s+first(?:\\s+pass)?|first\\s+pass|both|all(?:\\s+of\\s+(?:it|them))?)\\s*[.!]?\\s*$"),
        AiTextPattern::CaseInsensitive);
    return doTheWork.isMatch(reply);
}

std::optional<QString> AiSuggestionConfirmHelper::overlayIfAccepting(const std::optional<QString> &lastAssistantText,
                                                                    const QString &reply)
{
    const QString offer = lastAssistantText.value_or(QString()).trimmed();
    // The invitation is tested here as well because a bare "ok" passes the acceptance test on its
    // own; after a message of just "Done." it must not produce a section.
    if (offer.isEmpty() || !looksLikeAssistantInvitedFollowThrough(offer)
        || !looksLikeAcceptingSuggestion(lastAssistantText, reply))
        return std::nullopt;
    QStringList lines = {
        QStringLiteral("## Confirmed prior suggestion"),
        QStringLiteral("The user accepted the offer in your last message. Treat their reply as a go-ahead for that "
                       "work \u2014 not as an incomplete or cut-off message. Execute what you said you would do. Do "
                       "not ask what they meant."),
    };
    const QString excerpt = _plainOfferExcerpt(offer);
    // An offer made up solely of a code block leaves an empty excerpt, and the heading is then
    // left out too.
    if (!excerpt.isEmpty())
        lines << QString() << QStringLiteral("Last offer:") << excerpt;
    const QString trimmedReply = reply.trimmed();
    if (!trimmedReply.isEmpty())
        lines << QString() << QStringLiteral("User reply: ") + trimmedReply;
    return lines.join(QLatin1Char('\n')).trimmed();
}

QString AiSuggestionConfirmHelper::_plainOfferExcerpt(const QString &lastAssistantText)
{
    static const AiTextPattern fencedBlock(QStringLiteral("```[\\s\\S]*?```"));
    static const AiTextPattern whitespace(QStringLiteral("\\s+"));
    const QString plain =
        whitespace.removeAll(fencedBlock.removeAll(lastAssistantText, QStringLiteral(" ")), QStringLiteral(" ")).trimmed();
    if (plain.size() <= 600)
        return plain;
    // Keeps the end of the offer: of 700 characters the first 100 are dropped. The cut can fall on
    // a space, hence the second trim.
    return plain.right(600).trimmed();
}

} // namespace orvane
