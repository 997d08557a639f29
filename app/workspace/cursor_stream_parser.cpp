/*
 * Turns logged JSON entries of a run into typed stream events. A poll batch enters at
 * parseWorkspacePollEvents(), which drops entries already seen and hands the others to
 * parseLoggedEvent(); that picks a parser by the entry's name, with parseSdkMessage() splitting
 * messages further by type. Each step works only on its arguments and shares no state. Entries
 * that would give nothing to show or count are left out instead of failing the batch.
 */
#include "app/workspace/cursor_stream_parser.h"

#include "app/ai/markup/ai_cursor_tool_label_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/composer/ai_skill_wire_redactor.h"
#include "app/ai/markup/ai_security_rules.h"
#include "app/ai/markup/ai_path_display_helper.h"
#include "app/platform/json_encoding.h"


namespace orvane {

// These are the same names parseLoggedEvent() compares against, so a change here needs the same
// change there.
QString toWire(CursorStreamEventKind kind)
{
    switch (kind) {
    case CursorStreamEventKind::agent: return QStringLiteral("agent");
    case CursorStreamEventKind::run: return QStringLiteral("run");
    case CursorStreamEventKind::message: return QStringLiteral("message");
    case CursorStreamEventKind::done: return QStringLiteral("done");
    case CursorStreamEventKind::error: return QStringLiteral("error");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new kind is not handled.
    return QString();
}

namespace {

using K = CursorStreamEventKind;

// A field "as text": absent stays absent.
std::optional<QString> optText(const Json &object, const char *key)
{
    if (!jsonHas(object, key))
        return std::nullopt;
    return jsonText(object, key);
}

// What of an event's text may be shown or stored: private skill content
// removed, then credentials masked, since the transcript keeps what it gets.
QString wireVisibleText(const QString &text)
{
    return AiSecurityRules::redactSecrets(AiSkillWireRedactor::redactVisibleText(text));
}

// "text" with private skill content and secrets removed; absent when absent.
std::optional<QString> redactedText(const Json &object, const char *key)
{
    const auto text = optText(object, key);
    if (!text)
        return std::nullopt;
    return wireVisibleText(*text);
}

// The texts of message.content's text elements, joined.
std::optional<QString> contentText(const Json &payload)
{
    const Json &content = jsonMember(jsonMember(payload, "message"), "content");
    // Content that is not a list gives no text at all, while a list without text elements gives an
    // empty string.
    if (!content.is_array())
        return std::nullopt;
    QString joined;
    for (const Json &element : content) {
        if (element.is_object() && jsonText(element, "type") == QLatin1String("text"))
            joined += jsonText(element, "text");
    }
    return joined;
}

AiCursorUsage usageFrom(const Json &usage)
{
    return AiCursorUsage::fromJson(JsonEncoding::toVariantMap(usage));
}

// Cuts a text to at most n UTF-16 units, where n must be at least 3. With n at 120, a text of 120
// stays whole, and one of 121 keeps its first 117 plus the single ellipsis character, 118 in all.
QString clipped(const QString &text, int n)
{
    if (text.size() <= n)
        return text;
    return text.left(n - 3) + QStringLiteral("…");
}

QString displayArgValue(const QString &key, const Json &value)
{
    const QString text = jsonValueText(value);
    // Either sign is enough: a key that suggests a path, or a value that looks like an absolute
    // one under some other key.
    if (AiPathDisplayHelper::looksLikePathKey(key) || AiPathDisplayHelper::looksLikeAbsolutePath(text))
        return AiPathDisplayHelper::forChat(text);
    return text;
}

} // namespace

Json CursorStreamParser::withoutOrvaneSeq(const Json &payload)
{
    if (!payload.is_object() || !payload.contains("_orvaneSeq"))
        return payload;
    // The input is const and may be shared, so the field is erased from a copy.
    Json copy = payload;
    copy.erase("_orvaneSeq");
    return copy;
}

// Tries the most telling form first: a plain string, then the tool server detail, then a lone
// argument, then the first path among several, and last a general label. Without a usable form
// there is no summary, so callers must expect nothing.
std::optional<QString> CursorStreamParser::summarizeToolArgs(const Json &args)
{
    if (args.is_null())
        return std::nullopt;
    if (args.is_string()) {
        QString text = jsonValueText(args).trimmed();
        if (AiPathDisplayHelper::looksLikeAbsolutePath(text))
            text = AiPathDisplayHelper::forChat(text);
        return clipped(text, 120);
    }
    if (!args.is_object())
        return clipped(jsonValueText(args), 120);
    const QString mcp = AiCursorToolLabelHelper::mcpFriendlyDetail(args);
    if (!mcp.isEmpty())
        return clipped(mcp, 120);
    if (args.empty())
        return std::nullopt;
    // {"query": "login"} gives "query: login". The limit of 80 applies to the value alone, so the
    // key is never cut.
    if (args.size() == 1) {
        const QString key = QString::fromStdString(args.begin().key());
        const QString value = displayArgValue(key, args.begin().value());
        if (value.isEmpty())
            return std::nullopt;
        return key + QStringLiteral(": ") + clipped(value, 80);
    }
    // With several arguments a path says most about the call, so the first non-empty one in
    // iteration order is shown and the others are left out.
    for (auto it = args.begin(); it != args.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const QString value = jsonValueText(it.value());
        if (AiPathDisplayHelper::looksLikePathKey(key) && !value.isEmpty())
            return key + QStringLiteral(": ") + clipped(AiPathDisplayHelper::forChat(value), 80);
    }
    const QString label = AiCursorToolLabelHelper::summarizeArgs(args);
    // A label that only lists schema keys tells the reader nothing, so no summary is given
    // instead.
    if (!label.isEmpty() && !AiCursorToolLabelHelper::looksLikeSchemaKeyDump(label))
        return clipped(label, 120);
    return std::nullopt;
}

CursorStreamEvent CursorStreamParser::parseDonePayload(const Json &payload)
{
    CursorStreamEvent event = CursorStreamEvent::make(K::done);
    event.runId = optText(payload, "runId");
    event.requestId = optText(payload, "requestId");
    event.runStatus = optText(payload, "status");
    event.result = optText(payload, "result");
    event.durationMs = jsonLenientInt(payload, "durationMs");
    event.balanceAfter = jsonLenientInt(payload, "balanceAfter");
    const Json &usage = jsonMember(payload, "usage");
    // Without a usage object the event's usage stays unset, which keeps "not reported" apart from
    // a usage of zero.
    if (usage.is_object())
        event.usage = usageFrom(usage);
    // The error comes in two shapes. The string "timeout" sets only errorMessage, while {"code":
    // "X", "message": " no funds "} sets errorCode to "X" and errorMessage to "no funds". Blank
    // messages leave errorMessage unset.
    const Json &error = jsonMember(payload, "error");
    if (error.is_object() && jsonHas(error, "code"))
        event.errorCode = jsonText(error, "code");
    if (error.is_string() && !jsonValueText(error).trimmed().isEmpty())
        event.errorMessage = jsonValueText(error).trimmed();
    else if (error.is_object() && !jsonText(error, "message").trimmed().isEmpty())
        event.errorMessage = jsonText(error, "message").trimmed();
    return event;
}

// Fills only the fields that belong to the message's type. A type not listed here still gives an
// event carrying just messageType, so new types pass through; nothing is returned only for a usage
// message without its object and for deltas or summaries with no content.
std::optional<CursorStreamEvent> CursorStreamParser::parseSdkMessage(const Json &payload)
{
    const QString type = jsonText(payload, "type");
    CursorStreamEvent event = CursorStreamEvent::make(K::message);
    event.messageType = type;
    if (type == QLatin1String("assistant")) {
        const auto text = contentText(payload);
        if (text) {
            // Not trimmed, unlike the user's text below: a listener that joins the pieces, as
            // CursorMetaGenerateService does, needs the spaces at their edges. If redaction leaves
            // nothing, the event still goes out, without text.
            const QString visible = wireVisibleText(*text);
            if (!visible.isEmpty())
                event.text = visible;
        }
    } else if (type == QLatin1String("thinking")) {
        event.text = redactedText(payload, "text");
        event.thinkingDurationMs = jsonLenientInt(payload, "thinking_duration_ms");
    } else if (type == QLatin1String("tool_call")) {
        // Arguments, result and tool name go in together, and the name is taken from the redacted
        // call as well, so the fields below must be read from "call" and not from the payload.
        const auto call = AiSkillWireRedactor::redactToolCall(jsonMember(payload, "args"), jsonMember(payload, "result"),
                                                              AiCursorToolPayloadHelper::readToolName(payload));
        event.toolName = call.toolName;
        const Json args = AiSecurityRules::redactSecretsInValue(call.args);
        if (!args.is_null())
            event.toolArgs = args;
        if (!call.result.is_null())
            event.toolResult = AiSecurityRules::redactSecretsInValue(call.result);
        event.toolStatus = optText(payload, "status");
        event.toolCallId = optText(payload, "call_id");
        // Built from the masked arguments, not the raw ones, or the summary would show a secret
        // that toolArgs hides.
        event.toolArgsSummary = summarizeToolArgs(args);
    } else if (type == QLatin1String("usage")) {
        const Json &usage = jsonMember(payload, "usage");
        // The counts are the whole point of this message, so without them there is no event.
        if (!usage.is_object())
            return std::nullopt;
        event.usage = usageFrom(usage);
        event.runId = optText(payload, "runId");
    } else if (type == QLatin1String("system")) {
        const Json &tools = jsonMember(payload, "tools");
        if (tools.is_array()) {
            for (const Json &tool : tools)
                event.tools.append(jsonValueText(tool));
        }
    } else if (type == QLatin1String("status")) {
        event.status = optText(payload, "status");
        event.text = optText(payload, "message");
    } else if (type == QLatin1String("transport")) {
        // "message" wins whenever it is present; "text" is read only in its absence.
        event.text = jsonHas(payload, "message") ? optText(payload, "message") : optText(payload, "text");
    } else if (type == QLatin1String("task")) {
        event.taskText = optText(payload, "text");
        event.status = optText(payload, "status");
    } else if (type == QLatin1String("request")) {
        event.requestId = optText(payload, "request_id");
    } else if (type == QLatin1String("user")) {
        const auto text = contentText(payload);
        if (text) {
            const QString visible = wireVisibleText(text->trimmed());
            if (!visible.isEmpty())
                event.text = visible;
        }
    } else if (type == QLatin1String("shell_output_delta")) {
        const QString text = wireVisibleText(jsonText(payload, "text"));
        // Checked after redaction, so output that was removed entirely does not become an empty
        // event.
        if (text.isEmpty())
            return std::nullopt;
        event.text = text;
        event.outputStream = optText(payload, "stream");
    } else if (type == QLatin1String("token_delta")) {
        const auto tokens = jsonLenientInt(payload, "tokens");
        // A missing, zero or negative count is dropped, so a listener adding up tokenDelta only
        // ever goes up.
        if (!tokens || *tokens < 1)
            return std::nullopt;
        event.tokenDelta = tokens;
    } else if (type == QLatin1String("summary")) {
        const QString text = wireVisibleText(jsonText(payload, "text"));
        if (text.isEmpty())
            return std::nullopt;
        event.text = text;
    }
    return event;
}

// An unknown name gives nothing, which lets a reader skip entries it does not understand. The
// sequence number comes from the caller, not from the payload.
std::optional<CursorStreamEvent> CursorStreamParser::parseLoggedEvent(const QString &name, const Json &rawPayload,
                                                                      qint64 seq)
{
    const Json payload = withoutOrvaneSeq(rawPayload);
    std::optional<CursorStreamEvent> event;
    if (name == QLatin1String("agent")) {
        event = CursorStreamEvent::make(K::agent);
        event->agentId = optText(payload, "agentId");
    } else if (name == QLatin1String("run")) {
        event = CursorStreamEvent::make(K::run);
        event->runId = optText(payload, "runId");
        event->requestId = optText(payload, "requestId");
    } else if (name == QLatin1String("message")) {
        event = parseSdkMessage(payload);
    } else if (name == QLatin1String("done")) {
        event = parseDonePayload(payload);
    } else if (name == QLatin1String("error")) {
        event = CursorStreamEvent::make(K::error);
        // The fallback stands in only for an absent message; one that is present but empty is kept
        // as it is.
        event->errorMessage = optText(payload, "message").value_or(QStringLiteral("agent_run_failed"));
        event->errorCode = optText(payload, "code");
        event->balanceAfter = jsonLenientInt(payload, "balanceAfter");
    }
    // Numbers start at 1, so a lower one means the entry had none and the event's own default is
    // left alone.
    if (event && seq >= 1)
        event->seq = seq;
    return event;
}

QList<CursorStreamEvent> eventsFromPollPayload(qint64 afterSeq, const Json &events)
{
    QList<CursorStreamEvent> parsed;
    if (!events.is_array())
        return parsed;
    for (const Json &entry : events) {
        if (!entry.is_object())
            continue;
        // A missing number counts as 0 and is therefore skipped for every afterSeq from 0 up. With
        // afterSeq 5, entries 4 and 5 are dropped and 6 is parsed, so polling again with the last
        // number seen repeats nothing.
        const qint64 seq = jsonLenientInt(entry, "seq").value_or(0);
        if (seq <= afterSeq)
            continue;
        const Json &payload = jsonMember(entry, "payload");
        // A payload that is not an object is replaced by an empty one, so a "run" entry still
        // gives its event, just without ids.
        if (auto event = CursorStreamParser::parseLoggedEvent(jsonText(entry, "event"),
                                                              payload.is_object() ? payload : Json::object(), seq))
            parsed.append(std::move(*event));
    }
    return parsed;
}

QList<CursorStreamEvent> parseWorkspacePollEvents(const Json &input)
{
    const Json &after = jsonMember(input, "afterSeq");
    // Only a JSON number is accepted: the string "5" counts as 0, and the batch is then read from
    // its start.
    const qint64 afterSeq = after.is_number() ? jsonLenientInt(after).value_or(0) : 0;
    return eventsFromPollPayload(afterSeq, jsonMember(input, "events"));
}

} // namespace orvane
