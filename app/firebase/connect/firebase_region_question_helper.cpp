#include "app/firebase/connect/firebase_region_question_helper.h"

namespace orvane {

QString FirebaseRegionQuestionHelper::fence(const Json &question)
{
    QString json = QString::fromStdString(question.dump(2, ' ', false, Json::error_handler_t::replace));
    // Outside strings JSON has no backtick, so every one is inside a string,
    // where the escape reads back as the same character.
    json.replace(QLatin1Char('`'), QStringLiteral("\\u0060"));
    return QStringLiteral("```orvane-question\n") + json + QStringLiteral("\n```");
}

} // namespace orvane
