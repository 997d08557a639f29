/*
 * Writes a question as a fenced block for the chat text and maps the id of a region question back
 * to the service it concerns.
 */
#include "app/firebase/connect/firebase_region_question_helper.h"

namespace orvane {

QString FirebaseRegionQuestionHelper::fence(const Json &question)
{
    // The replace handler turns invalid UTF-8 into the replacement character, where the default
    // handler would throw. Other non-ASCII text is written as it is.
    QString json = QString::fromStdString(question.dump(2, ' ', false, Json::error_handler_t::replace));
    // Outside strings JSON has no backtick, so every one is inside a string,
    // where the escape reads back as the same character.
    json.replace(QLatin1Char('`'), QStringLiteral("\\u0060"));
    return QStringLiteral("```orvane-question\n") + json + QStringLiteral("\n```");
}

std::optional<FirebaseProvisionableService>
FirebaseRegionQuestionHelper::serviceForQuestionId(const std::optional<QString> &questionId)
{
    static const std::pair<const char *, FirebaseProvisionableService> regionQuestions[] = {
        {"firebase_firestore_region", FirebaseProvisionableService::firestore},
        {"firebase_rtdb_region", FirebaseProvisionableService::realtimeDatabase},
        {"firebase_storage_region", FirebaseProvisionableService::storage},
        {"firebase_functions_region", FirebaseProvisionableService::cloudFunctions},
    };
    const QString id = questionId.value_or(QString()).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    // " firebase_rtdb_region " is trimmed and gives realtimeDatabase, while "Firebase_rtdb_region"
    // gives none because case counts.
    for (const auto &[questionIdText, service] : regionQuestions) {
        if (id == QLatin1String(questionIdText))
            return service;
    }
    return std::nullopt;
}

bool FirebaseRegionQuestionHelper::isFirebaseRegionQuestionId(const std::optional<QString> &questionId)
{
    // Goes through the same table, so a region question added there is recognized here too.
    return serviceForQuestionId(questionId).has_value();
}

} // namespace orvane
