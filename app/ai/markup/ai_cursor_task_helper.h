#pragma once

#include "app/core/ordered_json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class AiToolPayloadMap;

struct AiCursorTaskPayload {
    QString detail;
    QString agent;
    QString status;
    QString description;
};

// Sub-agent tasks: one "task: [<status>] <description>|||<detail>|||<model>"
// line per task in the reply's one tasks block.
class AiCursorTaskHelper {
public:
    static bool isTaskTool(const QString &toolName);
    static bool shouldRecordStatus(const QString &toolStatus);
    static QString dedupeKey(const std::optional<Json> &args, const QString &argsSummary, const QString &callId,
                             const QString &toolName);
    // None unless the call is a task tool or a task message text is given,
    // and none without a description.
    static std::optional<QString> activityLine(const QString &defaultModel, const QString &toolName,
                                               const QString &status, const std::optional<Json> &args = std::nullopt,
                                               const QString &argsSummary = QString(),
                                               const QString &taskMessageText = QString());
    static std::optional<QString> descriptionFromArgs(const std::optional<Json> &args);
    static std::optional<QString> modelFromArgs(const std::optional<Json> &args);
    static QString statusDetail(const QString &statusToken, const std::optional<Json> &args = std::nullopt,
                                const QString &taskMessageText = QString());

    // "[<status>] <description>|||<detail>|||<agent>" or a bare description;
    // none for a blank value or an empty description.
    static std::optional<AiCursorTaskPayload> parseActivityPayload(const QString &value);

    static const QString &marker();
    static QString activityFenceFromLines(const QStringList &lines);
    static QString upsertSynthesizedFence(const QString &text, const QString &block);

private:
    static QString _statusToken(const QString &status);
};

} // namespace orvane
