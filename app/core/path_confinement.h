#pragma once

#include <QString>

#include <optional>

namespace orvane {

// The one rule for paths that come from outside (the agent, a message, a
// document, a typed name): joined to their root, with "." and ".." resolved,
// they must stay inside it. Absolute paths outside the root and names made
// only of dots are refused.
class PathConfinement {
public:
    // The absolute, clean path of `relative` under `root`, or none when it
    // would leave the root (or names nothing below it).
    static std::optional<QString> resolve(const QString &root, const QString &relative);
    // A single file or folder name: not empty, no separator, not only dots.
    static bool isSafeName(const QString &name);
};

} // namespace orvane
