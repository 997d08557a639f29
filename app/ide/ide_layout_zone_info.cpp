/*
 * Holds the fixed texts, icon names and widths of the workbench zones in one static table and
 * hands out references into it.
 */
#include "app/ide/ide_layout_zone_info.h"

#include <array>

namespace orvane {

const IdeLayoutZoneInfo &IdeLayoutZoneInfo::of(IdeLayoutZoneId zone)
{
    static const std::array<IdeLayoutZoneInfo, 3> zones{{
        {IdeLayoutZoneId::explorer, QStringLiteral("Project explorer"), QStringLiteral("Explorer"),
         QStringLiteral("20%"), 20, QStringLiteral("folder")},
        {IdeLayoutZoneId::editor, QStringLiteral("Editor"), QStringLiteral("Editor"), QStringLiteral("55%"), 55,
         QStringLiteral("code")},
        {IdeLayoutZoneId::ai, QStringLiteral("AI assistant"), QStringLiteral("AI"), QStringLiteral("25%"), 25,
         QStringLiteral("smart_toy")},
    }};
    // The enum value is the index, so the rows must stand in the order of the IdeLayoutZoneId
    // values.
    return zones[static_cast<std::size_t>(zone)];
}

} // namespace orvane
