#pragma once

#include "app/ai/model/ai_token_counter.h"

#include <QHash>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>

namespace orvane {

class AiTokenCalibration;

// Calibrated token counts of texts for a model. Counts are cached per text
// and encoding (keyed by length, hash code and encoding, so no copy of the
// text is kept; two texts that agree on all three share a count), and texts
// above 120,000 characters are sampled on their first 24,000. Any thread may
// estimate.
class AiTokenEstimator {
public:
    static constexpr qsizetype wholeTextLimit = 120000;
    static constexpr qsizetype sampleLength = 24000;
    static constexpr int cacheCapacity = 512;

    // The process-wide estimator, with the platform's encoders and the
    // process-wide calibration.
    static AiTokenEstimator &instance();

    AiTokenEstimator(std::shared_ptr<AiTokenCounter> counter, AiTokenCalibration &calibration);

    qint64 estimate(const QString &text, const QString &modelId);

private:
    qint64 countAfresh(const QString &text, AiTokenizerProfile profile);

    std::shared_ptr<AiTokenCounter> m_counter;
    AiTokenCalibration &m_calibration;
    // Workers estimate too (context budgets, file catalogues): the cache is
    // shared under this lock, the counting itself runs outside it.
    std::mutex m_cacheMutex;
    QHash<size_t, qint64> m_cache;
    std::deque<size_t> m_keys; // oldest first
};

} // namespace orvane
