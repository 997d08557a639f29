/*
 * Judges assistant replies and the turns around them from parsed displays and message lists.
 * Summary checks build on each other: text is tested for narration, the display for traces of
 * work, and the two together say whether a reply lacks a real summary or stopped midway.
 * `assistantContentDidNotFinish` starts from raw text instead, parses it and remembers the verdict
 * in a static memo. The turn methods walk the message list from a given id and rely on it being in
 * conversation order.
 */
#include "app/workspace/ai_assistant_delivery_helper.h"

#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"
#include "app/ai/markup/ai_cursor_what_changed_helper.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QHash>

#include <array>

namespace orvane {

namespace {

struct DeliveryMemo {
    QHash<quint64, bool> flags;
    int misses = 0;
};

DeliveryMemo &deliveryMemo()
{
    static DeliveryMemo memo;
    return memo;
}

// Keyed by what the text says, not where it lives: a reloaded copy of the
// same stored message hits the memo too, and a freed buffer reused by another
// message cannot hand it a stale answer.
quint64 deliveryMemoKey(const QString &trimmed)
{
    // Texts reaching the memo have at most 12000 characters, well under 2^20 = 1048576, so the
    // length fills only the low bits the shift left empty and the two parts do not overlap.
    const quint64 hash = qHash(trimmed, 0x5eed);
    return (hash << 20) ^ static_cast<quint64>(trimmed.size());
}

QString foldApostrophesLower(const QString &text)
{
    QString folded = text.toLower();
    for (QChar &c : folded) {
        const char16_t u = c.unicode();
        if (u == u'\u2019' || u == u'\u2018' || u == u'\u02BC' || u == u'\u2032')
            c = QLatin1Char('\'');
    }
    return folded;
}

// Expects text from `foldApostrophesLower`. The word boundaries keep "i will add" from matching
// inside "i will address".
const AiTextPattern &futureWorkPlanPattern()
{
    static const AiTextPattern pattern(QStringLiteral(
        "\\b(?:next|then) i'll\\b|\\bi(?:'ll| will) (?:read|author|write|build|add|wire|implement|create|fix)\\b"
        "|\\bthen (?:read|author|write|build|add|wire|implement|create)\\b"));
    return pattern;
}

// Entries must be lower case with straight apostrophes, since they are searched in folded text.
// The size has to follow the list: an extra entry without raising 74 does not compile, while a
// removed one without lowering it leaves a null pointer at the end that the scan would read too.
constexpr std::array<const char *, 74> kNarrationPhrases{
    "let me explore", "let me check", "let me look", "let me read", "let me inspect", "let me open",
    "let me fix", "let me verify", "let me see", "i'll explore", "i'll check", "i'll look", "i'll read",
    "i'll inspect", "i'll fix", "i'll verify", "i'll continue", "i will explore", "i will check",
    "i will look", "i will read", "i will inspect", "i will fix", "i will verify", "i will continue",
    "i'm checking", "i'm looking", "i'm reading", "i'm inspecting", "i'm fixing", "i am checking",
    "i am looking", "still checking", "checking what", "i need to explore", "i need to check",
    "i need to look", "i need to read", "i need to inspect", "i need to fix", "i need to verify",
    "need to explore", "need to check", "need to look", "need to read", "need to inspect", "next i'll",
    "next i will", "i'm going to explore", "i'm going to check", "i'm going to look", "i'm going to read",
    "i'm going to inspect", "i am going to explore", "i am going to check", "i am going to look",
    "i am going to read", "i am going to inspect", "i'm authoring", "i am authoring", "then wiring",
    "then authoring", "then building", "then adding", "then implementing", "isn't on this machine",
    "is not on this machine", "then fix the issues", "errors persist", "starting the orvane composer workflow",
    "i looked through the project", "tell me what you want next", "tell me what to change next",
    "i searched the project but did not apply",
};

int indexOfMessage(const QList<MessageModel> &messages, const QString &id)
{
    for (int i = 0; i < messages.size(); ++i) {
        if (messages[i].uid == id)
            return i;
    }
    return -1;
}

} // namespace

QString AiAssistantDeliveryHelper::visibleSummary(const ParsedAiChatDisplay &display)
{
    const QString cleaned = AiChatRecapSanitizeHelper::sanitize(display.summaryText);
    // A summary that the sanitizer empties, or that is only a synthetic fallback, counts as none
    // at all. Otherwise the cleaned text is returned with its outer whitespace intact, which is
    // why `showsUserFacingSummary` trims again.
    if (cleaned.trimmed().isEmpty() || AiCursorWhatChangedHelper::isSyntheticFallback(cleaned))
        return QString();
    return cleaned;
}

bool AiAssistantDeliveryHelper::showsUserFacingSummary(const ParsedAiChatDisplay &display)
{
    return !visibleSummary(display).trimmed().isEmpty();
}

bool AiAssistantDeliveryHelper::isNarrationOnlySummary(const QString &summary)
{
    const QString trimmed = summary.trimmed();
    // Blank text returns true: for the callers, no summary and a worthless one mean the same.
    if (trimmed.isEmpty() || ParsedAiChatDisplay::isDecorativeOnlySummary(trimmed)
        || AiChatRecapSanitizeHelper::looksLikeDeveloperDump(trimmed))
        return true;
    const QString folded = foldApostrophesLower(trimmed);
    if (futureWorkPlanPattern().isMatch(folded))
        return true;
    // The plan pattern above applies at any length, the looser phrases below only up to 320
    // characters, where one phrase is likely to be the whole message. A 500-character summary with
    // "let me check" passes as real content, but one with "i will fix" does not.
    if (trimmed.size() > narrationScanLimit)
        return false;
    for (const char *phrase : kNarrationPhrases) {
        if (folded.contains(QLatin1String(phrase)))
            return true;
    }
    if ((folded.contains(QLatin1String("i'm")) || folded.contains(QLatin1String("i am")))
        && folded.contains(QLatin1String(" next")))
        return true;
    return folded.contains(QLatin1String("building a")) && folded.contains(QLatin1String("website"));
}

bool AiAssistantDeliveryHelper::hasMachineWork(const ParsedAiChatDisplay &display)
{
    // A design brief counts as work only through a "goal" entry with a non-blank value; other
    // entries alone do not.
    bool designGoal = false;
    if (display.designBrief) {
        for (const AiDesignBriefEntry &entry : display.designBrief->entries)
            designGoal = designGoal || (entry.key == QLatin1String("goal") && !entry.value.trimmed().isEmpty());
    }
    return display.hasActivities() || display.hasFileDiffActivity || designGoal || display.hasStatus();
}

bool AiAssistantDeliveryHelper::lacksUserFacingSummaryFromDisplay(const ParsedAiChatDisplay &display)
{
    // A reply that asks something is waiting for the user, so a missing summary is no gap there.
    if (!display.questions.isEmpty())
        return false;
    if (!display.hasVisibleSummary())
        return hasMachineWork(display);
    // Narration alone is not enough: without any trace of work, a short "let me check" is left as
    // an ordinary reply.
    return hasMachineWork(display) && isNarrationOnlySummary(display.summaryText);
}

bool AiAssistantDeliveryHelper::displayDidNotFinish(const ParsedAiChatDisplay &display)
{
    if (!display.questions.isEmpty())
        return false;
    // A real summary outweighs leftover thinking or activity. Without one, some trace of a run is
    // needed, so a display with nothing in it is not reported as unfinished.
    if (display.hasVisibleSummary() && !isNarrationOnlySummary(display.summaryText))
        return false;
    return display.hasThinking() || display.hasActivities() || display.hasTimeline();
}

bool AiAssistantDeliveryHelper::assistantContentDidNotFinish(const QString &text)
{
    // A long body counts as finished: parsing it on every rebuild of the chat
    // would cost more than the rare long unfinished log is worth.
    if (text.size() > maxParsedBodyLength)
        return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    DeliveryMemo &memo = deliveryMemo();
    const quint64 key = deliveryMemoKey(trimmed);
    if (const auto hit = memo.flags.constFind(key); hit != memo.flags.cend())
        return *hit;
    // Counts real parses only; over-long and blank texts have returned before this point.
    ++memo.misses;
    AiChatDisplayParseOptions options;
    options.includeDeliveryFallback = false;
    const ParsedAiChatDisplay display = AiChatDisplayHelper::parse(trimmed, options);
    bool didNotFinish = false;
    // The order matters: narration with a trace of work is caught here first, so the summary
    // branch below sees only real summaries and narration without any trace, and both count as
    // finished.
    if (displayDidNotFinish(display))
        didNotFinish = true;
    else if (display.hasVisibleSummary())
        didNotFinish = false;
    else
        // Meant for an open thinking block with nothing else: a reply that
        // asks the user a question has finished, thinking or not.
        didNotFinish = display.questions.isEmpty() && trimmed.toLower().contains(QLatin1String("orvane-thinking"));
    // The check runs before the insert, so the table can reach 129 entries; the next new text then
    // empties it and starts again at 1. Dropping everything costs only repeated parses.
    if (memo.flags.size() > memoCapacity)
        memo.flags.clear();
    memo.flags.insert(key, didNotFinish);
    return didNotFinish;
}

bool AiAssistantDeliveryHelper::isInternalPhaseLabel(const std::optional<QString> &label)
{
    return label && *label == finishingReplyLabel;
}

// All conditions must hold together: a pending status alone may be left over from a turn that is
// no longer running, and an absent running id gives false.
bool AiAssistantDeliveryHelper::isActivePendingTurn(bool turnBusy, const MessageModel &message,
                                                    const std::optional<QString> &runningUserMessageId)
{
    return message.assistantDeliveryStatus == MessageAssistantDeliveryStatus::pending && turnBusy
           && runningUserMessageId && message.uid == *runningUserMessageId;
}

bool AiAssistantDeliveryHelper::isOrphanUserTurn(bool hasValidAssistantResponseAfter, int index,
                                                 bool isActivePendingTurn, const MessageModel &message,
                                                 int messageCount)
{
    // Only the last message can be an orphan: with 5 messages that is index 4. An earlier
    // unanswered user message has later ones after it and is left alone.
    return message.role == MessageRole::user && !hasValidAssistantResponseAfter && !isActivePendingTurn
           && index + 1 == messageCount;
}

QStringList AiAssistantDeliveryHelper::failedTurnMessageIdsForDeletion(const QList<MessageModel> &messages,
                                                                       const QString &userMessageId)
{
    // The user id is always the first element, even when the message is not in the list;
    // `assistantMessageIdsForRetry` depends on that.
    QStringList ids{userMessageId};
    const int start = indexOfMessage(messages, userMessageId);
    if (start < 0)
        return ids;
    for (int i = start + 1; i < messages.size(); ++i) {
        // The next user message ends the turn. For u1, a1, a2, u2, a3 and the id u1 the result is
        // u1, a1, a2.
        if (messages[i].role == MessageRole::user)
            break;
        if (messages[i].role == MessageRole::assistant)
            ids.append(messages[i].uid);
    }
    return ids;
}

QStringList AiAssistantDeliveryHelper::assistantMessageIdsForRetry(const QList<MessageModel> &messages,
                                                                   const QString &userMessageId)
{
    QStringList ids = failedTurnMessageIdsForDeletion(messages, userMessageId);
    // Drops the user id put in front by the call above, so a retry keeps the prompt and names only
    // its replies. The list is never empty here.
    ids.removeFirst();
    return ids;
}

bool AiAssistantDeliveryHelper::assistantBelongsToUserTurnRange(const QString &assistantMessageId,
                                                                const QList<MessageModel> &messages,
                                                                const QString &userMessageId)
{
    if (indexOfMessage(messages, userMessageId) < 0)
        return false;
    return assistantMessageIdsForRetry(messages, userMessageId).contains(assistantMessageId);
}

bool AiAssistantDeliveryHelper::assistantAwaitingActiveTurnContinuation(const QString &assistantMessageId,
                                                                        bool turnBusy,
                                                                        const QList<MessageModel> &messages)
{
    if (!turnBusy)
        return false;
    const int start = indexOfMessage(messages, assistantMessageId);
    if (start < 0)
        return false;
    // The nearest following user or assistant message decides, and other roles are skipped. A
    // pending user message means the running turn continues after this reply; another assistant
    // message means that one has taken over.
    for (int i = start + 1; i < messages.size(); ++i) {
        if (messages[i].role == MessageRole::user)
            return messages[i].assistantDeliveryStatus == MessageAssistantDeliveryStatus::pending;
        if (messages[i].role == MessageRole::assistant)
            return false;
    }
    return false;
}

int AiAssistantDeliveryHelper::memoMissCount() { return deliveryMemo().misses; }

void AiAssistantDeliveryHelper::clearMemo()
{
    // Flags and counter are cleared together, so the count again matches the parses made since the
    // memo was last empty.
    deliveryMemo().flags.clear();
    deliveryMemo().misses = 0;
}

} // namespace orvane
