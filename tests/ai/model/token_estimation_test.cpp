/*
 * Checks how a text becomes a token estimate: a counter counts it, or a sample of its start if it
 * is long, the raw count is cached, and the calibration multiplies it by a factor learned from
 * real usage. The factor is applied after the cache, so a sample recorded later changes the
 * estimate of a text already counted. Most tests count with a fake, whose list of calls shows what
 * the cache did not answer. The calibration tests go on to save the factors in a store and to read
 * damaged contents back.
 */
#include "app/ai/model/ai_model_catalog.h"
#include "app/ai/model/ai_token_calibration.h"
#include "app/ai/model/ai_token_estimator.h"
#include "app/ai/model/ai_tokenizer_profile.h"
#include "app/platform/get_storage_helper.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

// Answers a fixed count and remembers what it was asked to count.
class FakeTokenCounter : public AiTokenCounter {
public:
    // Notes each call that gets through to the counter, so the length of these lists is the number
    // of cache misses.
    qint64 countTokens(QStringView text, AiTokenizerProfile profile) override
    {
        seenLengths.push_back(text.size());
        // A view owns no characters, so the text is copied to be looked at after the call.
        seenTexts.push_back(text.toString());
        profiles.push_back(profile);
        return answer;
    }

    // Returned whatever the text is. Tests change it between calls to make the scaling of samples
    // visible.
    qint64 answer = 1000;
    std::vector<qsizetype> seenLengths;
    std::vector<QString> seenTexts;
    std::vector<AiTokenizerProfile> profiles;
};

// The members are built in the order they stand in: the calibration needs the store, and the
// estimator needs the counter and the calibration. Keep that order when adding one.
class TokenEstimationTest : public ::testing::Test {
protected:
    // Never initialised, so what the tests of this fixture teach the calibration stays in memory.
    GetStorageHelper notReady;
    AiTokenCalibration calibration{notReady};
    // Shared with the estimator, so a test can still read the calls after handing the counter
    // over.
    std::shared_ptr<FakeTokenCounter> counter = std::make_shared<FakeTokenCounter>();
    AiTokenEstimator estimator{counter, calibration};
};

const QString estimatorSonnet = QStringLiteral("claude-sonnet-5");
const QString estimatorGrok = QStringLiteral("grok-4.7");

} // namespace

TEST(AiTokenEstimatorRealEncoderTest, CountsWithCl100k)
{
    GetStorageHelper notReady;
    AiTokenCalibration calibration(notReady);
    // The calibration has no samples, so its factor is 1 and the estimates below are the encoder's
    // plain counts.
    AiTokenEstimator estimator(std::make_shared<BpeTokenCounter>(), calibration);
    EXPECT_EQ(estimator.estimate(QStringLiteral("hello world"), estimatorSonnet), 2);
    EXPECT_EQ(estimator.estimate(QStringLiteral("Hello, World!\n\n"), estimatorGrok), 4);
    // The encoding takes digits in groups of up to three: 123, 456 and 78 are three tokens. An
    // empty model id is counted like a known one.
    EXPECT_EQ(estimator.estimate(QStringLiteral("12345678"), QString()), 3);
    EXPECT_EQ(estimator.estimate(QString::fromUtf8("naïve café — 日本語のテキスト 🚀"), QStringLiteral("unknown")), 16);
    EXPECT_EQ(estimator.estimate(QString(), estimatorSonnet), 0);
}

TEST(AiTokenizerProfileTest, EveryCatalogueModelCountsWithCl100k)
{
    for (const auto &model : AiModelCatalog::models())
        EXPECT_EQ(AiTokenizerProfileResolver::forModelId(model.id), AiTokenizerProfile::cl100k);
    // An empty id resolves too, so a text can be counted before a model is chosen.
    EXPECT_EQ(AiTokenizerProfileResolver::forModelId(QString()), AiTokenizerProfile::cl100k);
    EXPECT_EQ(AiTokenizerProfileResolver::forModelId(QStringLiteral("gpt-5.6-luna")), AiTokenizerProfile::cl100k);
}

TEST_F(TokenEstimationTest, LongTextsAreSampledOnTheirFirst24000Characters)
{
    // The limit belongs to the whole texts: 120,000 units are counted in full, and one unit more
    // brings the sampling.
    counter->answer = 100;
    EXPECT_EQ(estimator.estimate(QString(120000, QLatin1Char('a')), estimatorSonnet), 100);
    EXPECT_EQ(counter->seenLengths.back(), 120000);

    // 100 × 120,001 / 24,000 = 500.004
    EXPECT_EQ(estimator.estimate(QString(120001, QLatin1Char('a')), estimatorSonnet), 500);
    EXPECT_EQ(counter->seenLengths.back(), 24000);
    // The product on the way, 4,320,000,000, is beyond 32 bits, so the scaling must be done in a
    // wider type.
    counter->answer = 24000;
    // 24,000 × 180,000 / 24,000
    EXPECT_EQ(estimator.estimate(QString(180000, QLatin1Char('b')), estimatorSonnet), 180000);

    // A surrogate pair across the cut is left out whole, so the encoder
    // never sees half of it.
    QString emoji = QString(23999, QLatin1Char('c')) + QString::fromUtf8("🚀") + QString(100000, QLatin1Char('c'));
    // The emoji takes the units at 23,999 and 24,000, so a cut after 24,000 units would fall
    // between its halves. The sample ends one unit earlier instead.
    estimator.estimate(emoji, estimatorSonnet);
    EXPECT_EQ(counter->seenLengths.back(), 23999);
    EXPECT_FALSE(counter->seenTexts.back().back().isHighSurrogate());
}

TEST_F(TokenEstimationTest, CachesCountsAndEvictsTheOldestOfMore)
{
    const QString first = QStringLiteral("text 0");
    estimator.estimate(first, estimatorSonnet);
    estimator.estimate(first, estimatorGrok); // same encoding: cached
    EXPECT_EQ(counter->seenLengths.size(), 1u);
    // With "text 0" these 511 fill the cache to its 512 entries.
    for (int i = 1; i < 512; ++i)
        estimator.estimate(QStringLiteral("text %1").arg(i), estimatorSonnet);
    EXPECT_EQ(counter->seenLengths.size(), 512u);
    // This hit does not renew the entry: the next insert still evicts "text 0", although it was
    // the last one used. Eviction goes by the order of insertion.
    estimator.estimate(first, estimatorSonnet);
    EXPECT_EQ(counter->seenLengths.size(), 512u) << "512 entries still hold the first";

    estimator.estimate(QStringLiteral("text 512"), estimatorSonnet); // the 513th evicts the first
    EXPECT_EQ(counter->seenLengths.size(), 513u);
    // One insert evicts one entry, so the second oldest text is still answered from the cache.
    estimator.estimate(QStringLiteral("text 1"), estimatorSonnet);
    EXPECT_EQ(counter->seenLengths.size(), 513u);
    estimator.estimate(first, estimatorSonnet);
    EXPECT_EQ(counter->seenLengths.size(), 514u);
}

namespace {

// Counts one token per code unit; safe on any thread.
class LengthTokenCounter : public AiTokenCounter {
public:
    // Without state there is nothing for the workers to race on; the fake above appends to vectors
    // and could not be shared like this.
    qint64 countTokens(QStringView text, AiTokenizerProfile) override { return text.size(); }
};

} // namespace

TEST(AiTokenEstimatorThreadsTest, WorkersShareTheCacheWhileItEvicts)
{
    GetStorageHelper notReady;
    AiTokenCalibration calibration{notReady};
    AiTokenEstimator shared(std::make_shared<LengthTokenCounter>(), calibration);
    // More distinct texts than the cache holds, so that every thread inserts
    // and evicts while the others look up.
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&shared, &calibration, &wrong, t] {
            for (int i = 0; i < 6000; ++i) {
                // 7 and 2000 have no common factor, so each thread comes past all 2,000 texts,
                // three times in 6,000 steps. The offset of 131 per thread starts them at
                // different texts.
                const QString text = QStringLiteral("text %1").arg((i * 7 + t * 131) % 2000);
                // The expected value is worked out from the text itself, so a count cached for a
                // text of another length is noticed.
                if (shared.estimate(text, estimatorSonnet) != calibration.apply(text.size(), estimatorSonnet))
                    ++wrong;
            }
        });
    }
    // The threads hold references to locals of this test, and the sum in wrong is final once they
    // have all ended.
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(TokenEstimationTest, LearnsFactorsFromSamples)
{
    EXPECT_EQ(estimator.estimate(QStringLiteral("some text"), estimatorSonnet), 1000) << "no samples: the raw count";
    calibration.recordSample(2000, 1000, estimatorSonnet);
    // The factor goes 15 % of the way from 1 to the ratio of actual to estimated tokens: 1 + (2000
    // / 1000 - 1) × 0.15 = 1.15. The same sample moves the global factor, kept under the empty id.
    EXPECT_DOUBLE_EQ(calibration.factorFor(estimatorSonnet), 1.15);
    EXPECT_DOUBLE_EQ(calibration.factorFor(QString()), 1.15);
    EXPECT_EQ(calibration.sampleCountFor(estimatorSonnet), 1);
    EXPECT_EQ(calibration.sampleCountFor(QString()), 1);
    EXPECT_EQ(estimator.estimate(QStringLiteral("some text"), estimatorSonnet), 1150);
    // This model has no samples of its own, so the global factor applies: 1000 × 1.15.
    EXPECT_EQ(estimator.estimate(QStringLiteral("other text"), estimatorGrok), 1150);

    // Nothing is learned from counts of 0 or less.
    calibration.recordSample(0, 1000, estimatorSonnet);
    calibration.recordSample(1000, -1, estimatorSonnet);
    EXPECT_EQ(calibration.sampleCountFor(QString()), 1);
    EXPECT_EQ(calibration.apply(0, estimatorSonnet), 0);
    EXPECT_EQ(calibration.apply(-5, estimatorSonnet), 0);
}

TEST(AiTokenCalibrationTest, ClampsRatiosAndKeepsBlankIdsGlobal)
{
    const struct {
        qint64 actual, estimated;
        // A ratio of 10 is held at 2.4, giving 1 + 1.4 × 0.15 = 1.21. A ratio of 0.1 is held at
        // 0.55, giving 1 - 0.45 × 0.15 = 0.9325. One wild sample can therefore move the factor
        // only a little.
        double factor;
    } rows[] = {{10000, 1000, 1.21}, {100, 1000, 0.9325}, {1000, 1000, 1.0}};
    for (const auto &row : rows) {
        GetStorageHelper notReady;
        AiTokenCalibration calibration(notReady);
        calibration.recordSample(row.actual, row.estimated, estimatorSonnet);
        EXPECT_DOUBLE_EQ(calibration.factorFor(estimatorSonnet), row.factor);
    }
    GetStorageHelper notReady;
    AiTokenCalibration calibration(notReady);
    // An id of spaces is no model: the sample counts for the global factor alone, and asking for
    // the spaces finds no samples.
    calibration.recordSample(2000, 1000, QStringLiteral("   "));
    EXPECT_DOUBLE_EQ(calibration.factorFor(QString()), 1.15);
    EXPECT_EQ(calibration.sampleCountFor(QStringLiteral("   ")), 0);
    EXPECT_EQ(calibration.sampleCountFor(QString()), 1);
    EXPECT_DOUBLE_EQ(calibration.factorFor(QStringLiteral("kimi-k3")), 1.15);
    // Halves round away from zero.
    EXPECT_EQ(calibration.apply(10, QString()), 12);
}

TEST(AiTokenCalibrationTest, SurvivesARestartOfTheStore)
{
    // Outside the inner block, so the directory outlives the first store and the second one finds
    // its files.
    QTemporaryDir dir;
    {
        GetStorageHelper storage;
        runTask(storage.initAt(dir.path()));
        AiTokenCalibration calibration(storage);
        calibration.recordSample(2000, 1000, estimatorSonnet);
        calibration.recordSample(100, 1000, estimatorGrok);
        // The writes must have reached the disk before the second store reads the directory.
        ASSERT_TRUE(runTask(storage.flush()));
    }
    GetStorageHelper storage;
    runTask(storage.initAt(dir.path()));
    const QVariantMap stored = storage.getByKey<QVariantMap>(AiTokenCalibration::storageKey).value();
    EXPECT_EQ(stored.value("sampleCounts").toMap().value(""), 2);

    AiTokenCalibration calibration(storage);
    EXPECT_DOUBLE_EQ(calibration.factorFor(estimatorSonnet), 1.15);
    EXPECT_DOUBLE_EQ(calibration.factorFor(estimatorGrok), 0.9325);
    // The global factor took both samples in turn: 1.15 after the first, then 15 % of the way to
    // the held ratio 0.55, which is 1.06. The model's own factor above started from 1 instead.
    EXPECT_DOUBLE_EQ(calibration.factorFor(QString()), 1.15 + (0.55 - 1.15) * 0.15);
    EXPECT_EQ(calibration.sampleCountFor(QString()), 2);
    EXPECT_EQ(calibration.sampleCountFor(estimatorGrok), 1);
}

TEST(AiTokenCalibrationTest, SkipsStoredPartsOfTheWrongKind)
{
    QTemporaryDir dir;
    GetStorageHelper storage;
    runTask(storage.initAt(dir.path()));
    // Parts are judged one by one: the text, the negative and the zero factor are skipped, while
    // 1.3 beside them is kept. The huge global factor is positive and finite, so it counts, and
    // shows up wherever a model's own factor was skipped.
    storage.setByKey(AiTokenCalibration::storageKey,
                     QVariantMap{{"factors", QVariantMap{{"claude-sonnet-5", QStringLiteral("1.5")},
                                                         {"grok-4.7", 1.3},
                                                         {"kimi-k3", -2.0},
                                                         {"composer-2.5", 0},
                                                         {"", 1e300}}},
                                 {"sampleCounts", QStringLiteral("not a map")}});
    AiTokenCalibration calibration(storage);
    EXPECT_DOUBLE_EQ(calibration.factorFor(estimatorGrok), 1.3);
    EXPECT_DOUBLE_EQ(calibration.factorFor(estimatorSonnet), 1e300) << "a text factor is skipped: the global one applies";
    EXPECT_DOUBLE_EQ(calibration.factorFor(QStringLiteral("kimi-k3")), 1e300);
    EXPECT_DOUBLE_EQ(calibration.factorFor(QStringLiteral("composer-2.5")), 1e300);
    EXPECT_EQ(calibration.sampleCountFor(estimatorGrok), 0);
    // A product beyond the integer range saturates instead of overflowing.
    EXPECT_EQ(calibration.apply(1000, estimatorSonnet), std::numeric_limits<qint64>::max());

    storage.setByKey(AiTokenCalibration::storageKey,
                     QVariantMap{{"factors", QStringLiteral("none")},
                                 {"sampleCounts", QVariantMap{{"grok-4.7", 2.6}, {"kimi-k3", "x"}, {"", 1e30}}}});
    AiTokenCalibration second(storage);
    EXPECT_DOUBLE_EQ(second.factorFor(estimatorGrok), 1.0);
    // A fractional count is rounded, 2.6 to 3. A text, or a number beyond the integer range such
    // as 1e30, counts as 0.
    EXPECT_EQ(second.sampleCountFor(estimatorGrok), 3);
    EXPECT_EQ(second.sampleCountFor(QStringLiteral("kimi-k3")), 0);
    EXPECT_EQ(second.sampleCountFor(QString()), 0);
    // Pending writes finish while the temporary directory still exists.
    ASSERT_TRUE(runTask(storage.flush()));
}

TEST(AiTokenCalibrationTest, AStoreThatIsNotReadyKeepsTheCalibrationInMemory)
{
    GetStorageHelper notReady;
    AiTokenCalibration calibration(notReady);
    calibration.recordSample(2000, 1000, estimatorSonnet);
    EXPECT_DOUBLE_EQ(calibration.factorFor(estimatorSonnet), 1.15);
    // Recording a sample does not initialise the store behind the caller's back.
    EXPECT_FALSE(notReady.isReady());
}
