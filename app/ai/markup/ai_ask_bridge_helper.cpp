/*
 * Carries a question from the ask tool's JSON to the question model and on to the block in the
 * reply, and brings the answers back. promptFromJson unwraps the payload and leaves the reading of
 * the fields to AiChatDisplayHelper::questionFromJson, while fence writes a question out through
 * questionToJson. streamAlreadyHasQuestion looks for an id in text streamed so far, so it depends
 * on the spelling the JSON writer uses. The functions keep no state; answers pass through as maps
 * handed in and returned.
 */
#include "app/ai/markup/ai_ask_bridge_helper.h"

#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/firebase/connect/firebase_region_question_helper.h"
#include "app/platform/json_encoding.h"

#include <QJsonObject>
#include <QVariant>

namespace orvane {
namespace {

const QString kStreamingAnswerPrefix = QStringLiteral("streaming:");

// An object is converted to Qt's JSON type first, while a string is handed over as JSON text.
// Arrays, numbers and null give no question.
std::optional<AiQuestionPrompt> askQuestionFromValue(const Json &payload)
{
    if (payload.is_object()) {
        return AiChatDisplayHelper::questionFromJson(JsonEncoding::toJsonObject(JsonEncoding::toVariantMap(payload)));
    }
    if (payload.is_string())
        return AiChatDisplayHelper::questionFromJson(QVariant(QString::fromStdString(payload.get<std::string>())));
    return std::nullopt;
}

} // namespace

bool AiAskBridgeHelper::isAskTool(const QString &toolName)
{
    return toolName.trimmed().toLower() == QLatin1String("orvane_ask");
}

QString AiAskBridgeHelper::_slugId(const QString &text)
{
    static const AiTextPattern nonWord(QStringLiteral("[^a-z0-9]+"));
    static const AiTextPattern edge(QStringLiteral("^_|_$"));
    // Each run outside a-z and 0-9 becomes one underscore, so at most one is left to cut at either
    // end: "Which DB, please?" turns into "which_db_please_" and then "which_db_please".
    QString slug = edge.removeAll(nonWord.removeAll(text.toLower(), QStringLiteral("_")));
    // A prompt without ASCII letters or digits leaves nothing over, yet the id must not be empty.
    if (slug.isEmpty())
        return QStringLiteral("ask");
    return slug.left(40);
}

std::optional<AiQuestionPrompt> AiAskBridgeHelper::promptFromJson(const Json &payload)
{
    // A prompt at this level ends the unwrapping, so an "input" field beside it is not mistaken
    // for a wrapper.
    if (payload.is_object() && !jsonHas(payload, "prompt")) {
        for (const char *key : {"input", "arguments", "args"}) {
            if (!payload.contains(key))
                continue;
            const Json &wrapped = payload.at(key);
            if (wrapped.is_object())
                return promptFromJson(wrapped);
            // Only the first wrapper key present counts. If "input" holds text, "arguments" is not
            // tried and the payload itself is read below.
            break;
        }
    }
    // The payload is read unchanged first, so a question that is already complete keeps its own
    // id.
    if (auto question = askQuestionFromValue(payload))
        return question;
    if (!payload.is_object())
        return std::nullopt;
    const QString prompt = jsonText(payload, "prompt").trimmed();
    if (prompt.isEmpty())
        return std::nullopt;
    Json copy = payload;
    // A slug of the prompt stands in for a missing or blank id, so the same prompt gets the same
    // id on every call: "Use Qt?" gives "use_qt".
    if (jsonText(copy, "id").trimmed().isEmpty())
        copy["id"] = _slugId(prompt).toStdString();
    return askQuestionFromValue(copy);
}

Json AiAskBridgeHelper::questionToJson(const AiQuestionPrompt &question)
{
    Json options = Json::array();
    for (const auto &option : question.options) {
        Json entry = Json::object();
        entry["id"] = option.id.toStdString();
        entry["label"] = option.label.toStdString();
        if (option.description && !option.description->trimmed().isEmpty())
            entry["description"] = option.description->toStdString();
        if (option.recommended)
            entry["recommended"] = true;
        options.push_back(std::move(entry));
    }
    Json map = Json::object();
    map["id"] = question.id.toStdString();
    map["prompt"] = question.prompt.toStdString();
    map["options"] = std::move(options);
    map["allowCustom"] = question.allowCustom;
    map["multiSelect"] = question.multiSelect;
    return map;
}

QString AiAskBridgeHelper::fence(const AiQuestionPrompt &question)
{
    return FirebaseRegionQuestionHelper::fence(questionToJson(question));
}

bool AiAskBridgeHelper::streamAlreadyHasQuestion(const QString &questionId, const QString &streamedText)
{
    const QString id = questionId.trimmed();
    if (id.isEmpty() || streamedText.isEmpty())
        return false;
    // The id as the writer would have put it into the JSON text.
    QString quoted = QString::fromStdString(Json(id.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace));
    quoted.replace(QLatin1Char('`'), QStringLiteral("\\u0060"));
    return streamedText.contains(QStringLiteral("\"id\": ") + quoted)
        || streamedText.contains(QStringLiteral("\"id\":") + quoted);
}

QString AiAskBridgeHelper::answerKey(const QString &messageId, const QString &questionId)
{
    return messageId + QLatin1Char(':') + questionId;
}

QHash<QString, QString> AiAskBridgeHelper::rebindStreamingAnswers(const QHash<QString, QString> &answers,
                                                                  const QString &messageId)
{
    QHash<QString, QString> result = answers;
    // The loop walks the original while inserting into the copy, so its iterators stay valid. With
    // message id m1, "streaming:db" adds "m1:db", the form answerKey builds; the streaming entry
    // stays in the result.
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        if (!it.key().startsWith(kStreamingAnswerPrefix))
            continue;
        const QString key = messageId + QLatin1Char(':') + it.key().mid(kStreamingAnswerPrefix.size());
        if (!result.contains(key))
            result.insert(key, it.value());
    }
    return result;
}

QString AiAskBridgeHelper::combinedUserAnswerPrompt(const QHash<QString, QString> &answers,
                                                    const QList<AiQuestionPrompt> &questions)
{
    QStringList blocks;
    for (const auto &question : questions) {
        // Answers are looked up by the bare question id here, not by the key from answerKey. The
        // blocks follow the order of the questions, and with no answers the result is empty.
        const QString answer = answers.value(question.id).trimmed();
        if (answer.isEmpty())
            continue;
        blocks.append(QStringLiteral("[Answer] ") + question.prompt + QStringLiteral("\n\u2192 ") + answer);
    }
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace orvane
