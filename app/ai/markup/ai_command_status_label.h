#pragma once

#include <QString>

#include <optional>

namespace orvane {

// The header shows the agent's command-approval waits as plain progress.
class AiCommandStatusLabel {
public:
    static std::optional<QString> resolve(const std::optional<QString> &label);
};

} // namespace orvane
