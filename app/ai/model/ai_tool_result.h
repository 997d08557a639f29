#pragma once

namespace orvane {

// The result of a local tool run.
struct AiToolResult {
    bool success = false;

    friend bool operator==(const AiToolResult &, const AiToolResult &) = default;
};

} // namespace orvane
