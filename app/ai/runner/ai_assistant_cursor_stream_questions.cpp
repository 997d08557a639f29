/*
 * Turns tool events of a run into questions shown in the chat's stream. One path reads the
 * arguments of an ask tool call, the other looks for an orvaneQuestion object in a tool's result.
 * Both accept JSON objects or JSON text that holds one, and both notify the UI only after a
 * question was added.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/firebase/connect/firebase_agent_prompt_gate_helper.h"
#include "app/firebase/connect/firebase_region_question_helper.h"

namespace orvane {
namespace {

QString questionsStatusOf(const CursorStreamEvent &event) { return event.toolStatus.value_or(QString()).trimmed().toLower(); }

// A map as it is, or JSON text that holds one; anything else is no map.
std::optional<Json> questionsMapOf(const Json &value)
{
    if (value.is_object())
        return value;
    if (!value.is_string())
        return std::nullopt;
    // With exceptions switched off, malformed text gives a discarded value, which the next test
    // turns into no map. Valid JSON that is not an object, such as "[1]", ends the same way.
    Json parsed = Json::parse(value.get<std::string>(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::optional<Json> questionsQuestionIn(const Json &map)
{
    const Json &question = jsonMember(map, "orvaneQuestion");
    if (question.is_object())
        return question;
    return std::nullopt;
}

} // namespace

void AiAssistantCursorStream::_maybeInjectOrvaneAskQuestion(const TurnScope &scope, const CursorStreamEvent &event)
{
    if (!event.toolName || !AiAskBridgeHelper::isAskTool(*event.toolName))
        return;
    if (core()._isUserAbortedTurn(scope.chatId))
        return;
    // Only a call that has not finished may raise its question. An event without a status gives an
    // empty string, which is not in this list, so it passes.
    static const QStringList finished = {QStringLiteral("completed"), QStringLiteral("complete"),
                                         QStringLiteral("success"),   QStringLiteral("error"),
                                         QStringLiteral("cancelled"), QStringLiteral("failed")};
    if (finished.contains(questionsStatusOf(event)))
        return;
    // Arguments may come as JSON text; its map is read like a map.
    const Json raw = event.toolArgs.value_or(Json());
    // When the arguments hold no map, the raw value goes on and promptFromJson decides whether it
    // is a question.
    const Json payload = questionsMapOf(raw).value_or(raw);
    const std::optional<AiQuestionPrompt> question = AiAskBridgeHelper::promptFromJson(payload);
    if (!question)
        return;
    m_questions._injectOrvaneAskFence(*question, scope);
    core()._notifyUi();
}

void AiAssistantCursorStream::_maybeInjectFirebaseRegionQuestion(const TurnScope &scope,
                                                                 const CursorStreamEvent &event)
{
    const QString status = questionsStatusOf(event);
    // The opposite gate to the ask path: a result is read once the call is no longer running. A
    // missing status also passes.
    if (status == QLatin1String("running") || status == QLatin1String("in_progress"))
        return;
    const std::optional<Json> question = _orvaneQuestionFromToolResult(event.toolResult);
    if (!question)
        return;
    const QString id = jsonText(*question, "id").trimmed();
    if (id.isEmpty())
        return;
    // Must come before the duplicate check, which searches currentStreamText and so has to see the
    // whole leg's text.
    core()._turn(scope).materializeWholeStreamingLegText();
    if (AiAskBridgeHelper::streamAlreadyHasQuestion(id, core()._turn(scope).record().currentStreamText)) {
        // The stream already carries this question, so it is only recorded as shown for the chat
        // and no second fence is added.
        FirebaseAgentPromptGateHelper::markQuestionShown(scope.chatId, id);
        return;
    }
    // A false return ends here, so marking the id also decides whether the fence is added.
    if (!FirebaseAgentPromptGateHelper::markQuestionShown(scope.chatId, id))
        return;
    core()._turn(scope).apply(TurnQuestionAsked{id, FirebaseRegionQuestionHelper::fence(*question)});
    core()._notifyUi();
}

std::optional<Json> AiAssistantCursorStream::_orvaneQuestionFromToolResult(const std::optional<Json> &result)
{
    if (!result)
        return std::nullopt;
    const std::optional<Json> map = questionsMapOf(*result);
    if (!map)
        return std::nullopt;
    if (std::optional<Json> direct = questionsQuestionIn(*map))
        return direct;
    if (const Json &structured = jsonMember(*map, "structuredContent"); structured.is_object()) {
        if (std::optional<Json> nested = questionsQuestionIn(structured))
            return nested;
    }
    // These wrappers may be objects or JSON text, so {"result": "{\"orvaneQuestion\": {}}"} yields
    // the inner object. structuredContent above counts only as an object. The first match wins,
    // with "result" tried before "output".
    for (const char *key : {"result", "output"}) {
        const std::optional<Json> inner = questionsMapOf(jsonMember(*map, key));
        if (!inner)
            continue;
        if (std::optional<Json> nested = questionsQuestionIn(*inner))
            return nested;
    }
    return std::nullopt;
}

} // namespace orvane
