/*
 * Stands in for the real audio engine and forwards calls to it, loading its module on demand
 * through _engine(). Calls that need a working engine go through _engine() and may throw; deinit
 * and the simple state reads look at m_loaded directly and never trigger a load. The outcome of
 * the first attempt, engine or failure text, is kept for the life of the object.
 */
#include "app/platform/deferred_audio_engine.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/program_module.h"

namespace orvane {

AudioEngine &DeferredAudioEngine::_engine() const
{
    if (m_loaded)
        return *m_loaded;
    // The failure text doubles as the "already tried" mark: once it is filled, later calls skip
    // the load and the log line and go straight to the throw below.
    if (m_failure.isEmpty()) {
        m_loaded = ProgramModule::make<AudioEngine>(QLatin1String(kModuleName), kModuleEntry, m_folders,
                                                    QStringLiteral("audio module"), &m_failure);
        if (!m_loaded)
            log(QStringLiteral("Audio engine not available: ") + m_failure);
    }
    if (!m_loaded)
        throw OrvaneError(OrvaneError::Kind::State, m_failure);
    return *m_loaded;
}

void DeferredAudioEngine::init()
{
    _engine().init();
}

void DeferredAudioEngine::deinit()
{
    // Nothing was started before the engine was loaded.
    if (m_loaded)
        m_loaded->deinit();
}

QCoro::Task<AudioEngine::SourceId> DeferredAudioEngine::loadFile(QString path)
{
    // This is a plain function, not a coroutine, so a module that cannot be loaded throws at the
    // call itself, before there is a task to await.
    return _engine().loadFile(std::move(path));
}

QList<AudioEngine::SourceId> DeferredAudioEngine::activeSources() const
{
    return _engine().activeSources();
}

void DeferredAudioEngine::disposeSource(SourceId source)
{
    _engine().disposeSource(source);
}

QList<AudioEngine::VoiceHandle> DeferredAudioEngine::voiceHandles(SourceId source) const
{
    return _engine().voiceHandles(source);
}

AudioEngine::VoiceHandle DeferredAudioEngine::play(SourceId source, bool paused)
{
    return _engine().play(source, paused);
}

void DeferredAudioEngine::stop(VoiceHandle voice)
{
    _engine().stop(voice);
}

bool DeferredAudioEngine::isValidVoiceHandle(VoiceHandle voice) const
{
    // No voice can exist before the load, so "not valid" is a true answer here.
    return m_loaded ? m_loaded->isValidVoiceHandle(voice) : false;
}

bool DeferredAudioEngine::getPause(VoiceHandle voice) const
{
    return m_loaded ? m_loaded->getPause(voice) : false;
}

void DeferredAudioEngine::setPause(VoiceHandle voice, bool paused)
{
    _engine().setPause(voice, paused);
}

void DeferredAudioEngine::seek(VoiceHandle voice, qint64 positionMs)
{
    _engine().seek(voice, positionMs);
}

qint64 DeferredAudioEngine::getLength(SourceId source) const
{
    return m_loaded ? m_loaded->getLength(source) : 0;
}

qint64 DeferredAudioEngine::getPosition(VoiceHandle voice) const
{
    return m_loaded ? m_loaded->getPosition(voice) : 0;
}

} // namespace orvane
