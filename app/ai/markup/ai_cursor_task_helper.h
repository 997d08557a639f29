#pragma once

#include <QString>

#include <optional>

namespace orvane {

struct AiCursorTaskPayload {
    QString detail;
    QString agent;
    QString status;
    QString description;
};

// Reads the value of a sub-agent task line.
class AiCursorTaskHelper {
public:
    // "[<status>] <description>|||<detail>|||<agent>" or a bare description;
    // none for a blank value or an empty description.
    static std::optional<AiCursorTaskPayload> parseActivityPayload(const QString &value);
};

} // namespace orvane
