/*
 * Names turn intents on the wire and turns plans into JSON. One table serves both directions of
 * the intent conversion, so writing and reading cannot drift apart. Plans are plain values:
 * copyWith() returns a changed copy, and toJsonText() is only a text form of toJson().
 */
#include "app/ai/model/ai_turn_plan.h"

#include <array>
#include <utility>

namespace orvane {
namespace {

// A new intent needs a row here and a larger array size; without its row, toWire() would write
// "unknown" for it. Both conversions search the rows, so their order does not matter.
const std::array<std::pair<AiTurnIntent, const char *>, 8> &turnIntentWireNames()
{
    static const std::array<std::pair<AiTurnIntent, const char *>, 8> names{{
        {AiTurnIntent::newFeature, "new_feature"},
        {AiTurnIntent::edit, "edit"},
        {AiTurnIntent::scaffold, "scaffold"},
        {AiTurnIntent::bugfix, "bugfix"},
        {AiTurnIntent::commentOnly, "comment_only"},
        {AiTurnIntent::uiPolish, "ui_polish"},
        {AiTurnIntent::question, "question"},
        {AiTurnIntent::unknown, "unknown"},
    }};
    return names;
}

Json turnPlanStringList(const QStringList &items)
{
    Json list = Json::array();
    for (const QString &item : items)
        list.push_back(item.toStdString());
    return list;
}

} // namespace

QString toWire(AiTurnIntent intent)
{
    for (const auto &[value, name] : turnIntentWireNames()) {
        if (value == intent)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("unknown");
}

// The match is exact, so "Edit" gives unknown while "edit" is found.
AiTurnIntent aiTurnIntentFromWire(const QString &wire)
{
    for (const auto &[value, name] : turnIntentWireNames()) {
        if (wire == QLatin1String(name))
            return value;
    }
    return AiTurnIntent::unknown;
}

// The argument is ignored because the enum has a single value; a second one would need a real
// choice here.
QString toWire(AiTurnPlanSource)
{
    return QStringLiteral("deterministicFallback");
}

Json AiTurnPlanSkill::toJson() const
{
    Json map = Json::object();
    map["id"] = id.toStdString();
    map["sections"] = turnPlanStringList(sections);
    return map;
}

// Sets nothing but the reason, which isUsable() does not consider, so the plan still counts as
// empty.
AiTurnPlan AiTurnPlan::empty()
{
    AiTurnPlan plan;
    plan.reason = QStringLiteral("empty user message");
    return plan;
}

AiTurnPlan AiTurnPlan::copyWith(const Changes &changes) const
{
    AiTurnPlan copy = *this;
    if (changes.todo)
        copy.todo = *changes.todo;
    if (changes.acceptance)
        copy.acceptance = *changes.acceptance;
    if (changes.intent)
        copy.intent = *changes.intent;
    if (changes.designBriefRequired)
        copy.designBriefRequired = *changes.designBriefRequired;
    if (changes.reason)
        copy.reason = *changes.reason;
    if (changes.goal)
        copy.goal = *changes.goal;
    if (changes.skills)
        copy.skills = *changes.skills;
    // These two are reset instead of copied, so a copy has no files even if the original was given
    // some.
    copy.files.clear();
    copy.source = AiTurnPlanSource::deterministicFallback;
    return copy;
}

// One filled field is enough. Files and reason are not asked, so a plan holding only those is
// empty.
bool AiTurnPlan::isUsable() const
{
    return designBriefRequired || intent != AiTurnIntent::unknown || !goal.isEmpty() || !skills.isEmpty()
        || !todo.isEmpty() || !acceptance.isEmpty();
}

Json AiTurnPlan::toJson() const
{
    Json map = Json::object();
    map["goal"] = goal.toStdString();
    map["intent"] = toWire(intent).toStdString();
    // Written as an empty list whatever the member holds, so the key is present and keeps its
    // place in the order.
    map["files"] = Json::array();
    Json skillList = Json::array();
    for (const AiTurnPlanSkill &skill : skills)
        skillList.push_back(skill.toJson());
    map["skills"] = std::move(skillList);
    map["todo"] = turnPlanStringList(todo);
    map["acceptance"] = turnPlanStringList(acceptance);
    map["designBriefRequired"] = designBriefRequired;
    map["source"] = toWire(source).toStdString();
    map["reason"] = reason.toStdString();
    return map;
}

QString AiTurnPlan::toJsonText() const
{
    return jsonToQString(toJson());
}

} // namespace orvane
