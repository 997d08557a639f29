/*
 * Plays audio previews by file path through one engine, with at most one path held as the live
 * preview. Loading, releasing, toggling and seeking each take a turn in a queue and wait for the
 * turn before, so their steps do not interleave across suspensions. The queries for duration,
 * position and playing state skip the queue and answer at once from the same state. Sources are
 * cached per path, while reference counts record successful loads that have yet to be released.
 * Engine errors during playback are mostly logged and turned into an empty or zero result.
 */
#include "app/ai/blocks/audio_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/deferred_audio_engine.h"

#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace orvane {
namespace {

// Holds a plain pointer that is not owned; null means that the process-wide helper is used.
AudioHelper *&audioHelperInstalled()
{
    static AudioHelper *installed = nullptr;
    return installed;
}

} // namespace

// One place in the queue. The destructor finishes the promise, so the next caller is let in
// however the holder leaves its method, by an early return or an exception too.
struct AudioHelper::QueueTurn {
    QFuture<void> previous;
    QPromise<void> done;
    ~QueueTurn() { done.finish(); }
};

AudioHelper::AudioHelper(std::shared_ptr<AudioEngine> engine) : m_engine(std::move(engine))
{
    // The queue starts with a finished future as its tail, so the first turn has nothing to wait
    // for.
    QPromise<void> ready;
    ready.start();
    ready.finish();
    m_tail = ready.future();
}

AudioHelper &AudioHelper::instance()
{
    // The override is looked up first, so while one is installed this call does not construct the
    // helper with the real engine.
    if (AudioHelper *installed = audioHelperInstalled())
        return *installed;
    static AudioHelper process(std::make_shared<DeferredAudioEngine>());
    return process;
}

void AudioHelper::installForTest(AudioHelper *helper)
{
    audioHelperInstalled() = helper;
}

// Must run before the caller's first suspension, so that turns follow the order of the calls. The
// old tail is saved before it is replaced: if A, B and C call in that order, B waits for A's
// future and C for B's.
std::shared_ptr<AudioHelper::QueueTurn> AudioHelper::_takeTurn()
{
    auto turn = std::make_shared<QueueTurn>();
    turn->previous = m_tail;
    turn->done.start();
    m_tail = turn->done.future();
    return turn;
}

void AudioHelper::ensureInitialized()
{
    if (!m_engine->isInitialized())
        m_engine->init();
}

// Gives the engine source for a path, from the cache or by loading it, and is empty when both load
// attempts fail. Callers hold a queue turn, since this changes the cache and may restart the
// engine.
QCoro::Task<std::optional<AudioEngine::SourceId>> AudioHelper::_ensureSource(QString path)
{
    ensureInitialized();
    const auto known = m_previewSources.constFind(path);
    if (known != m_previewSources.cend()) {
        bool live = false;
        try {
            // A cached id counts only while the engine still lists it as active; otherwise it is
            // forgotten and the file is loaded again.
            live = m_engine->isInitialized() && m_engine->activeSources().contains(*known);
        } catch (...) {
            log(QStringLiteral("AudioHelper: preview source lost — ") + errorText(std::current_exception()));
        }
        if (live) {
            const std::optional<AudioEngine::SourceId> source = *known;
            co_return source;
        }
        m_previewSources.remove(path);
    }
    std::optional<AudioEngine::SourceId> loaded;
    try {
        QCoro::Task<AudioEngine::SourceId> load = m_engine->loadFile(path);
        loaded = co_await std::move(load);
    } catch (...) {
        log(QStringLiteral("AudioHelper.loadPreview: ") + errorText(std::current_exception()));
    }
    if (!loaded) {
        // An engine that failed once is started afresh before the last try.
        try {
            if (m_engine->isInitialized())
                m_engine->deinit();
        } catch (...) {
        }
        // Handles and source ids from before the restart mean nothing to the new engine run, so
        // all are dropped. Reference counts stay, and other held paths are loaded again on their
        // next use.
        m_liveHandle.reset();
        m_livePath.reset();
        m_previewSources.clear();
        try {
            m_engine->init();
            QCoro::Task<AudioEngine::SourceId> again = m_engine->loadFile(path);
            loaded = co_await std::move(again);
        } catch (...) {
            log(QStringLiteral("AudioHelper.loadPreview after reinit: ") + errorText(std::current_exception()));
            loaded.reset();
        }
    }
    if (loaded)
        m_previewSources.insert(path, *loaded);
    co_return loaded;
}

QCoro::Task<void> AudioHelper::loadPreview(QString path)
{
    const std::shared_ptr<QueueTurn> turn = _takeTurn();
    co_await turn->previous;
    QCoro::Task<std::optional<AudioEngine::SourceId>> ensure = _ensureSource(path);
    const std::optional<AudioEngine::SourceId> source = co_await std::move(ensure);
    // Throwing here leaves the count untouched, so only a successful load needs a matching
    // release.
    if (!source)
        throw OrvaneError(QStringLiteral("Could not load audio preview: ") + path);
    m_referenceCounts[path] = m_referenceCounts.value(path) + 1;
}

QCoro::Task<void> AudioHelper::releasePreview(QString path)
{
    const std::shared_ptr<QueueTurn> turn = _takeTurn();
    co_await turn->previous;
    // An absent path counts as 0 and goes on to disposal like 1, because toggling and seeking can
    // cache a source without raising the count. With a count of 2, the first release only lowers
    // it to 1.
    const int count = m_referenceCounts.value(path);
    if (count > 1) {
        m_referenceCounts[path] = count - 1;
        co_return;
    }
    m_referenceCounts.remove(path);
    // The live voice is stopped before its source is disposed of.
    if (m_livePath == path)
        _stopAll();
    const auto source = m_previewSources.constFind(path);
    if (source == m_previewSources.cend())
        co_return;
    // The id is copied first because removing the entry invalidates the iterator.
    const AudioEngine::SourceId id = *source;
    m_previewSources.remove(path);
    try {
        m_engine->disposeSource(id);
    } catch (...) {
        log(QStringLiteral("AudioHelper.releasePreview: ") + errorText(std::current_exception()));
    }
}

// Stops the live voice and every voice the engine reports for a cached source, whatever its path.
// Each engine call has its own try block, so one failure does not keep the remaining voices from
// being stopped.
void AudioHelper::_stopAll()
{
    if (m_engine->isInitialized()) {
        QList<AudioEngine::VoiceHandle> voices;
        if (m_liveHandle)
            voices.append(*m_liveHandle);
        for (const AudioEngine::SourceId source : std::as_const(m_previewSources)) {
            try {
                voices.append(m_engine->voiceHandles(source));
            } catch (...) {
                log(QStringLiteral("AudioHelper.stopPreview: ") + errorText(std::current_exception()));
            }
        }
        for (const AudioEngine::VoiceHandle voice : std::as_const(voices)) {
            try {
                // Voices may have ended by themselves since they were started, so each handle is
                // checked right before the stop.
                if (m_engine->isValidVoiceHandle(voice))
                    m_engine->stop(voice);
            } catch (...) {
                log(QStringLiteral("AudioHelper.stopPreview: ") + errorText(std::current_exception()));
            }
        }
    }
    // The live state is cleared even when the engine is not running or a stop failed.
    m_liveHandle.reset();
    m_livePath.reset();
}

std::optional<AudioEngine::VoiceHandle> AudioHelper::_play(AudioEngine::SourceId source, bool paused)
{
    try {
        // A failure to start becomes an empty result, which callers take as no live voice.
        return m_engine->play(source, paused);
    } catch (...) {
        log(QStringLiteral("AudioHelper.play: ") + errorText(std::current_exception()));
    }
    return std::nullopt;
}

QCoro::Task<void> AudioHelper::togglePreviewPlayback(QString path)
{
    const std::shared_ptr<QueueTurn> turn = _takeTurn();
    co_await turn->previous;
    QCoro::Task<std::optional<AudioEngine::SourceId>> ensure = _ensureSource(path);
    const std::optional<AudioEngine::SourceId> source = co_await std::move(ensure);
    if (!source)
        co_return;
    // Checked only after the source is ensured, as a restart of the engine in there clears the
    // live handle. A voice that is still valid just flips between paused and playing; one that has
    // ended falls through and is started anew.
    if (m_livePath == path && m_liveHandle) {
        try {
            if (m_engine->isValidVoiceHandle(*m_liveHandle)) {
                m_engine->setPause(*m_liveHandle, !m_engine->getPause(*m_liveHandle));
                co_return;
            }
        } catch (...) {
            log(QStringLiteral("AudioHelper.togglePreviewPlayback: ") + errorText(std::current_exception()));
            m_liveHandle.reset();
        }
    }
    _stopAll();
    const std::optional<AudioEngine::VoiceHandle> voice = _play(*source, false);
    // If the start fails, nothing is live, since the stop above has already cleared both fields.
    if (voice) {
        m_liveHandle = voice;
        m_livePath = path;
    }
}

QCoro::Task<void> AudioHelper::seekPreview(QString path, qint64 positionMs)
{
    const std::shared_ptr<QueueTurn> turn = _takeTurn();
    co_await turn->previous;
    QCoro::Task<std::optional<AudioEngine::SourceId>> ensure = _ensureSource(path);
    const std::optional<AudioEngine::SourceId> source = co_await std::move(ensure);
    if (!source)
        co_return;
    // True when the live voice belongs to this path and is still valid, so it can be moved in
    // place and keeps its paused or playing state.
    bool counts = false;
    if (m_livePath == path && m_liveHandle) {
        try {
            counts = m_engine->isValidVoiceHandle(*m_liveHandle);
        } catch (...) {
            log(QStringLiteral("AudioHelper.seekPreview: ") + errorText(std::current_exception()));
            m_liveHandle.reset();
        }
    }
    if (!counts) {
        _stopAll();
        // A path that is not live gets a paused voice, so that seeking sets the position without
        // starting sound.
        const std::optional<AudioEngine::VoiceHandle> voice = _play(*source, true);
        if (!voice)
            co_return;
        m_liveHandle = voice;
        m_livePath = path;
    }
    try {
        m_engine->seek(*m_liveHandle, positionMs);
    } catch (...) {
        log(QStringLiteral("AudioHelper.seekPreview: ") + errorText(std::current_exception()));
        // Dropping the handle is enough to end the live state for the queries, which need both
        // path and handle.
        m_liveHandle.reset();
    }
}

// Never loads anything: 0 stands for a path that is not cached, an engine that is not running or a
// failed query.
qint64 AudioHelper::previewDurationFor(const QString &path) const
{
    const auto source = m_previewSources.constFind(path);
    if (source == m_previewSources.cend() || !m_engine->isInitialized())
        return 0;
    try {
        return m_engine->getLength(*source);
    } catch (...) {
        log(QStringLiteral("AudioHelper.previewDuration: ") + errorText(std::current_exception()));
    }
    return 0;
}

bool AudioHelper::isPreviewPlayingFor(const QString &path)
{
    if (m_livePath != path || !m_liveHandle)
        return false;
    try {
        // Both a paused voice and one that has ended report false.
        return m_engine->isValidVoiceHandle(*m_liveHandle) && !m_engine->getPause(*m_liveHandle);
    } catch (...) {
        log(QStringLiteral("AudioHelper.isPreviewPlaying: ") + errorText(std::current_exception()));
        // A failed query drops the handle, so the next toggle starts a new voice instead of asking
        // about this one again.
        m_liveHandle.reset();
    }
    return false;
}

qint64 AudioHelper::previewPositionFor(const QString &path)
{
    if (m_livePath != path || !m_liveHandle)
        return 0;
    try {
        // A voice that has ended reports position 0, the same as a path that is not live.
        if (m_engine->isValidVoiceHandle(*m_liveHandle))
            return m_engine->getPosition(*m_liveHandle);
    } catch (...) {
        log(QStringLiteral("AudioHelper.previewPosition: ") + errorText(std::current_exception()));
        m_liveHandle.reset();
    }
    return 0;
}

} // namespace orvane
