#pragma once

#include <QHash>
#include <QString>

namespace orvane {

class GetStorageHelper;

// Per-model correction factors for token estimates, learned from the counts
// the agent reports for real runs; the model id "" holds the global factor.
// Kept in the local key-value store under "ai_token_calibration_v1" when the
// store is ready, else in memory for the rest of the process.
class AiTokenCalibration {
public:
    static inline const QString storageKey = QStringLiteral("ai_token_calibration_v1");

    // The process-wide calibration, loaded from the process's local store.
    static AiTokenCalibration &instance();

    // Loads what `storage` holds when it is ready.
    explicit AiTokenCalibration(GetStorageHelper &storage);

    // The count scaled by the model's factor, halves away from zero; 0 for a
    // count of 0 or less.
    qint64 apply(qint64 count, const QString &modelId) const;
    // The model's factor, else the global one, else 1.
    double factorFor(const QString &modelId) const;
    void recordSample(qint64 actualTokens, qint64 estimatedTokens, const QString &modelId);

    int sampleCountFor(const QString &modelId) const { return int(m_sampleCounts.value(modelId)); }

private:
    void load();
    void save();
    void update(const QString &key, double ratio);

    GetStorageHelper &m_storage;
    QHash<QString, double> m_factors;
    QHash<QString, qint64> m_sampleCounts;
};

} // namespace orvane
