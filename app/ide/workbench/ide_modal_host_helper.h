#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Which routes closing the progress overlay may pop: only progress dialogs
// stacked on top; a page or any other (or unnamed) route stops it.
class IdeModalHostHelper {
public:
    static bool shouldStopPoppingHost(const std::optional<QString> &routeName);
};

} // namespace orvane
