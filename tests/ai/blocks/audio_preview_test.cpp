/*
 * Runs the audio preview widgets against an engine kept in memory, and plays a generated wave
 * through the Qt engine where the machine has an audio output. The fixture installs an AudioHelper
 * built on the fake engine, so previews load, play and release through that one helper while the
 * engine's lists record what reached it. Loading is asynchronous: a test acts, settles the event
 * loop and only then reads the state. A fake voice does not advance with time, so its position is
 * 0 until something seeks it.
 */
#include "app/ai/blocks/audio_helper.h"
#include "app/ai/blocks/audio_preview.h"
#include "app/ai/blocks/media_audio_preview_pane.h"
#include "app/ai/blocks/media_preview_widget.h"
#include "app/core/errors.h"
#include "app/platform/multimedia/qt_audio_engine.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace orvane {
namespace {

// An engine in memory: sources are paths, voices remember their pause flag
// and position.
class FakeAudioEngine final : public AudioEngine {
public:
    bool isInitialized() const override { return initialized; }
    void init() override
    {
        initialized = true;
        ++inits;
    }
    void deinit() override
    {
        initialized = false;
        ++deinits;
        // Sources dropped by a restart are not added to `disposed`, which therefore lists explicit
        // releases only.
        sources.clear();
        voices.clear();
    }
    QCoro::Task<SourceId> loadFile(QString path) override
    {
        // Recorded before the delay and the decode check, so a load that fails or comes too late
        // still counts as an attempt.
        loads.append(path);
        // With no delay nothing is awaited and the load ends within the call. A positive delay
        // holds it until the test moves the fake clock on.
        if (loadDelayMs > 0) {
            QCoro::Task<void> waited = Clock::delay(loadDelayMs);
            co_await std::move(waited);
        }
        if (undecodable.contains(path))
            throw OrvaneError(QStringLiteral("cannot decode ") + path);
        const SourceId id = next++;
        sources[id] = path;
        co_return id;
    }
    QList<SourceId> activeSources() const override
    {
        QList<SourceId> ids;
        // The map is ordered by id and ids only grow, so the list is in load order.
        for (const auto &[id, path] : sources)
            ids.append(id);
        return ids;
    }
    void disposeSource(SourceId source) override
    {
        // The path has to be read before the erase, because afterwards the id leads nowhere.
        // Voices of this source stay in `voices`.
        disposed.append(sources[source]);
        sources.erase(source);
    }
    QList<VoiceHandle> voiceHandles(SourceId source) const override
    {
        QList<VoiceHandle> handles;
        for (const auto &[id, voice] : voices) {
            if (voice.source == source)
                handles.append(id);
        }
        return handles;
    }
    VoiceHandle play(SourceId source, bool paused) override
    {
        const VoiceHandle id = next++;
        voices[id] = Voice{source, paused, 0};
        // A voice started paused is logged as the path plus " paused", which lets a test tell a
        // start made by seeking from one made by the play button.
        started.append(sources[source] + (paused ? QStringLiteral(" paused") : QString()));
        return id;
    }
    void stop(VoiceHandle voice) override
    {
        // The path is found through the voice and then its source, so a voice must be stopped
        // before its source is disposed for the real path to be logged.
        stopped.append(sources[voices[voice].source]);
        voices.erase(voice);
    }
    bool isValidVoiceHandle(VoiceHandle voice) const override { return voices.count(voice) > 0; }
    // `at` throws for a handle that was stopped, here and in the calls below, so use of a dead
    // voice shows up as an error instead of a default value.
    bool getPause(VoiceHandle voice) const override { return voices.at(voice).paused; }
    void setPause(VoiceHandle voice, bool paused) override { voices.at(voice).paused = paused; }
    void seek(VoiceHandle voice, qint64 positionMs) override { voices.at(voice).position = positionMs; }
    // Lengths are set per path, not per source, so a test can give them before anything is loaded.
    // A path without an entry has length 0.
    qint64 getLength(SourceId source) const override { return lengths.value(sources.at(source)); }
    qint64 getPosition(VoiceHandle voice) const override { return voices.at(voice).position; }

    struct Voice {
        SourceId source;
        bool paused;
        qint64 position;
    };
    bool initialized = false;
    int inits = 0;
    int deinits = 0;
    qint64 loadDelayMs = 0;
    // Sources and voices draw on the same counter: the first load gets 1 and a play right after it
    // gets 2. A handle passed where a source belongs thus never matches by accident.
    SourceId next = 1;
    std::map<SourceId, QString> sources;
    std::map<VoiceHandle, Voice> voices;
    QHash<QString, qint64> lengths;
    QSet<QString> undecodable;
    // Each list is in call order and holds paths, not ids, so tests can compare them with plain
    // strings.
    QStringList loads, disposed, started, stopped;
};

class AudioPreviewTest : public ::testing::Test {
protected:
    AudioPreviewTest() : helper(engine) { AudioHelper::installForTest(&helper); }
    ~AudioPreviewTest() override
    {
        // Pending work runs while the helper is still installed. Uninstalling first would leave
        // work queued by previews from the test body without this helper.
        test::processEvents();
        AudioHelper::installForTest(nullptr);
    }
    void settle() { test::processEvents(5); }

    // The order of these members matters: `helper` is built from `engine`, so the engine must be
    // declared before it, and destruction runs the other way round.
    test::FakeClock clock;
    std::shared_ptr<FakeAudioEngine> engine = std::make_shared<FakeAudioEngine>();
    AudioHelper helper;
};

TEST_F(AudioPreviewTest, TwoViewsShareOneSourceUntilBothRelease)
{
    const QString file = QStringLiteral("/tmp/song.mp3");
    auto editor = std::make_unique<AudioPreview>(file, QStringLiteral("assets/song.mp3"), Qt::black);
    auto card = std::make_unique<AudioPreview>(file, QStringLiteral("assets/song.mp3"), Qt::black);
    settle();
    EXPECT_FALSE(editor->isLoading());
    EXPECT_FALSE(card->isLoading());
    // Two previews of one path give a single entry here, so the second joined the first load
    // instead of starting its own.
    EXPECT_EQ(engine->loads, QStringList{file});
    EXPECT_EQ(helper.referenceCount(file), 2);

    editor.reset();
    settle();
    // The count went from 2 to 1, so the source has to stay for the card. Only the step from 1 to
    // 0 disposes it.
    EXPECT_TRUE(engine->disposed.isEmpty());
    EXPECT_TRUE(helper.hasSource(file));
    card.reset();
    settle();
    EXPECT_EQ(engine->disposed, QStringList{file});
    EXPECT_FALSE(helper.hasSource(file));
    EXPECT_EQ(helper.referenceCount(file), 0);
}

TEST_F(AudioPreviewTest, PlayingASecondFileStopsTheFirstAndStartsFromTheBeginning)
{
    AudioPreview first(QStringLiteral("/a.wav"), QStringLiteral("a.wav"), Qt::black);
    AudioPreview second(QStringLiteral("/b.wav"), QStringLiteral("b.wav"), Qt::black);
    settle();
    QTest::mouseClick(first.pane()->playButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(first.isPlaying());
    EXPECT_EQ(first.pane()->playButton()->property("glyph").toString(), QStringLiteral("pause"));

    QTest::mouseClick(second.pane()->playButton(), Qt::LeftButton);
    settle();
    // Lets one polling interval pass on the fake clock, so that timed work has run before both
    // previews are asked for their state.
    clock.advance(AudioPreview::kPollMs);
    EXPECT_EQ(engine->started, (QStringList{QStringLiteral("/a.wav"), QStringLiteral("/b.wav")}));
    EXPECT_EQ(engine->stopped, QStringList{QStringLiteral("/a.wav")});
    EXPECT_TRUE(second.isPlaying());
    EXPECT_FALSE(first.isPlaying());
    EXPECT_EQ(second.positionMs(), 0);

    // A second press on the playing file pauses the same voice.
    QTest::mouseClick(second.pane()->playButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(second.isPlaying());
    // The first file's voice was erased by the stop, and pausing keeps the second, which leaves 1.
    // Stopping instead of pausing would leave 0.
    EXPECT_EQ(engine->voices.size(), 1u);
}

TEST_F(AudioPreviewTest, SeekingAStoppedFileStartsItPausedThereAndPlayResumes)
{
    engine->lengths.insert(QStringLiteral("/c.ogg"), 10000);
    AudioPreview view(QStringLiteral("/c.ogg"), QStringLiteral("sfx/c.ogg"), Qt::black);
    settle();
    EXPECT_EQ(view.durationMs(), 10000);
    // The slider counts in thousandths: 250 stands for 0.25, and 0.25 of 10000 ms is the 2500
    // expected below.
    view.pane()->slider()->setValue(250);
    settle();
    EXPECT_EQ(engine->started, QStringList{QStringLiteral("/c.ogg paused")});
    EXPECT_EQ(view.positionMs(), 2500);
    EXPECT_FALSE(view.isPlaying());
    // Elapsed time is cut to whole seconds, not rounded: 2500 ms reads 00:02.
    EXPECT_EQ(view.pane()->elapsedText(), QStringLiteral("00:02"));

    QTest::mouseClick(view.pane()->playButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view.isPlaying());
    EXPECT_EQ(view.positionMs(), 2500);
    // Still one start, so the button resumed the paused voice where it stood. A new voice would
    // have begun at 0.
    EXPECT_EQ(engine->started.size(), 1);

    // A duration of zero seeks to zero.
    engine->lengths.insert(QStringLiteral("/d.ogg"), 0);
    AudioPreview unknown(QStringLiteral("/d.ogg"), QStringLiteral("d.ogg"), Qt::black);
    settle();
    unknown.seekTo(0.7);
    settle();
    EXPECT_EQ(unknown.positionMs(), 0);
    // Progress is position divided by duration, so a duration of 0 needs its own answer, which is
    // 0.
    EXPECT_DOUBLE_EQ(MediaAudioPreviewPane::progressFor(500, 0), 0.0);
}

TEST_F(AudioPreviewTest, TimesKeepHoursFromOneHour)
{
    // The pair 3599999 and 3600000 sits on either side of the hour, where the hour field appears.
    // Hours are not padded, minutes and seconds are. The last case is 10 hours plus 61 seconds.
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {{0, "00:00"}, {125000, "02:05"}, {3599999, "59:59"}, {3600000, "1:00:00"}, {3903000, "1:05:03"},
                 {36000000 + 61000, "10:01:01"}};
    for (const auto &c : cases)
        EXPECT_EQ(MediaAudioPreviewPane::formatTime(c.ms), QString::fromLatin1(c.text)) << c.ms;

    engine->lengths.insert(QStringLiteral("/long.flac"), 3903000);
    AudioPreview view(QStringLiteral("/long.flac"), QStringLiteral("rec/long.flac"), Qt::black);
    settle();
    EXPECT_EQ(view.pane()->totalText(), QStringLiteral("1:05:03"));
    EXPECT_EQ(view.pane()->fileName(), QStringLiteral("long.flac"));
}

TEST_F(AudioPreviewTest, AFileTheEngineCannotDecodeRestartsItOnceThenShowsCouldNotLoadAudio)
{
    // The capture must exist before the preview, because building the preview starts the load that
    // logs.
    test::LogCapture logs;
    engine->undecodable.insert(QStringLiteral("/bad.mp3"));
    AudioPreview view(QStringLiteral("/bad.mp3"), QStringLiteral("assets/bad.mp3"), Qt::black);
    settle();
    // The path stays undecodable, so the retry fails too: one load, one engine restart, a second
    // load, and then the preview gives up.
    EXPECT_EQ(engine->loads.size(), 2);
    EXPECT_EQ(engine->deinits, 1);
    // The colon keeps the two counts apart, since the message of the retry has "after reinit"
    // before its colon and does not match this text.
    EXPECT_EQ(logs.count(QStringLiteral("AudioHelper.loadPreview: ")), 1);
    EXPECT_EQ(logs.count(QStringLiteral("AudioHelper.loadPreview after reinit: ")), 1);
    ASSERT_TRUE(view.error());
    EXPECT_EQ(*view.error(), QStringLiteral("Could not load audio preview: /bad.mp3"));
    auto *title = view.shownBody()->findChild<QLabel *>(QStringLiteral("mediaPanelTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Could not load audio"));
}

TEST_F(AudioPreviewTest, ALoadOvertakenByAPathChangeIsReleasedAndNeverShown)
{
    engine->loadDelayMs = 100;
    engine->lengths.insert(QStringLiteral("/old.wav"), 1000);
    engine->lengths.insert(QStringLiteral("/new.wav"), 2000);
    AudioPreview view(QStringLiteral("/old.wav"), QStringLiteral("old.wav"), Qt::black);
    view.setLocalPath(QStringLiteral("/new.wav"));
    // The old load is still waiting when the path changes. This round lets it finish, and the
    // second round leaves time for a new load that began later. The different lengths, 1000 and
    // 2000, tell which result was kept.
    clock.advance(100);
    settle();
    clock.advance(100);
    settle();
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(view.durationMs(), 2000);
    EXPECT_EQ(engine->disposed, QStringList{QStringLiteral("/old.wav")});
    EXPECT_EQ(helper.referenceCount(QStringLiteral("/new.wav")), 1);
}

TEST_F(AudioPreviewTest, CloudAudioPlaysAPrivateCopyPerViewGoneAfterDisposal)
{
    // The cache is static, so it is emptied at both ends to keep bytes from passing between tests.
    CloudWorkspaceFileCache::clear();
    test::FakeCloudFileRoutes routes;
    // These bytes are no playable wave. That does not matter here, because the fake engine looks
    // at the path and never opens the file.
    routes.putBytes(QStringLiteral("sounds/theme.wav"), QByteArray("RIFF....WAVE"));
    auto first = std::make_unique<MediaPreviewWidget>(QStringLiteral("sounds/theme.wav"), QStringLiteral("cloud://p7"),
                                                      Qt::black);
    MediaPreviewWidget second(QStringLiteral("sounds/theme.wav"), QStringLiteral("cloud://p7"), Qt::black);
    settle();
    ASSERT_TRUE(first->temporaryCopyPath() && second.temporaryCopyPath());
    // Kept as a string of its own, because the widget is gone by the time the file is looked for.
    const QString firstCopy = *first->temporaryCopyPath();
    EXPECT_NE(firstCopy, *second.temporaryCopyPath());
    auto *player = qobject_cast<AudioPreview *>(first->body());
    ASSERT_NE(player, nullptr);
    // Separate copies have separate paths, so the helper loads twice here, unlike two previews of
    // one local file.
    EXPECT_EQ(engine->loads, (QStringList{firstCopy, *second.temporaryCopyPath()}));
    QTest::mouseClick(player->pane()->playButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(engine->started, QStringList{firstCopy});

    first.reset();
    settle();
    EXPECT_FALSE(QFileInfo::exists(firstCopy));
    EXPECT_EQ(engine->disposed, QStringList{firstCopy});
    EXPECT_TRUE(QFileInfo::exists(*second.temporaryCopyPath()));
    CloudWorkspaceFileCache::clear();
}

// Builds a mono 16-bit PCM wave in memory: a 44-byte header followed by a square wave of 40
// samples per period, which is 200 Hz at 8000 samples a second. For 1500 ms that is 12000 samples
// or 24000 bytes.
QByteArray audioTestWav(int milliseconds)
{
    const int rate = 8000;
    // The product is computed as int, so the length must stay at or below 268435 ms.
    const int samples = rate * milliseconds / 1000;
    QByteArray data(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>((i % 40 < 20) ? 3000 : -3000), data.data() + 2 * i);
    QByteArray wav("RIFF");
    auto put32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto put16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    // The RIFF size leaves out the first 8 bytes of the file: for 24000 data bytes it is 24036,
    // and the whole file has 24044. WAVE numbers are little-endian on every machine, hence the two
    // helpers.
    put32(36 + data.size());
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    // Bytes per second: one channel of 2 bytes per sample, so 16000.
    put32(rate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(data.size());
    return wav + data;
}

TEST(QtAudioEngineTest, LoadsAGeneratedWaveAndPlaysIt)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no audio output on this machine";
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("tone.wav"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(audioTestWav(1500));
    // Closing writes out what is still buffered, so the engine finds the complete file.
    out.close();
    QtAudioEngine engine;
    engine.init();
    std::optional<AudioEngine::SourceId> source;
    // The closure is a named local because the coroutine reads its captures through it after
    // resuming. A temporary closure would be gone by then.
    auto load = [&]() -> QCoro::Task<void> {
        QCoro::Task<AudioEngine::SourceId> loading = engine.loadFile(file);
        source = co_await std::move(loading);
    };
    QCoro::Task<void> task = load();
    // A failed load never sets `source`, so the wait ends without it and the test stops here
    // before reading an empty optional.
    ASSERT_TRUE(test::pumpUntil([&] { return source.has_value(); }));
    EXPECT_NEAR(engine.getLength(*source), 1500, 100);
    // Started paused, so the test makes no sound while it checks the handle.
    const AudioEngine::VoiceHandle voice = engine.play(*source, true);
    EXPECT_TRUE(engine.isValidVoiceHandle(voice));
    EXPECT_TRUE(engine.getPause(voice));
    engine.stop(voice);
    EXPECT_FALSE(engine.isValidVoiceHandle(voice));
    engine.disposeSource(*source);
    EXPECT_TRUE(engine.activeSources().isEmpty());
}

} // namespace
} // namespace orvane
