#pragma once

#include <QStringList>
#include <QVariantMap>

namespace orvane {

// The chat's harness checkpoint: the goal of the work and what is still open.
struct AiHarnessCheckpoint {
    QString goal;
    // Trimmed, non-empty, without repeats.
    QStringList openTodos;
    // Milliseconds since the epoch; 0 when unknown.
    qint64 updatedAtMs = 0;

    // Forgiving: a member of the wrong kind reads as empty (an "updatedAtMs"
    // that is no number, or none in range, as 0), so one malformed stored
    // field never breaks reading the chat.
    static AiHarnessCheckpoint fromMap(const QVariantMap &map);
    // Empty parts are left out; the empty checkpoint is the empty map.
    QVariantMap toMap() const;
    bool isEmpty() const { return goal.trimmed().isEmpty() && openTodos.isEmpty(); }

    friend bool operator==(const AiHarnessCheckpoint &, const AiHarnessCheckpoint &) = default;
};

} // namespace orvane
