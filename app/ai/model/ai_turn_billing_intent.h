#pragma once

#include "app/platform/precise_date_time.h"

#include <QDebug>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>

namespace orvane {

enum class AiTurnBillingIntentStatus { open, settling, settled };

// The durable record of one billed turn until its billing is settled.
//
// `runToken` is a credential of the agent run: toJson() is the only form
// that carries it (for the secret store); the debug form leaves it out.
struct AiTurnBillingIntent {
    // A date as the stored form keeps it: UTC times are written with "Z",
    // local times without a zone.
    struct Instant {
        PreciseDateTime at;
        bool isUtc = false;

        QString toIso() const;
        // Absent or unparsable: the start of 1970, local time.
        static Instant fromStored(const QVariant &value);
        friend bool operator==(const Instant &, const Instant &) = default;
    };

    // What copyWith() may replace besides the update time.
    struct Changes {
        std::optional<QString> aiTurnSessionId;
        std::optional<qint64> alreadyBilled;
        std::optional<qint64> alreadyBilledContextTokens;
        std::optional<qint64> estimateBillableFloor;
        std::optional<qint64> estimateContextTokens;
        std::optional<bool> hadBillableWork;
        std::optional<QString> runToken;
        std::optional<qint64> settleAttempts;
        std::optional<AiTurnBillingIntentStatus> status;
    };

    QString id;
    QString uid;
    QString projectId;
    QString chatId;
    std::optional<QString> messageId;
    std::optional<QString> modelTier;
    std::optional<QString> aiTurnSessionId;
    std::optional<QString> runToken;
    qint64 estimateBillableFloor = 0;
    qint64 estimateContextTokens = 0;
    qint64 tokenPerCent = 0;
    qint64 alreadyBilled = 0;
    qint64 alreadyBilledContextTokens = 0;
    bool hadBillableWork = false;
    AiTurnBillingIntentStatus status = AiTurnBillingIntentStatus::open;
    qint64 settleAttempts = 0;
    Instant createdAt;
    Instant updatedAt;

    static QString statusToWire(AiTurnBillingIntentStatus status);
    static AiTurnBillingIntentStatus statusFromWire(const QString &text);

    // Keys in their stored order; the optional ids only when set, the run
    // token only when set and not empty.
    nlohmann::ordered_json toJson() const;
    // Tolerant of every field: a malformed map reads with empty ids, 0 counts,
    // status open and 1970 dates.
    static AiTurnBillingIntent fromJson(const QVariantMap &json);
    AiTurnBillingIntent copyWith(const Instant &newUpdatedAt, const Changes &changes = {}) const;

    friend bool operator==(const AiTurnBillingIntent &, const AiTurnBillingIntent &) = default;
};

// For log lines: every field but the run token, whose presence alone shows.
QDebug operator<<(QDebug debug, const AiTurnBillingIntent &intent);

} // namespace orvane
