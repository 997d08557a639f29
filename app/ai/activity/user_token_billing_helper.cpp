/*
 * Opens the billing session of an AI turn, reports the turn's usage for charging and asks the back
 * end to recover open turns, beside the arithmetic that turns model usage into billing tokens.
 * beginAiTurnSession repeats beginAttempt with growing pauses and returns the turnId and runToken
 * that debitForAiTurn needs later, so a turn must be opened before it can be charged. Failed
 * requests are turned into a UserTokenBillingResult, whose retryable flag drives the begin loop.
 * The state shared between calls is the single recovery operation.
 */
#include "app/ai/activity/user_token_billing_helper.h"

#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/map_readers.h"
#include "app/platform/app_constant.h"
#include "app/remote/callable_failure.h"
#include "app/remote/controller_network.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {
namespace {

const QString kBeginFailed = QStringLiteral("Could not start AI billing. Please try again.");
const QString kSessionNotReady = QStringLiteral("AI billing session is not ready. Retry your message.");
const QString kChargeFailed = QStringLiteral("Could not charge tokens. Please try again.");

// A real past the 64-bit range bills the most a balance can hold; converting
// it directly would be undefined.
qint64 billingWholeTokens(double value)
{
    // The test is a negated less-than so that NaN, which fails every comparison, also takes this
    // branch instead of reaching the conversion. As a double the literal is 2^63, so a value that
    // passes is small enough to convert.
    if (!(value < 9223372036854775807.0))
        return std::numeric_limits<qint64>::max();
    return value < 0 ? 0 : qint64(value);
}

qint64 billingSaturatingSum(qint64 a, qint64 b)
{
    // The comparison is made before the addition because signed overflow is undefined. It needs b
    // to be zero or more, which holds for the results of billingTokensForKind.
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

// ceil(rate × count / 100), worked in double precision as the back end does.
qint64 billingTokensForKind(qint64 count, qint64 tokenPerCent)
{
    if (count <= 0 || tokenPerCent <= 0)
        return 0;
    // 150 tokens at a rate of 25 give ceil(37.5) = 38. The product is formed in doubles, so large
    // counts cannot overflow an integer on the way.
    return billingWholeTokens(std::ceil(double(tokenPerCent) * double(count) / 100.0));
}

QString billingReplyText(const QVariantMap &reply, const QString &key)
{
    // A missing key and a null value both become an empty text, so beginAttempt can refuse either
    // with one emptiness test.
    const QVariant value = reply.value(key);
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

QString billingFailureLine(const QString &code, const QString &message)
{
    return message.isEmpty() ? code : code + QLatin1Char(' ') + message;
}

SharedOperation<bool> &billingRecovery()
{
    // One instance serves the whole process; with an instance per call, overlapping recoveries
    // could not share a flight.
    static SharedOperation<bool> recovery;
    return recovery;
}

UserTokenBillingResult billingRetryableFailure(const QString &message, bool retryable)
{
    UserTokenBillingResult result = UserTokenBillingResult::failure(message);
    result.retryable = retryable;
    return result;
}

// A debit may be sent again only when the back end cannot have seen it:
// the host was not found, refused the connection, or the secure connection
// failed. After a time-out or a dropped reply it may have charged.
bool billingRequestNeverLeft(const std::exception_ptr &error)
{
    // An exception_ptr shows its type only by being thrown again, and it must not be null here. An
    // exception that is not an OrvaneError counts as possibly sent, so it answers false.
    try {
        std::rethrow_exception(error);
    } catch (const OrvaneError &e) {
        if (e.kind() == OrvaneError::Kind::Handshake)
            return true;
        if (e.kind() != OrvaneError::Kind::Socket)
            return false;
        const QString message = e.message();
        // The cases are told apart by how the message begins, so rewording these socket errors
        // elsewhere would make the debit no longer repeatable.
        return message.startsWith(QLatin1String("Failed host lookup")) ||
               message.startsWith(QLatin1String("Connection refused"));
    } catch (...) {
        return false;
    }
}

} // namespace

std::optional<qint64> UserTokenBillingHelper::readReplyInteger(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        bool ok = false;
        // The whole text must be a decimal integer: "12" gives 12, while "12.5" and "0x10" give
        // nothing.
        const qint64 parsed = text.toLongLong(&ok, 10);
        // toLongLong skips blanks around the digits; a reply's text does not.
        if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
            return std::nullopt;
        return parsed;
    }
    if (!isNumberVariant(value))
        return std::nullopt;
    return integerFromNumber(value, IntegerFromReal::Truncate);
}

qint64 UserTokenBillingHelper::beginRetryPauseMs(int index)
{
    // The exponent is held between 0 and 3, which keeps the shift defined for any index. At 3 the
    // product is 24 s, which the clamp below lowers to 20.
    const qint64 seconds = 3 * (qint64(1) << std::min(std::max(index, 0), 3));
    return std::clamp<qint64>(seconds, 3, 20) * 1000;
}

// Each kind is rounded up on its own before the sum, so the total can exceed a single rounding: 1
// input and 1 output token at a rate of 50 give 1 + 1 = 2, not 1. A count or rate of zero or less
// adds nothing.
qint64 UserTokenBillingHelper::billingTokensForVertexUsage(qint64 inputTokens, qint64 outputTokens,
                                                           qint64 inputTokenPerCent, qint64 outputTokenPerCent,
                                                           qint64 cacheReadTokens, qint64 cacheReadTokenPerCent,
                                                           qint64 cacheWriteTokens, qint64 cacheWriteTokenPerCent)
{
    qint64 total = billingTokensForKind(inputTokens, inputTokenPerCent);
    total = billingSaturatingSum(total, billingTokensForKind(outputTokens, outputTokenPerCent));
    total = billingSaturatingSum(total, billingTokensForKind(cacheReadTokens, cacheReadTokenPerCent));
    return billingSaturatingSum(total, billingTokensForKind(cacheWriteTokens, cacheWriteTokenPerCent));
}

// At 25 percent, 10 tokens become ceil(7.5) = 8. A percentage above 90 counts as 90, so 100 tokens
// at 95 percent still cost 10. Small charges may get no reduction at all: 1 token at 50 percent
// rounds back up to 1.
qint64 UserTokenBillingHelper::applyModelDiscount(qint64 tokens, qint64 discountPercent)
{
    if (tokens < 1)
        return 0;
    if (discountPercent < 1)
        return tokens;
    const qint64 discount = std::clamp<qint64>(discountPercent, 0, 90);
    const double discounted = std::ceil(double(100 - discount) * double(tokens) / 100.0);
    // The clamp comes after the rounding: a positive charge never drops below 1.
    if (discounted >= double(tokens))
        return tokens;
    return std::max<qint64>(1, billingWholeTokens(discounted));
}

// Sends one request to open the turn and maps its outcome to a result. Two refusals can be marked
// retryable: resource-exhausted, and failed-precondition when its message speaks of "ai turns
// running". The back end's message is kept in the result because beginAiTurnSession searches it to
// decide on recovery.
QCoro::Task<UserTokenBillingResult> UserTokenBillingHelper::beginAttempt(qint64 floor, QString modelId,
                                                                         bool fastMode, QString modelTier,
                                                                         QString projectId, QString chatId,
                                                                         QString messageId)
{
    std::optional<QVariantMap> reply;
    try {
        reply = co_await Services::instance().beginAiTurn(floor, modelId, fastMode, modelTier, projectId, chatId,
                                                          messageId);
    } catch (const OrvaneCallableException &e) {
        const QString code = e.code();
        const QString message = e.message().trimmed();
        // Code and message only: the request carried the caller's credentials.
        log(QStringLiteral("UserTokenBillingHelper.beginAiTurnSession: ") + code + QLatin1Char(' ') + message);
        if (code == QLatin1String("failed-precondition") && !message.isEmpty())
            co_return billingRetryableFailure(message, message.toLower().contains(QLatin1String("ai turns running")));
        if (code == QLatin1String("resource-exhausted"))
            co_return billingRetryableFailure(
                message.isEmpty() ? QStringLiteral("Too many AI requests. Please wait and try again.") : message, true);
        if (!message.isEmpty())
            co_return UserTokenBillingResult::failure(message);
        co_return UserTokenBillingResult::failure(kBeginFailed);
    } catch (...) {
        log(QStringLiteral("UserTokenBillingHelper.beginAiTurnSession: ") + errorText(std::current_exception()));
        co_return UserTokenBillingResult::failure(kBeginFailed);
    }
    if (!reply)
        co_return UserTokenBillingResult::failure(kBeginFailed);
    const QString turnId = billingReplyText(*reply, QStringLiteral("turnId"));
    const QString runToken = billingReplyText(*reply, QStringLiteral("runToken"));
    // Both values are required, since debitForAiTurn refuses an empty id or token and such a
    // session could never be charged.
    if (turnId.isEmpty() || runToken.isEmpty())
        co_return UserTokenBillingResult::failure(kBeginFailed);
    UserTokenBillingResult result;
    result.ok = true;
    result.balanceAfter = readReplyInteger(reply->value(QStringLiteral("balanceAfter")));
    result.turnId = turnId;
    result.runToken = runToken;
    // Without a readable figure in the reply, the floor that was asked for stands as the reserved
    // amount.
    result.reservedBillable = readReplyInteger(reply->value(QStringLiteral("reservedBillable"))).value_or(floor);
    co_return result;
}

// Sleeps in slices of at most cancelPollMs, so a cancel is noticed after about half a second
// rather than at the end of a pause that may last 20 s. The cancel is asked once more after the
// last slice, because it may have come during it.
QCoro::Task<bool> UserTokenBillingHelper::waitPause(qint64 pauseMs, std::function<bool()> isCancelled)
{
    Clock &clock = Clock::instance();
    const qint64 deadline = clock.nowMs() + pauseMs;
    while (clock.nowMs() < deadline) {
        if (isCancelled && isCancelled())
            co_return false;
        const qint64 slice = std::min(cancelPollMs, deadline - clock.nowMs());
        co_await Clock::delay(slice);
    }
    co_return !(isCancelled && isCancelled());
}

// Ends when the turn opens, a refusal is final, the caller cancels or the 15 minute budget would
// be passed; each failing exit returns the latest attempt with its message. The arguments are
// taken by value because the coroutine goes on after suspending, when references to a caller's
// temporaries would dangle.
QCoro::Task<UserTokenBillingResult> UserTokenBillingHelper::beginAiTurnSession(
    QString chatId, qint64 estimateBillableFloor, bool fastMode, std::function<bool()> isCancelled,
    std::optional<QString> userMessageId, QString modelId, std::optional<QString> modelTier,
    std::function<void(const QString &)> onStatus, QString projectId)
{
    const qint64 startedMs = Clock::instance().nowMs();
    // At least 1 token is asked for, even when the estimate is zero or negative.
    const qint64 floor = std::max<qint64>(estimateBillableFloor, 1);
    const QString messageId = userMessageId.value_or(QString());
    const QString tier = modelTier.value_or(QString());
    bool recovered = false;
    int attemptIndex = 0;
    for (;;) {
        UserTokenBillingResult attempt =
            co_await beginAttempt(floor, modelId, fastMode, tier, projectId, chatId, messageId);
        if (attempt.ok)
            co_return attempt;
        const QString message = attempt.message.value_or(QString());
        // beginAttempt does not mark this refusal retryable when it comes as failed-precondition,
        // so it has to be caught before the retryable test. Recovery is tried once per call, and
        // whatever it answers, the next attempt follows without a pause and without raising
        // attemptIndex. A second such refusal falls through to the ordinary rules.
        if (!recovered && message.toLower().contains(QLatin1String("another ai turn is already running"))) {
            co_await recoverAiTurnSessions();
            recovered = true;
            continue;
        }
        if (!attempt.retryable)
            co_return attempt;
        const qint64 pauseMs = beginRetryPauseMs(attemptIndex);
        if (isCancelled && isCancelled())
            co_return attempt;
        // The pause is counted before it is taken, and time spent in requests counts too. At 890 s
        // a pause of 20 s would end at 910 s, past the 900 s budget, so the refusal is returned at
        // once.
        if (Clock::instance().nowMs() - startedMs + pauseMs > beginRetryBudgetMs)
            co_return attempt;
        // The status is reported only after the cancel and budget tests, so a refusal that ends
        // the loop is not also announced as a wait.
        if (onStatus && !message.trimmed().isEmpty())
            onStatus(message.trimmed());
        const bool waited = co_await waitPause(pauseMs, isCancelled);
        if (!waited)
            co_return attempt;
        ++attemptIndex;
    }
}

QCoro::Task<bool> UserTokenBillingHelper::recoverBody()
{
    ControllerNetwork &network = appContainer().read<ControllerNetwork>();
    // Only a known disconnection skips the request; while the status is still unknown the call is
    // tried.
    if (network.statusKnown() && !network.isConnected())
        co_return false;
    try {
        const std::optional<QVariantMap> reply = co_await Services::instance().recoverAiTurns();
        co_return reply.has_value();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Transient failures are expected while the connection comes and
        // goes; recovery runs again on the next project load.
        if (!CallableFailure::isTransient(error))
            log(QStringLiteral("UserTokenBillingHelper.recoverAiTurnSessions: ") + CallableFailure::summary(error));
    }
    co_return false;
}

QCoro::Task<bool> UserTokenBillingHelper::recoverAiTurnSessions()
{
    QCoro::Task<bool> recovering = billingRecovery().run([] { return recoverBody(); });
    const bool answered = co_await std::move(recovering);
    co_return answered;
}

QCoro::Task<UserTokenBillingResult> UserTokenBillingHelper::debitForAiTurn(
    QString turnId, qint64 billableTokens, qint64 cacheReadTokens, qint64 cacheWriteTokens, qint64 contextTokens,
    qint64 imagenCount, qint64 inputTokens, qint64 outputTokens, QString note, std::optional<QString> runId,
    std::optional<QString> runToken)
{
    // billableTokens only helps decide whether there is something to charge; the request below
    // carries the counts per kind and not this sum. contextTokens is sent along, but on its own it
    // does not lead to a request.
    if (billableTokens < 1 && inputTokens < 1 && outputTokens < 1 && cacheReadTokens < 1 && cacheWriteTokens < 1 &&
        imagenCount < 1)
        co_return UserTokenBillingResult::nothingToCharge();
    // Checked after the exit above, so a turn without usage ends as nothing to charge even when
    // its session was never opened.
    const QString id = turnId.trimmed();
    const QString token = runToken.value_or(QString()).trimmed();
    if (id.isEmpty() || token.isEmpty())
        co_return UserTokenBillingResult::failure(kSessionNotReady);
    // Offline, the client sends nothing and answers none, as it does for a
    // reply that is no object. Only the first may be sent again, so the
    // hosted road asks first.
    const bool hosted = !AppConstant::backendFunctionEndpoint(QStringLiteral("reportAiTurnUsage")).trimmed().isEmpty();
    if (hosted) {
        const bool online = co_await Services::instance().checkInternetConnection();
        if (!online) {
            log(QStringLiteral("UserTokenBillingHelper._debitViaCloudFunction: offline"));
            co_return billingRetryableFailure(kChargeFailed, true);
        }
    }
    std::optional<QVariantMap> reply;
    try {
        reply = co_await Services::instance().reportAiTurnUsage(id, contextTokens, token, inputTokens, outputTokens,
                                                                cacheReadTokens, cacheWriteTokens, imagenCount,
                                                                runId.value_or(QString()), note);
    } catch (const OrvaneCallableException &e) {
        // Exceptions of this type do not go through billingRequestNeverLeft, unlike those in the
        // handler below, so a refused debit is not marked for sending again.
        const QString message = e.message().trimmed();
        log(QStringLiteral("UserTokenBillingHelper._debitViaCloudFunction: ") + billingFailureLine(e.code(), message));
        if (e.code() == QLatin1String("failed-precondition"))
            co_return UserTokenBillingResult::failure(
                e.message().isEmpty() ? QStringLiteral("Insufficient tokens. Add tokens to your account to continue.")
                                      : e.message());
        co_return UserTokenBillingResult::failure(kChargeFailed);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log(QStringLiteral("UserTokenBillingHelper._debitViaCloudFunction: ") + errorText(error));
        co_return billingRetryableFailure(kChargeFailed, billingRequestNeverLeft(error));
    }
    if (!reply)
        co_return UserTokenBillingResult::failure(kChargeFailed);
    UserTokenBillingResult result;
    result.ok = true;
    result.balanceAfter = readReplyInteger(reply->value(QStringLiteral("balanceAfter")));
    // The type is tested before the value because QVariant::toBool also converts numbers and
    // texts, and a text such as "no" would become true.
    result.shortPaid = reply->value(QStringLiteral("shortPaid")).typeId() == QMetaType::Bool &&
                       reply->value(QStringLiteral("shortPaid")).toBool();
    const bool stopAsked = reply->value(QStringLiteral("stopRun")).typeId() == QMetaType::Bool &&
                           reply->value(QStringLiteral("stopRun")).toBool();
    // A successful charge can still stop the run: a balance of 0 does so even when stopRun is
    // absent. An unreadable balance does not stop it by itself.
    result.stopRun = stopAsked || result.shortPaid || (result.balanceAfter && *result.balanceAfter < 1);
    co_return result;
}

} // namespace orvane
