#pragma once

#include <QString>
#include <QStringList>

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

    // The sub-agent task block; the display parse does not read it.
    static const QString &marker();
    static QString activityFenceFromLines(const QStringList &lines);
    static QString upsertSynthesizedFence(const QString &text, const QString &block);
};

} // namespace orvane
