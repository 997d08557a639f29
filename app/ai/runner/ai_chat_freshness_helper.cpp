/*
 * Judges a chat message by patterns and shared words, and builds the prompt sections used when an
 * old checklist must not be resumed. Texts are compared after _normalize, whose single spaces
 * freshnessTokens relies on to split them. The test for continuing earlier work comes before the
 * overlap tests and overrules them. A status or verify ask drops the checkpoint and also keeps the
 * word continue from counting as a continuation. No state is held between calls.
 */
#include "app/ai/runner/ai_chat_freshness_helper.h"

#include "app/ai/model/ai_text_pattern.h"
#include "app/ai/runner/ai_suggestion_confirm_helper.h"
#include "app/core/clock.h"

#include <QSet>

namespace orvane {
namespace {

constexpr qint64 kFreshnessCheckpointLifetimeMs = 1'200'000;

// Expects text from _normalize. Words under three characters are dropped and repeats count once,
// so "fix ui" gives just "fix".
QSet<QString> freshnessTokens(const QString &normalized)
{
    QSet<QString> tokens;
    for (const QString &token : normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.size() >= 3)
            tokens.insert(token);
    }
    return tokens;
}

// The verb has to come first, with at most 48 characters before the colour or style word: "make
// the header blue" matches, "blue header please" does not.
bool freshnessIsSimpleVisualTweak(const QString &message)
{
    static const AiTextPattern tweak(
        QStringLiteral("\\b(?:turn|make|change|set|switch)\\b.{0,48}\\b(?:color|colour|red|blue|green|yellow|orange|"
                       "purple|pink|black|white|grey|gray|theme|background|font|darker|lighter|brighter)\\b"),
        AiTextPattern::CaseInsensitive);
    return tweak.isMatch(message);
}

// The to-dos are lower-cased because the pattern is case-sensitive. Joining them with line breaks
// keeps "web" at the end of one item and "check" at the start of the next from reading as "web
// check".
bool freshnessTodosLookHarnessHeavy(const QStringList &openTodos)
{
    static const AiTextPattern heavy(QStringLiteral("\\b(?:verify|explore|baseline)\\b|web check"));
    return !openTodos.isEmpty() && heavy.isMatch(openTodos.join(QLatin1Char('\n')).toLower());
}

QString freshnessOverlay(const QString &heading, const QString &body, const QString &message)
{
    QStringList lines = {heading, body};
    const QString request = message.trimmed();
    if (!request.isEmpty())
        lines << QString() << QStringLiteral("### User request") << request;
    return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace

QString AiChatFreshnessHelper::_normalize(const QString &text)
{
    // Code blocks have to go first, since the punctuation pass strips the backticks that mark
    // them. Matches become a space rather than nothing, so that "red,blue" turns into two words.
    static const AiTextPattern fencedBlock(QStringLiteral("```[\\s\\S]*?```"));
    static const AiTextPattern punctuation(QStringLiteral("[^\\w\\s./+-]"));
    static const AiTextPattern whitespace(QStringLiteral("\\s+"));
    QString normalized = fencedBlock.removeAll(text.toLower(), QStringLiteral(" "));
    normalized = punctuation.removeAll(normalized, QStringLiteral(" "));
    return whitespace.removeAll(normalized, QStringLiteral(" ")).trimmed();
}

double AiChatFreshnessHelper::_tokenOverlap(const QString &a, const QString &b)
{
    const QSet<QString> left = freshnessTokens(a);
    const QSet<QString> right = freshnessTokens(b);
    // With no usable words on one side the overlap is zero, which callers read as unrelated.
    if (left.isEmpty() || right.isEmpty())
        return 0.0;
    // intersect and unite change the set they are called on, so both work on copies. For "fix
    // login page" and "login page style" two words are shared out of four, giving 0.5.
    const qsizetype shared = QSet<QString>(left).intersect(right).size();
    const qsizetype all = QSet<QString>(left).unite(right).size();
    return double(shared) / double(all);
}

bool AiChatFreshnessHelper::looksLikeStatusOrVerifyAsk(const QString &message)
{
    static const AiTextPattern statusAsk(
        QStringLiteral("\\b(?:production[- ]?ready|ready for production|ship(?:pable)?|go[- ]?live|good to "
                       "(?:ship|deploy|merge|release)|(?:is|are)\\s+(?:we|it|this|the code|the project)\\s+"
                       "(?:ready|clean|ok(?:ay)?)|(?:any|still)\\s+(?:errors?|issues?|bugs?|problems?)|(?:web check|"
                       "dart analyze|flutter analyze|analyzer|problems? panel)|clean\\s+(?:build|analyze|check)|"
                       "run\\s+(?:web check|analyze|tests?))\\b"),
        AiTextPattern::CaseInsensitive);
    const QString trimmed = message.trimmed();
    return !trimmed.isEmpty() && statusAsk.isMatch(trimmed);
}

bool AiChatFreshnessHelper::shouldDropCheckpointForUserMessage(const QString &message)
{
    return looksLikeStatusOrVerifyAsk(message);
}

bool AiChatFreshnessHelper::looksLikeContinuePriorWork(const QString &message)
{
    static const AiTextPattern continueWord(QStringLiteral("\\bcontinue\\b"), AiTextPattern::CaseInsensitive);
    if (message.trimmed().isEmpty())
        return false;
    // Tested before the status pattern, so a plain "continue" or "yes" is settled here. "Continue
    // until the web check passes" falls through and is refused below as a status ask.
    if (AiSuggestionConfirmHelper::isBareConfirmation(message))
        return true;
    return continueWord.isMatch(message) && !looksLikeStatusOrVerifyAsk(message);
}

bool AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(const QString &checkpointGoal,
                                                                  const std::optional<QString> &turnPlanGoal,
                                                                  const QStringList &openTodos, const QString &message)
{
    if (looksLikeContinuePriorWork(message))
        return false;
    const QString m = _normalize(message);
    // The length is taken after normalizing: "Fix it!" becomes "fix it", six characters, too
    // little to judge a new goal by, so the checkpoint stays.
    if (m.size() < 8)
        return false;
    // Goal and to-dos are pooled, so words shared with either count as related.
    const QString c = _normalize(checkpointGoal.trimmed() + QLatin1Char(' ') + openTodos.join(QLatin1Char(' ')));
    if (c.isEmpty())
        return false;
    // One shared word among eight distinct ones gives 0.125 and passes on to the next tests; one
    // among nine gives 0.11 and clears the checkpoint.
    if (_tokenOverlap(m, c) < 0.12)
        return true;
    const QString planGoal = turnPlanGoal.value_or(QString()).trimmed();
    if (!planGoal.isEmpty()) {
        const QString g = _normalize(planGoal);
        // The message fits the turn's plan while that plan has little in common with the
        // checkpoint, so the checkpoint belongs to other work even though the message shares some
        // words with it.
        if (_tokenOverlap(g, m) >= 0.25 && _tokenOverlap(g, c) < 0.15)
            return true;
    }
    return freshnessIsSimpleVisualTweak(message) && freshnessTodosLookHarnessHeavy(openTodos);
}

bool AiChatFreshnessHelper::isCheckpointExpired(qint64 updatedAtMs)
{
    // The comparison is strict, so a checkpoint exactly at the limit is still kept, as is one
    // whose time lies ahead of the clock.
    return updatedAtMs > 0 && Clock::instance().nowMs() - updatedAtMs > kFreshnessCheckpointLifetimeMs;
}

QString AiChatFreshnessHelper::freshDistinctGoalOverlay(const QString &message)
{
    return freshnessOverlay(
        QStringLiteral("## Fresh task (stale checklist cleared)"),
        QStringLiteral("The user started a different request. Do NOT resume open checklist items from an earlier turn "
                       "in this chat. Build a short checklist for **this** request only (typically 2\u20135 steps), "
                       "make the edit, then verify if needed."),
        message);
}

// The body refers to what the user asked below; freshnessOverlay adds that part when the message
// is not blank.
QString AiChatFreshnessHelper::freshBaselineOverlay(const QString &message)
{
    return freshnessOverlay(
        QStringLiteral("## Fresh turn (stale checklist cleared)"),
        QStringLiteral("Do not resume an old explore/fix checklist from this chat. Treat this like a new conversation: "
                       "run baseline verify, fix every Analyzer/PROBLEMS error with ```orvane-str-replace``` if dirty, "
                       "then answer or implement what the user asked below."),
        message);
}

} // namespace orvane
