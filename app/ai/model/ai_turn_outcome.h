#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane {

// What one agent turn achieved.
struct AiTurnOutcome {
    QString runId;
    bool filesChanged = false;
    qint64 toolsUsed = 0;
    bool skillUsed = false;
    bool verifyUsed = false;
    std::optional<bool> verifySucceeded;

    // None unless the value is an object; never fails on a malformed member.
    static std::optional<AiTurnOutcome> fromMap(const QVariant &value);
    QVariantMap toMap() const;

    friend bool operator==(const AiTurnOutcome &, const AiTurnOutcome &) = default;
};

} // namespace orvane
