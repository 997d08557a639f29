/*
 * Checks the audio engine that loads its module on init(), first with the real module folder and
 * then with an empty one. Before the start, the simple queries give neutral answers; after it,
 * calls reach the module's engine and raise that engine's errors.
 */
#include "app/core/errors.h"
#include "app/platform/deferred_audio_engine.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DeferredAudioEngineTest, TheModuleLoadsWhenTheEngineStartsAndItsEngineAnswersFromThen)
{
    DeferredAudioEngine engine({QStringLiteral(ORVANE_PROGRAM_MODULE_DIR)});
    // Nothing to read or stop before the engine ever started.
    EXPECT_FALSE(engine.isInitialized());
    EXPECT_FALSE(engine.isValidVoiceHandle(1));
    EXPECT_EQ(engine.getLength(1), 0);
    // Stopping an engine that never started must do nothing, so callers need not ask first.
    engine.deinit();

    engine.init();
    EXPECT_TRUE(engine.isInitialized());
    EXPECT_TRUE(engine.activeSources().isEmpty());
    EXPECT_THROW(test::runTask(engine.loadFile(QStringLiteral("/nonexistent/preview.wav"))), OrvaneError);
    EXPECT_THROW(engine.play(42, false), OrvaneError);
    engine.deinit();
    EXPECT_FALSE(engine.isInitialized());
    // The module's engine refuses what a stopped engine refuses.
    EXPECT_THROW(engine.activeSources(), OrvaneError);
}

TEST(DeferredAudioEngineTest, AModuleFoundNowhereFailsEveryStartWithItsReason)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    DeferredAudioEngine engine({empty.path()});
    // The second round shows that a failed load leaves no half-started state: init() must throw
    // again, not return quietly.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            engine.init();
            // FAIL() records the failure and returns from the test without throwing, so the
            // handler below cannot swallow it.
            FAIL() << "an engine without its module";
        } catch (const OrvaneError &error) {
            EXPECT_EQ(error.kind(), OrvaneError::Kind::State);
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("the audio module could not be loaded (")))
                << error.message().toStdString();
        }
        EXPECT_FALSE(engine.isInitialized());
    }
    EXPECT_THROW(engine.play(1, false), OrvaneError);
}

} // namespace
} // namespace orvane
