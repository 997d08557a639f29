#pragma once

#include <QString>

#include <optional>

namespace orvane {

// The label and tooltip of a back button, from the route it returns to.
class OrvaneBackDestinationHelper {
public:
    // `route` is the entry below the top of the route stack (none when there
    // is none); `projectName` the name of the project open in the editor.
    static QString labelForRoute(const std::optional<QString> &route,
                                 const std::optional<QString> &projectName = std::nullopt);
    static QString tooltipFor(const QString &label);
};

} // namespace orvane
