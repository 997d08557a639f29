#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Tells the agent about the IDE's running preview or its error.
class AiIdeEvidenceHelper {
public:
    static AiIdeEvidenceHelper &instance();

    std::optional<QString> compose(const std::optional<QString> &evidence) const;
    // None while the session is idle.
    std::optional<QString> formatDebugSessionSection(const std::optional<QString> &errorMessage,
                                                     const std::optional<QString> &previewUrl,
                                                     const QString &stateName) const;

private:
    AiIdeEvidenceHelper() = default;
};

} // namespace orvane
