#pragma once

#include "app/platform/support_tier.h"

#include <QString>

#include <optional>

namespace orvane {

// A project of the "Projects" collection; only the fields read so far.
struct ProjectModel {
    QString name;
    // One of the project type wire strings; none for projects stored without one.
    std::optional<QString> typeId;
    // The document id. Last, so that records written field by field keep
    // their order.
    QString id;
    // "supportTier": anything but "premium" is free.
    SupportTier supportTier = SupportTier::free;
};

} // namespace orvane
