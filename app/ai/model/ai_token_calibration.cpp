/*
 * Scales raw token counts by factors learned from the ratio of reported to estimated tokens. An
 * accepted sample moves the global factor and, when a model id is given, that model's own, and
 * then both tables are written to the store. The constructor reads them back, so earlier learning
 * applies from the first estimate on. A store that is not ready or throws leaves the tables in
 * memory usable.
 */
#include "app/ai/model/ai_token_calibration.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/map_readers.h"
#include "app/platform/get_storage_helper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {
namespace {

// The clamp limits what one sample can do: 1000 actual against 100 estimated tokens is a ratio of
// 10, cut to 2.4, which moves a factor of 1.0 to 1.0 + 1.4 * 0.15 = 1.21.
constexpr double minSampleRatio = 0.55;
constexpr double maxSampleRatio = 2.4;
constexpr double learningRate = 0.15;

} // namespace

AiTokenCalibration &AiTokenCalibration::instance()
{
    static AiTokenCalibration calibration(GetStorageHelper::instance());
    return calibration;
}

AiTokenCalibration::AiTokenCalibration(GetStorageHelper &storage)
    : m_storage(storage)
{
    load();
}

qint64 AiTokenCalibration::apply(qint64 count, const QString &modelId) const
{
    if (count <= 0)
        return 0;
    // A factor read from storage is finite and above 0, but the product can
    // still leave the integer range: saturate instead of converting it.
    return integerFromReal(double(count) * factorFor(modelId), IntegerFromReal::Round).value_or(std::numeric_limits<qint64>::max());
}

double AiTokenCalibration::factorFor(const QString &modelId) const
{
    if (const auto it = m_factors.constFind(modelId); it != m_factors.constEnd())
        return *it;
    return m_factors.value(QString(), 1.0);
}

void AiTokenCalibration::recordSample(qint64 actualTokens, qint64 estimatedTokens, const QString &modelId)
{
    if (estimatedTokens <= 0 || actualTokens <= 0)
        return;
    const double ratio = std::clamp(double(actualTokens) / double(estimatedTokens), minSampleRatio, maxSampleRatio);
    update(QString(), ratio);
    const QString id = modelId.trimmed();
    // With no id the sample has already gone to the empty key, and a second update there would
    // count it twice.
    if (!id.isEmpty())
        update(id, ratio);
    save();
}

void AiTokenCalibration::update(const QString &key, double ratio)
{
    // A new key starts from 1.0, not from the global factor, and closes 15% of the gap to each
    // ratio: two samples of 2.0 give 1.15, then 1.2775.
    const double factor = m_factors.value(key, 1.0);
    m_factors.insert(key, factor + (ratio - factor) * learningRate);
    m_sampleCounts.insert(key, m_sampleCounts.value(key) + 1);
}

void AiTokenCalibration::load()
{
    if (!m_storage.isReady())
        return;
    QVariantMap stored;
    try {
        stored = m_storage.getByKey<QVariantMap>(storageKey).value_or(QVariantMap());
    } catch (const std::exception &error) {
        log(QStringLiteral("AiTokenCalibration.load failed: %1").arg(errorText(error)));
        return;
    }
    const QVariantMap factors = readMap(stored, QStringLiteral("factors")).value_or(QVariantMap());
    for (auto it = factors.cbegin(); it != factors.cend(); ++it) {
        if (!isNumberVariant(it.value()))
            continue;
        const double factor = it.value().toDouble();
        // A factor of 0 would wipe out every estimate and a NaN would survive each later update,
        // so such an entry is treated as never learned.
        if (std::isfinite(factor) && factor > 0)
            m_factors.insert(it.key(), factor);
    }
    const QVariantMap counts = readMap(stored, QStringLiteral("sampleCounts")).value_or(QVariantMap());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (const auto count = integerFromNumber(it.value(), IntegerFromReal::Round))
            m_sampleCounts.insert(it.key(), *count);
    }
}

void AiTokenCalibration::save()
{
    if (!m_storage.isReady())
        return;
    QVariantMap factors;
    for (auto it = m_factors.cbegin(); it != m_factors.cend(); ++it)
        factors.insert(it.key(), it.value());
    QVariantMap counts;
    for (auto it = m_sampleCounts.cbegin(); it != m_sampleCounts.cend(); ++it)
        counts.insert(it.key(), it.value());
    // A failed write leaves the learned factors in memory, and the next accepted sample tries to
    // save the full tables again.
    try {
        m_storage.setByKey(storageKey, QVariantMap{{QStringLiteral("factors"), factors},
                                                   {QStringLiteral("sampleCounts"), counts}});
    } catch (const std::exception &error) {
        log(QStringLiteral("AiTokenCalibration.save failed: %1").arg(errorText(error)));
    }
}

} // namespace orvane
