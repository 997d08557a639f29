/*
 * Turns raw error text from an agent run into a support code, a message for the user and decisions
 * about showing, keeping or logging the error. Matching is by lower-case substrings, so the order
 * of the tests decides whenever a text carries several markers. `supportCodeFor` is the hub: the
 * recoverable and blocking groups, the snack bar and the fallback message all rest on its code.
 * The later helpers spot replies that are really error payloads, and use that to decide whether
 * streamed text is worth keeping.
 */
#include "app/workspace/ai_cursor_delivery_helper.h"

#include "app/ai/markup/ai_user_facing_brand_policy.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/core/secret_redaction.h"

#include <QRegularExpression>

namespace orvane {

namespace {

QString lowered(const QString &text) { return text.trimmed().toLower(); }

// The comparison is case-sensitive, so markers must be lower case and the text must already be
// lowered.
bool containsAny(const QString &text, std::initializer_list<const char *> markers)
{
    for (const char *marker : markers) {
        if (text.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

} // namespace

bool AiCursorDeliveryHelper::mentionsStatus429(const QString &text)
{
    // The lookarounds reject digits or letters on either side: "HTTP 429:" matches, while an id
    // such as "84290" does not.
    static const QRegularExpression alone(QStringLiteral("(?<![A-Za-z0-9])429(?![A-Za-z0-9])"));
    return alone.match(text).hasMatch();
}

bool AiCursorDeliveryHelper::isOutOfSpecs(const QString &text)
{
    return containsAny(lowered(text), {"out_of_memory", "out of memory", "oomkilled", "exhausted heap",
                                       "javascript heap out of memory", "fatal process out of memory"});
}

bool AiCursorDeliveryHelper::isAgentProcessDeath(const QString &text)
{
    // Running out of memory is one way for the process to die, so each memory marker counts here
    // as well. `userMessageFor` therefore has to test memory first to give the more exact
    // sentence.
    return isOutOfSpecs(text) || containsAny(lowered(text), {"agent_worker_tcp_closed", "agent_worker_exited",
                                                             "agent stopped unexpectedly",
                                                             "assistant stopped unexpectedly"});
}

bool AiCursorDeliveryHelper::isCapacityRefusal(const QString &text)
{
    return containsAny(lowered(text), {"workspace_busy", "project_runner_busy", "cursor_capacity", "machine_busy",
                                       "machine_checkpoint_failed", "too many projects are running",
                                       "capacity is busy"});
}

// Does no lowering of its own, unlike the public checks; the parameter also hides the function of
// the same name inside this body. Callers pass text that is already lowered.
bool AiCursorDeliveryHelper::_isGrpcPayloadTooLarge(const QString &lowered)
{
    return containsAny(lowered, {"message larger than max", "maximum message size", "grpc payload too large"});
}

// These markers describe a broken connection to the run, not a verdict on its result. That is why
// `shouldSurfaceTransportComposerError` may drop them once a recap has arrived.
bool AiCursorDeliveryHelper::isStreamLegTransportFailure(const QString &text)
{
    return containsAny(lowered(text), {"agent_stream_idle_timed_out", "agent_run_timed_out", "durable_stream_ended",
                                       "workspace_gateway_unreachable", "handshakeexception", "timeoutexception",
                                       "future not completed", "forcefully terminated", "http/2 error",
                                       "connection is being", "errorcode: 10"});
}

// The first matching group wins, so narrow markers must stay ahead of broad ones that they contain
// or appear with. Blank text and text that matches nothing both give 45650, which counts as
// recoverable.
int AiCursorDeliveryHelper::supportCodeFor(const QString &errorText)
{
    const QString t = lowered(errorText);
    if (t.isEmpty())
        return 45650;
    // Has to precede the usage-limit group, whose "quota" and "resource_exhausted" markers would
    // also match. "resource_exhausted: message larger than max" gives 45655 here; one step later
    // it would be 45654 and block the chat as a usage limit.
    if (_isGrpcPayloadTooLarge(t) || containsAny(t, {"quota_exceeded", "attachment_stage_failed"}) ||
        isCapacityRefusal(t))
        return 45655;
    if (containsAny(t, {"out of usage", "increase limits", "rate limit", "usage limit", "resource_exhausted",
                        "resource exhausted", "quota", "too many requests"}) ||
        mentionsStatus429(t))
        return 45654;
    if (containsAny(t, {"auth_check_timed_out", "startturn_timeout", "run_start_timeout", "agent_worker_start_timeout",
                        "run_start_failed", "agent_run_failed", "agent_failed", "worker_proxy_timeout",
                        "worker_ip_missing"}))
        return 45655;
    // Comes before the broader sign-in group: "unauthorized: invalid api key" gives 45652,
    // pointing at the user's key, where the next test would make it a retryable 45655.
    if (containsAny(t, {"invalid user api key", "invalid api key", "bad_user_api_key"}))
        return 45652;
    if (containsAny(t, {"unauthorized", "authentication", "models_failed", "models_validation_failed",
                        "missing_run_token", "run_token_secret_missing", "invalid_run_token", "validation failed"}))
        return 45655;
    if (containsAny(t, {"missing_api_key", "cursor api key is not configured"}))
        return 45651;
    if (containsAny(t, {"empty response", "gateway_empty_response"}))
        return 45656;
    if (containsAny(t, {"post-verify", "verify still"}))
        return 45657;
    // Dropped connections and local start-up failures are tested last, so a text that also names a
    // usage limit or a key problem is reported as that instead.
    if (containsAny(t, {"cursor sidecar", "ai runtime did not start", "sidecar did not start", "connection closed",
                        "connection reset", "connection refused", "broken pipe", "socketexception", "eaddrinuse",
                        "address already in use", "already has active run", "agent_run_timed_out",
                        "agent_stream_idle_timed_out", "durable_stream_ended", "stream_idle_timeout",
                        "sse_idle_timeout", "send_durable_failed", "forcefully terminated", "http/2 error",
                        "connection is being", "workspace_gateway_unreachable", "handshakeexception",
                        "timeoutexception", "future not completed"}))
        return 45655;
    return 45650;
}

QString AiCursorDeliveryHelper::userMessageForCode(int code)
{
    QString message;
    switch (code) {
    case 45651:
        message = QStringLiteral("AI assistant isn't ready. Check your connection and Retry. If you are an admin or "
                                 "developer, you can add a personal API key in IDE Settings.");
        break;
    case 45652:
        message = QStringLiteral("AI sign-in failed. If you use a personal API key (admin/dev), check IDE Settings. "
                                 "Otherwise Retry in a moment.");
        break;
    case 45654:
        message = QStringLiteral("AI usage limit reached. Switch this chat to Auto, or try again later.");
        break;
    case 45655:
        message = QStringLiteral("The assistant stopped unexpectedly. Tap Retry to continue in this chat.");
        break;
    case 45656:
        message = QStringLiteral("The assistant returned an empty reply. Tap Retry.");
        break;
    case 45657:
        message = QStringLiteral("Verify still has issues. Check Problems and try again.");
        break;
    // Takes 45650 and any code without a case of its own, so a new code added to `supportCodeFor`
    // gets this generic sentence until it has a case here.
    default:
        message = QStringLiteral("The assistant couldn't finish. Tap Retry to try again.");
        break;
    }
    return AiUserFacingBrandPolicy::sanitizeUiCopy(message);
}

// Picks a more exact sentence than the code alone allows: "oomkilled" has only the general code
// 45650 but gets its own memory message. The chain is ordered from specific to general, and text
// that matches nothing falls back to the message of its code.
QString AiCursorDeliveryHelper::userMessageFor(const QString &errorText)
{
    const QString t = lowered(errorText);
    QString message;
    // Stands before the process-death and start-failure tests, so "agent_run_failed: out of
    // memory" is explained by its cause.
    if (isOutOfSpecs(t))
        message = QStringLiteral("This project ran out of memory.");
    else if (_isGrpcPayloadTooLarge(t))
        message = QStringLiteral("The attached image was too large to send. Try a smaller photo, then tap Retry.");
    else if (t.contains(QLatin1String("quota_exceeded")))
        message = QStringLiteral("This project is out of storage (200 MB). Delete unused files, then tap Retry.");
    else if (t.contains(QLatin1String("insufficient_tokens")))
        message = QStringLiteral("Your token balance is at 0. This turn is paused. Add tokens, then send again to "
                                 "continue.");
    else if (t.contains(QLatin1String("attachment_stage_failed")))
        message = QStringLiteral("Could not save the screenshot into the project. Tap Retry.");
    else if (containsAny(t, {"missing_run_token", "run_token_secret_missing"}))
        message = QStringLiteral("AI assistant isn't ready yet. Retry in a moment. If this keeps happening, update "
                                 "Orvane Vivodur to the latest version.");
    else if (t.contains(QLatin1String("auth_check_timed_out")))
        message = QStringLiteral("The AI assistant is still starting. Wait a moment, then tap Retry.");
    else if (t.contains(QLatin1String("sidecar_unhealthy")))
        message = QStringLiteral("AI assistant isn't ready yet. Retry in a moment. If this keeps happening, restart "
                                 "Orvane Vivodur.");
    else if (t.contains(QLatin1String("durable_stream_ended")))
        message = QStringLiteral("The assistant looks finished, but the connection dropped. Tap Resume to continue in "
                                 "this chat.");
    else if (isAgentProcessDeath(t))
        message = QStringLiteral("The assistant stopped unexpectedly. Tap Retry to continue in this chat.");
    else if (t.contains(QLatin1String("agent_stream_idle_timed_out")))
        message = QStringLiteral("The assistant looks finished, but the connection went quiet. Tap Retry to continue "
                                 "in this chat.");
    else if (t.contains(QLatin1String("agent_run_timed_out")))
        message = QStringLiteral("This turn took too long and was stopped. Tap Retry, or try a smaller request in "
                                 "this chat.");
    else if (t.contains(QLatin1String("runner_asleep")))
        message = QStringLiteral("This project's machine is asleep. Tap Retry to wake it.");
    else if (t.contains(QLatin1String("workspace_gateway_not_configured")))
        message = QStringLiteral("No workspace gateway is configured. Set workspaceGatewayEndpoint to run the AI "
                                 "agent.");
    else if (containsAny(t, {"workspace_gateway_unreachable", "handshakeexception"}))
        message = QStringLiteral("The workspace dropped. Tap Retry when it is back.");
    else if (isCapacityRefusal(t) && t.contains(QLatin1String("project_runner_busy")))
        message = QStringLiteral("Another prompt is still running on this project. Tap Retry in a moment.");
    else if (isCapacityRefusal(t))
        message = QStringLiteral("The AI is at capacity right now. Tap Retry in a minute.");
    else if (containsAny(t, {"startturn_timeout", "run_start_timeout", "agent_worker_start_timeout",
                             "run_start_failed", "agent_run_failed", "agent_failed", "worker_proxy_timeout",
                             "worker_ip_missing", "timeoutexception", "future not completed"}))
        message = QStringLiteral("The assistant took too long to start. Tap Retry.");
    else
        return userMessageForCode(supportCodeFor(errorText));
    // Reached only by messages chosen above; the fallback returns early because
    // `userMessageForCode` has already passed its text through the same policy.
    return AiUserFacingBrandPolicy::sanitizeUiCopy(message);
}

bool AiCursorDeliveryHelper::shouldSurfaceTransportComposerError(const QString &errorText, bool recapLanded)
{
    // A dead process is shown even after a recap, and must be tested first: "agent_worker_exited:
    // http/2 error" also carries a transport marker and would be hidden by the next check.
    if (isAgentProcessDeath(errorText))
        return true;
    // With the recap in place, a lost connection took nothing from the user and stays quiet, while
    // something like "rate limit" is still shown. Without a recap every error surfaces.
    if (recapLanded)
        return !isStreamLegTransportFailure(errorText);
    return true;
}

bool AiCursorDeliveryHelper::isRecoverableInChat(const QString &errorText)
{
    const int code = supportCodeFor(errorText);
    // Together with `isBlockingProviderError` this splits the codes into two groups that do not
    // overlap; 45657 is in neither.
    return code == 45650 || code == 45655 || code == 45656;
}

bool AiCursorDeliveryHelper::isBlockingProviderError(const QString &errorText)
{
    const int code = supportCodeFor(errorText);
    return code == 45651 || code == 45652 || code == 45654;
}

bool AiCursorDeliveryHelper::shouldKeepExistingComposerError(const QString &shownError, const QString &newError)
{
    // A problem that retrying will not cure must not be covered by a passing one: a shown "rate
    // limit" (45654) stays when "connection reset" (45655) arrives. In the reverse order the new
    // error replaces the old one.
    return isBlockingProviderError(shownError) && isRecoverableInChat(newError);
}

bool AiCursorDeliveryHelper::shouldShowComposerSnackBar(const QString &errorText)
{
    const QString t = lowered(errorText);
    if (t.isEmpty() || supportCodeFor(errorText) == 45657)
        return false;
    // Repeats the verify markers because an earlier group can claim the code: "rate limit
    // post-verify" is 45654, gets past the check above and is still silenced here.
    return !containsAny(t, {"post-verify", "verify still", "play will still show errors"});
}

void AiCursorDeliveryHelper::logInternalError(const QString &errorText)
{
    const QString detail = errorText.trimmed();
    // The code is logged even for blank text, as code=45650 without a detail part.
    QString line = QStringLiteral("AiCursorDeliveryHelper: code=%1").arg(supportCodeFor(errorText));
    if (!detail.isEmpty())
        line += QStringLiteral(" detail=") + detail;
    // Redaction runs on the finished line, so the raw detail reaches the log only through it.
    // Anything added to the line has to go in before this call.
    log(SecretRedaction::redact(line));
}

// ---- AiDeliveryErrorHelper ----------------------------------------------------

namespace {

bool looksLikeSingleGatewayErrorJson(const QString &text)
{
    // Ordinary replies leave here without the cost of a JSON parse.
    if (!text.startsWith(QLatin1Char('{')))
        return false;
    try {
        const Json decoded = Json::parse(text.toStdString());
        if (!decoded.is_object() || !jsonHas(decoded, "error"))
            return false;
        const Json &error = jsonMember(decoded, "error");
        // An "error" that is plain text, as in {"error":"failed"}, is enough. When it is an
        // object, its code must be one of the known ones, so an unrelated JSON reply with an error
        // object is not mistaken for a failure.
        if (!error.is_object())
            return true;
        const QString code = jsonText(error, "code");
        for (const char *known : {"vertex_error", "gateway_error", "nvidia_error", "rate_limited", "invalid_request"}) {
            if (code == QLatin1String(known))
                return true;
        }
        return false;
    } catch (const Json::exception &) {
        // Broken or cut-off JSON is not an error for the caller; `looksLikeGatewayErrorPayload`
        // goes on with its substring test.
        return false;
    }
}

QString withoutEmphasis(const QString &text)
{
    // The double markers come first in the alternation; with the single ones ahead, "**Bad
    // Gateway**" would lose just one star per side. The back-reference demands the same marker at
    // both ends, and the dot option lets one pair enclose several lines.
    static const QRegularExpression emphasis(QStringLiteral("^(\\*\\*|__|\\*|_)(.+)\\1\\z"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = emphasis.match(text);
    return match.hasMatch() ? match.captured(2).trimmed() : text;
}

QString normalizeHttpErrorPhrase(const QString &text)
{
    static const QRegularExpression status(QStringLiteral("^(?:http\\s*)?\\d{3}\\s+"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Emphasis has to go before the status number, which is matched only at the start: "**HTTP 502
    // Bad Gateway**" becomes "502"-led text and finally "bad gateway".
    QString t = withoutEmphasis(text.trimmed()).trimmed();
    t.remove(status);
    return t.toLower();
}

bool isKnownHttpPhrase(const QString &normalized)
{
    static const QStringList phrases{"bad request", "unauthorized", "forbidden", "not found", "method not allowed",
                                     "request timeout", "conflict", "gone", "payload too large", "too many requests",
                                     "internal server error", "bad gateway", "service unavailable", "gateway timeout"};
    // The whole text must equal a phrase, so a sentence that merely mentions "not found" does not
    // count.
    return phrases.contains(normalized);
}

} // namespace

bool AiDeliveryErrorHelper::looksLikeGatewayErrorPayload(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // The substring test also finds a payload wrapped in other text, where the JSON check fails
    // because the text does not start with a brace or does not parse. Both spacings after the
    // colon are listed since the match is literal.
    return looksLikeSingleGatewayErrorJson(t) ||
           containsAny(t, {"\"code\":\"vertex_error\"", "\"code\": \"vertex_error\"", "\"code\":\"gateway_error\"",
                           "\"code\": \"gateway_error\""});
}

bool AiDeliveryErrorHelper::looksLikeBareHttpErrorPhrase(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\s*\\n\\s*"));
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    t = withoutEmphasis(t).trimmed();
    // A single line is settled at once; only longer text needs the comparison of lines below.
    const qsizetype firstBreak = t.indexOf(QLatin1Char('\n'));
    if (firstBreak < 0)
        return isKnownHttpPhrase(normalizeHttpErrorPhrase(t));
    // Every line has to be the first one's phrase: the first line alone
    // tells a reply from an error, without splitting a long reply whole.
    if (!isKnownHttpPhrase(normalizeHttpErrorPhrase(t.left(firstBreak))))
        return false;
    QStringList lines;
    for (const QString &line : t.split(lineBreak)) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    if (lines.isEmpty())
        return false;
    const QString first = normalizeHttpErrorPhrase(lines.first());
    if (!isKnownHttpPhrase(first))
        return false;
    // Lines are compared in normalized form, so "502 Bad Gateway" followed by "Bad Gateway" is one
    // repeated error, while "Not Found" followed by "Bad Gateway" is not accepted.
    for (const QString &line : lines) {
        if (normalizeHttpErrorPhrase(line) != first)
            return false;
    }
    return true;
}

bool AiDeliveryErrorHelper::isDeliveryErrorText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // The "Error:" prefix is case-sensitive and must open the trimmed text; the same word later in
    // a reply has no effect.
    return t.startsWith(QLatin1String("Error:")) || looksLikeGatewayErrorPayload(t) || looksLikeBareHttpErrorPhrase(t);
}

// ---- AiCursorTurnFailureHelper ------------------------------------------------

bool AiCursorTurnFailureHelper::startedProviderRun(const TurnFacts &f)
{
    // Any single sign is enough, because a run may fail before it reports the others: a tool call
    // seen without a run id still counts, and so does billing without one.
    return !f.runId.trimmed().isEmpty() || f.sawToolCall || f.sawThinking || f.outputTokens > 0 ||
           f.billedRunIds > 0 || f.billedWithoutRunId || f.workingShellCommands > 0 || f.billedTokens > 0;
}

bool AiCursorTurnFailureHelper::shouldSealInFlightStream(bool started, const QString &streamedText)
{
    const QString t = streamedText.trimmed();
    // Partial text is kept only if a run began and the text is a real reply. A stream holding just
    // "502 Bad Gateway" is refused even when the run had started, as is one with only whitespace.
    return started && !t.isEmpty() && !AiDeliveryErrorHelper::isDeliveryErrorText(t);
}

} // namespace orvane
