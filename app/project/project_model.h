#pragma once

#include <QString>

#include <optional>

namespace orvane {

// A project of the "Projects" collection; only the fields read so far.
struct ProjectModel {
    QString name;
    // One of the project type wire strings; none for projects stored without one.
    std::optional<QString> typeId;
};

} // namespace orvane
