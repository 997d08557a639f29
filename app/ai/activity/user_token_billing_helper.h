#pragma once

#include "app/ai/model/user_token_billing_result.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// Speaks to the three token-billing back-end functions and turns model usage
// into billing tokens. A rate is the number of billing tokens charged per 100
// model tokens of one kind; 0 means no rate is configured.
class UserTokenBillingHelper {
public:
    static constexpr qint64 beginRetryBudgetMs = 900000;
    static constexpr qint64 cancelPollMs = 500;

    static QCoro::Task<UserTokenBillingResult> beginAiTurnSession(
        QString chatId, qint64 estimateBillableFloor, bool fastMode, std::function<bool()> isCancelled,
        std::optional<QString> userMessageId, QString modelId, std::optional<QString> modelTier,
        std::function<void(const QString &)> onStatus, QString projectId);
    // Single flight; skipped while the connectivity controller knows it is
    // not connected. True when the back end answered, so it settled the
    // user's open turns; every failure is swallowed.
    static QCoro::Task<bool> recoverAiTurnSessions();
    // A failure is retryable only when the request never reached the back
    // end (offline, host not found, refused, TLS failed).
    static QCoro::Task<UserTokenBillingResult> debitForAiTurn(QString turnId, qint64 billableTokens,
                                                              qint64 cacheReadTokens, qint64 cacheWriteTokens,
                                                              qint64 contextTokens, qint64 imagenCount,
                                                              qint64 inputTokens, qint64 outputTokens, QString note,
                                                              std::optional<QString> runId,
                                                              std::optional<QString> runToken);

    static qint64 applyModelDiscount(qint64 tokens, qint64 discountPercent);
    static qint64 billingTokensForVertexUsage(qint64 inputTokens, qint64 outputTokens, qint64 inputTokenPerCent,
                                              qint64 outputTokenPerCent, qint64 cacheReadTokens = 0,
                                              qint64 cacheReadTokenPerCent = 0, qint64 cacheWriteTokens = 0,
                                              qint64 cacheWriteTokenPerCent = 0);
    // How an integer of a billing reply is read: a whole number as is, another
    // number truncated, a decimal text parsed; anything else, a non-finite
    // number or one past the 64-bit range is absent.
    static std::optional<qint64> readReplyInteger(const QVariant &value);

    // The pause before attempt `index` + 1: 3, 6, 12, then 20 s.
    static qint64 beginRetryPauseMs(int index);

private:
    static QCoro::Task<UserTokenBillingResult> beginAttempt(qint64 floor, QString modelId, bool fastMode,
                                                            QString modelTier, QString projectId, QString chatId,
                                                            QString messageId);
    // True when the whole pause passed without a cancel.
    static QCoro::Task<bool> waitPause(qint64 pauseMs, std::function<bool()> isCancelled);
    static QCoro::Task<bool> recoverBody();
};

} // namespace orvane
