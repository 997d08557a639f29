#pragma once

#include <QStringList>
#include <QVariantMap>

namespace orvane {

// The chat's harness checkpoint: the goal of the work and what is still open.
struct AiHarnessCheckpoint {
    QString goal;
    QStringList openTodos;
    qint64 updatedAtMs = 0;

    // An empty object gives the empty checkpoint. Throws when "updatedAtMs"
    // is present and not a number.
    static AiHarnessCheckpoint fromMap(const QVariantMap &map);

    friend bool operator==(const AiHarnessCheckpoint &, const AiHarnessCheckpoint &) = default;
};

} // namespace orvane
