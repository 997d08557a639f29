/*
 * Estimates the tokens of a conversation and chooses which messages fit a model's window. Fixed,
 * draft and summary tokens come off the window first, then messages are taken from newest to
 * oldest until one does not fit. The same budget shows which manual exclusions make a difference
 * and trims the segments of a usage report. Estimates depend on the bound model id, so it should
 * be bound before any counting. The formatting functions turn counts into short labels.
 */
#include "app/ai/markup/conversation_context_helper.h"

#include "app/ai/markup/conversation_history_sanitizer.h"
#include "app/ai/model/ai_token_estimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

double ConversationContextWindow::usageRatio() const
{
    // Avoids a division by zero. Use beyond the window is reported as 1.0, so 1500 of 1000 tokens
    // is a full window.
    if (windowTokens < 1)
        return 0.0;
    return std::clamp(static_cast<double>(usedTokens) / static_cast<double>(windowTokens), 0.0, 1.0);
}

ConversationContextHelper &ConversationContextHelper::instance()
{
    // Built on first use and shared by all callers of this function, so a model id bound here
    // changes the estimates for each of them.
    static ConversationContextHelper helper(
        [](const QString &text, const QString &modelId) { return AiTokenEstimator::instance().estimate(text, modelId); },
        [](const QString &reply) { return ConversationHistorySanitizer::forContext(reply); });
    return helper;
}

ConversationContextHelper::ConversationContextHelper(Estimator estimator, HistorySanitizer sanitizer)
    : m_estimator(std::move(estimator)), m_sanitizer(std::move(sanitizer))
{
}

qint64 ConversationContextHelper::estimateTokens(const QString &text) const
{
    // Without an estimator every text counts as 0 tokens; without a bound model the estimator gets
    // an empty id.
    return m_estimator ? m_estimator(text, m_modelId.value_or(QString())) : 0;
}

void ConversationContextHelper::bindModelId(const QString &modelId)
{
    const QString trimmed = modelId.trimmed();
    // A blank id clears the binding.
    m_modelId = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString ConversationContextHelper::contentForContextEstimate(const MessageModel &message) const
{
    // Only assistant replies are sanitised, so that the estimate is made on the context form of
    // the reply; other roles are counted as written.
    if (message.role == MessageRole::assistant && m_sanitizer)
        return m_sanitizer(message.content);
    return message.content;
}

qint64 ConversationContextHelper::estimateMessageTokens(const MessageModel &message) const
{
    // The flat 8 is added even when the content is empty.
    return estimateTokens(contentForContextEstimate(message)) + 8;
}

qint64 ConversationContextHelper::perMessageTokenCap(qint64 windowTokens)
{
    // A window of 100000 gives a cap of 55000, unless the minimum cap is higher.
    return std::max<qint64>(kMinimumMessageCap, std::llround(static_cast<double>(windowTokens) * 0.55));
}

qint64 ConversationContextHelper::estimateMessageTokensForBudget(const MessageModel &message,
                                                                 qint64 windowTokens) const
{
    // Long replies are judged by their length: sanitising and tokenizing
    // them on every keystroke would cost more than the estimate is worth.
    const qint64 tokens = message.role == MessageRole::assistant && message.content.size() > kLengthEstimateThreshold
        ? std::llround(static_cast<double>(message.content.size()) / 3.5) + 8
        : estimateMessageTokens(message);
    // The cap holds for both ways of estimating. A reply of 35000 units, when above the length
    // threshold, counts as 10000 + 8 tokens before the cap is applied.
    return std::min(tokens, perMessageTokenCap(windowTokens));
}

ConversationContextWindow ConversationContextHelper::compute(qint64 summaryTokens,
                                                             const QSet<QString> &excludedMessageIds,
                                                             const QList<MessageModel> &messages,
                                                             const QString &draftText, qint64 windowTokens,
                                                             qint64 fixedTokens) const
{
    QList<qsizetype> eligible;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!excludedMessageIds.contains(messages.at(i).uid))
            eligible.append(i);
    }
    const qint64 draftTokens = estimateTokens(draftText);
    // The summary and the reserve reduce the room for messages but are not part of the used count
    // below. The floor of 0 covers a window that is already full.
    qint64 remaining = std::max<qint64>(0, windowTokens - fixedTokens - draftTokens - summaryTokens - kBudgetReserve);
    qint64 used = fixedTokens + draftTokens;
    QList<qsizetype> taken;
    // Stops at the first message that does not fit instead of looking for a smaller, older one, so
    // the choice has no gaps among the eligible messages. With 1000 left and costs of 400, 700 and
    // 100 from the newest back, only the first is taken and two are dropped.
    for (auto it = eligible.crbegin(); it != eligible.crend(); ++it) {
        const qint64 tokens = estimateMessageTokensForBudget(messages.at(*it), windowTokens);
        if (tokens > remaining && !taken.isEmpty())
            break;
        used += tokens;
        // Prepending restores the original order, as the walk runs backwards.
        taken.prepend(*it);
        if (tokens > remaining)
            break; // the newest eligible message is always sent
        remaining -= tokens;
    }
    ConversationContextWindow window;
    for (const qsizetype index : taken)
        window.messages.append(messages.at(index));
    // The newest message is taken even when it is too large, which can push the sum past the
    // window.
    window.usedTokens = std::min(used, windowTokens);
    window.windowTokens = windowTokens;
    // Messages excluded by the caller are not counted as dropped.
    window.droppedCount = eligible.size() - taken.size();
    return window;
}

QSet<QString> ConversationContextHelper::manualExclusions(qint64 summaryTokens, const QList<MessageModel> &messages,
                                                          const QString &draftText,
                                                          const QSet<QString> &excludedMessageIds,
                                                          qint64 windowTokens, qint64 fixedTokens) const
{
    if (excludedMessageIds.isEmpty())
        return {};
    // Computes the window as if nothing were excluded. An excluded message found in it is missing
    // because of the user's choice; one that would not have fitted anyway is left out of the
    // result.
    const ConversationContextWindow window = compute(summaryTokens, {}, messages, draftText, windowTokens, fixedTokens);
    QSet<QString> effective;
    for (const MessageModel &message : window.messages) {
        if (excludedMessageIds.contains(message.uid))
            effective.insert(message.uid);
    }
    return effective;
}

// Keeps the first six segments whole and cuts the last three, in order, to the room that remains.
// With a window of 100, a first six totalling 70 and then 20, 20 and 5, the last three become 20,
// 10 and 0. If the first six alone exceed the window, the last three become 0 and the total stays
// above it.
std::array<qint64, 9> ConversationContextHelper::fittedToBudget(const std::array<qint64, 9> &breakdown,
                                                                qint64 windowTokens)
{
    qint64 total = 0;
    for (const qint64 part : breakdown)
        total += part;
    if (windowTokens <= 0 || total <= windowTokens)
        return breakdown;
    std::array<qint64, 9> fitted = breakdown;
    qint64 fixed = 0;
    for (int i = 0; i < 6; ++i)
        fixed += breakdown[i];
    qint64 left = std::max<qint64>(0, windowTokens - fixed);
    for (int i = 6; i < 9; ++i) {
        // The lower bound turns a negative segment into 0, so it cannot add room for the next
        // ones.
        fitted[i] = std::clamp<qint64>(breakdown[i], 0, left);
        left -= fitted[i];
    }
    return fitted;
}

AiContextUsageReport ConversationContextHelper::buildCursorUsageReport(const std::array<qint64, 9> &breakdown,
                                                                      qint64 windowTokens,
                                                                      qint64 droppedMessageCount,
                                                                      std::optional<AiCursorUsage> cursorReportedUsage)
{
    return AiContextUsageReport::fromSegmentTokens(fittedToBudget(breakdown, windowTokens), windowTokens,
                                                   droppedMessageCount, cursorReportedUsage);
}

AiContextUsageReport ConversationContextHelper::emptyCursorUsageReport(qint64 windowTokens)
{
    // The empty braces give nine segments of 0.
    return buildCursorUsageReport({}, windowTokens, 0);
}

QString ConversationContextHelper::formatTokenCountPrecise(qint64 count)
{
    return QStringLiteral("~") + _formatCompactNumber(count);
}

QString ConversationContextHelper::_formatCompactNumber(qint64 count)
{
    // The sign is set aside so that the size tests below see only magnitudes: -1500 becomes
    // "-1.5K".
    if (count < 0) {
        // The magnitude of the smallest qint64 has no qint64 of its own.
        const qint64 magnitude = count == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max()
                                                                               : -count;
        return QStringLiteral("-") + _formatCompactNumber(magnitude);
    }
    if (count < 1000)
        return QString::number(count);
    double unit = 1e6;
    QString suffix = QStringLiteral("M");
    if (count < 1000000) {
        unit = 1e3;
        suffix = QStringLiteral("K");
    } else if (count >= 1000000000) {
        unit = 1e9;
        suffix = QStringLiteral("B");
    }
    const double x = static_cast<double>(count) / unit;
    // From 100 units up the decimals are dropped: 150400 gives "150K".
    if (x >= 100)
        return QString::number(std::llround(x)) + suffix;
    const double tenths = std::round(x * 10.0) / 10.0;
    // Holds the value in tenths, so a multiple of ten means no decimal is needed: 2000 gives 20
    // and prints "2K", while 12345 gives 123 and prints "12.3K".
    const qint64 whole = std::llround(tenths * 10.0);
    if (whole % 10 == 0)
        return QString::number(whole / 10) + suffix;
    return QString::number(tenths, 'f', 1) + suffix;
}

QString ConversationContextHelper::_formatGroupedNumber(qint64 count)
{
    const QString digits = QString::number(count);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    // The sign is cut from the text rather than by negating, which also works for the smallest
    // qint64. Left in, it would count as a digit and -123456 would get a space after the sign.
    const QString body = negative ? digits.mid(1) : digits;
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        // A space goes where the digits still to come are a multiple of three: 1234567 becomes "1
        // 234 567".
        if (i > 0 && (body.size() - i) % 3 == 0)
            out += QLatin1Char(' ');
        out += body.at(i);
    }
    return negative ? QStringLiteral("-") + out : out;
}

} // namespace orvane
