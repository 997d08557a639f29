/*
 * Pins which primary skill and which default add-on skills belong to each project type id, through
 * two static lookups that are asked separately for the same id. The Flutter types share one
 * primary skill and the web types another, so among the known types of a family only the add-on
 * differs.
 */
#include "app/ai/model/ai_skill_catalog.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiSkillCatalogTest, SkillsOfEachProjectType)
{
    const struct {
        QString typeId;
        QString primary;
        QStringList addons;
    } cases[] = {
        {QStringLiteral("flutter_app"), QStringLiteral("flutter_skill"), {QStringLiteral("ux_ui_app_skill")}},
        {QStringLiteral("flutter_game"), QStringLiteral("flutter_skill"), {QStringLiteral("ux_ui_game_skill")}},
        {QStringLiteral("flutter_game_3d"), QStringLiteral("flutter_skill"), {QStringLiteral("ux_ui_game_3d_skill")}},
        {QStringLiteral("web_basic"), QStringLiteral("web_skill"), {QStringLiteral("ux_ui_web_basic_skill")}},
        {QStringLiteral("web_premium"), QStringLiteral("web_skill"), {QStringLiteral("ux_ui_web_skill")}},
        {QStringLiteral("web_scroll"), QStringLiteral("web_skill"), {QStringLiteral("ux_ui_web_cinematic_skill")}},
        // Unknown, empty and absent ids resolve to the app type.
        {QStringLiteral("unknown_type"), QStringLiteral("flutter_skill"), {QStringLiteral("ux_ui_app_skill")}},
        {QStringLiteral(""), QStringLiteral("flutter_skill"), {QStringLiteral("ux_ui_app_skill")}},
        {QString(), QStringLiteral("flutter_skill"), {QStringLiteral("ux_ui_app_skill")}},
    };
    for (const auto &c : cases) {
        // A null id would convert to an empty std::string and leave the trace without a name,
        // hence the marker.
        SCOPED_TRACE(c.typeId.isNull() ? std::string("<absent>") : c.typeId.toStdString());
        EXPECT_EQ(AiSkillCatalog::primarySkillIdForProject(c.typeId), c.primary);
        // Whole lists are compared, so an extra add-on fails as well as a missing one.
        EXPECT_EQ(AiSkillCatalog::defaultAddonSkillIdsForProject(c.typeId), c.addons);
    }
}
