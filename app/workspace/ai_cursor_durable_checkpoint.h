#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// A chat's resume point in a cloud agent run.
struct AiCursorDurableCheckpoint {
    QString chatId;
    QString runId;
    qint64 afterSeq = 0;
    QString projectId;
    qint64 updatedAtMs = 0;
    std::optional<QString> agentId;

    // None without a run id. Integers are read leniently.
    static std::optional<AiCursorDurableCheckpoint> fromJson(const QString &chatId, const QVariantMap &map);
    // The chat id forms the key and is not stored.
    QVariantMap toJson() const;

    bool operator==(const AiCursorDurableCheckpoint &) const = default;
};

enum class AiCursorRunLifecycle { running, recoverable, finished, unknown };
enum class AiCursorCheckpointClearReason { terminalSuccess, terminalFinished, newOutgoingSend, deadRunFreshSend, staleAge };

QString toWire(AiCursorRunLifecycle lifecycle);
QString toWire(AiCursorCheckpointClearReason reason);

} // namespace orvane
