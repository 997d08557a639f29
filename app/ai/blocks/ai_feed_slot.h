#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// One slot of an activity feed: a run of explore actions (or subagent
// tasks), or a single tile. The key depends only on the positions and seal
// ids of the items, so a growing reply keeps the keys of its earlier slots.
struct AiFeedSlot {
    QString key;
    // Estimated height until the slot is measured.
    double extent = 0;
    // The tile's item; none for an explore slot.
    AiActivityItemPtr item;
    // A file change's label; none otherwise.
    std::optional<QString> fileLabel;
    // The explore slot's actions.
    QList<AiExploreActivity> explores;
    bool taskGroup = false;
    // The explore slot is the part of the group still being worked on.
    bool live = false;

    bool isExplore() const { return !item; }

    // Explore 28, file change 188, command 88, code reference 48, status 24.
    static double _tileExtent(const AiActivityItem &item);
};

} // namespace orvane
