#pragma once

#include "app/ide/workbench/ide_user_config_model.h"

#include <QString>

namespace orvane {

// What the layout board and the settings search show of a workbench zone.
struct IdeLayoutZoneInfo {
    IdeLayoutZoneId zone;
    QString longLabel;
    QString shortLabel;
    QString share;
    // Of the board's row: 20 : 55 : 25.
    int relativeWidth;
    QString icon;

    static const IdeLayoutZoneInfo &of(IdeLayoutZoneId zone);
};

} // namespace orvane
