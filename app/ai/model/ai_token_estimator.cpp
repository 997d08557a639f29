/*
 * Estimates a text's tokens by counting it, or a prefix of a long one, and scaling the count by
 * the model's calibration factor. The cache holds counts from before calibration, so a newly
 * learned factor also takes effect on texts already counted. The mutex guards the cache and its
 * key queue, while counting and calibration run outside it so that a slow count does not hold up
 * other threads.
 */
#include "app/ai/model/ai_token_estimator.h"

#include "app/ai/model/ai_token_calibration.h"
#include "app/core/map_readers.h"

#include <optional>

namespace orvane {
namespace {

// The first `length` code units, one shorter when that would split a
// surrogate pair, so that no replacement character reaches the encoder.
QStringView prefixWithoutSplitPair(const QString &text, qsizetype length)
{
    // The test against the text's size comes first because it keeps at(length) in range.
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    return QStringView(text).left(length);
}

} // namespace

AiTokenEstimator &AiTokenEstimator::instance()
{
    static AiTokenEstimator estimator(std::make_shared<BpeTokenCounter>(), AiTokenCalibration::instance());
    return estimator;
}

AiTokenEstimator::AiTokenEstimator(std::shared_ptr<AiTokenCounter> counter, AiTokenCalibration &calibration)
    : m_counter(std::move(counter))
    , m_calibration(calibration)
{
}

qint64 AiTokenEstimator::estimate(const QString &text, const QString &modelId)
{
    if (text.isEmpty())
        return 0;
    const AiTokenizerProfile profile = AiTokenizerProfileResolver::forModelId(modelId);
    // The key takes the profile, not the model id, so models with the same profile share one
    // count.
    const size_t key = qHashMulti(0, text.size(), qHash(text), static_cast<int>(profile));
    std::optional<qint64> cached;
    {
        const std::lock_guard lock(m_cacheMutex);
        if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
            cached = *it;
    }
    if (cached)
        return m_calibration.apply(*cached, modelId);
    const qint64 count = countAfresh(text, profile);
    {
        const std::lock_guard lock(m_cacheMutex);
        // Another thread may have counted the same text meanwhile.
        if (!m_cache.contains(key)) {
            // The oldest insertion goes first, and a cache hit does not renew an entry's place.
            if (m_cache.size() >= cacheCapacity && !m_keys.empty()) {
                m_cache.remove(m_keys.front());
                m_keys.pop_front();
            }
            m_cache.insert(key, count);
            m_keys.push_back(key);
        }
    }
    return m_calibration.apply(count, modelId);
}

qint64 AiTokenEstimator::countAfresh(const QString &text, AiTokenizerProfile profile)
{
    if (text.size() <= wholeTextLimit)
        return m_counter->countTokens(text, profile);
    const qint64 sampled = m_counter->countTokens(prefixWithoutSplitPair(text, sampleLength), profile);
    // The prefix count grows with the length: 1000 tokens in the prefix of a text three times
    // sampleLength gives 3000.
    return integerFromReal(double(sampled) * (double(text.size()) / double(sampleLength)), IntegerFromReal::Round).value_or(0);
}

} // namespace orvane
