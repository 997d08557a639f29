#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Finds a program the way a shell would: the first executable file of that
// name in the folders of PATH, in order.
class SourceAnalyzerPathLookup {
public:
    static std::optional<QString> lookupOnPath(const QString &name);
};

} // namespace orvane
