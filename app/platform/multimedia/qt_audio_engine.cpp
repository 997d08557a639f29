/*
 * Plays audio files through QMediaPlayer and keeps two tables, one of loaded sources and one of
 * the voices that play them. Loading opens the file in a temporary player to learn its length;
 * playing looks the source up and gives the new voice a player of its own. A voice that reaches
 * its end stays in the table, marked as ended, until it is stopped, its source is disposed of or
 * the engine shuts down. Loading, playing and listing the sources throw unless init() has run.
 */
#include "app/platform/multimedia/qt_audio_engine.h"

#include "app/core/errors.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace orvane {

QtAudioEngine::QtAudioEngine() = default;

QtAudioEngine::~QtAudioEngine()
{
    deinit();
}

void QtAudioEngine::init()
{
    m_initialized = true;
}

void QtAudioEngine::deinit()
{
    // The keys are copied first because _dropVoice() erases from the table being emptied.
    const QList<VoiceHandle> voices = m_voices.keys();
    for (const VoiceHandle voice : voices)
        _dropVoice(voice);
    m_sources.clear();
    m_initialized = false;
}

void QtAudioEngine::_requireInitialized() const
{
    if (!m_initialized)
        throw OrvaneError(QStringLiteral("audio engine not initialised"), OrvaneError::Kind::State);
}

QCoro::Task<AudioEngine::SourceId> QtAudioEngine::loadFile(QString path)
{
    _requireInitialized();
    // Without an output the media back end may not even construct a player
    // (seen to crash on machines without a sound server): fail the load.
    if (QMediaDevices::audioOutputs().isEmpty())
        throw OrvaneError(QStringLiteral("no audio output on this machine"), OrvaneError::Kind::State);
    if (!QFileInfo(path).isFile())
        throw OrvaneError(QStringLiteral("no such audio file: ") + path, OrvaneError::Kind::FileSystem);
    // The engine can be destroyed while this coroutine waits, so the loop below works on locals
    // and no engine state is touched until this pointer has been checked.
    QPointer<QtAudioEngine> self(this);
    auto probe = std::make_unique<QMediaPlayer>();
    probe->setSource(QUrl::fromLocalFile(path));
    // The length is known once the media has loaded; a file that cannot be
    // decoded ends as invalid media.
    while (probe->mediaStatus() != QMediaPlayer::LoadedMedia && probe->mediaStatus() != QMediaPlayer::InvalidMedia) {
        auto changed = qCoro(probe.get(), &QMediaPlayer::mediaStatusChanged, std::chrono::milliseconds(kLoadTimeoutMs));
        const auto status = co_await std::move(changed);
        if (!status)
            throw OrvaneError(QStringLiteral("audio load timed out: ") + path, OrvaneError::Kind::Timeout);
    }
    if (!self)
        throw OrvaneError(QStringLiteral("audio engine gone"), OrvaneError::Kind::State);
    if (probe->mediaStatus() == QMediaPlayer::InvalidMedia || !probe->hasAudio())
        throw OrvaneError(QStringLiteral("audio cannot be decoded: ") + probe->errorString(), OrvaneError::Kind::Format);
    // deinit() may have run during the wait; a source stored now would land in an engine that is
    // shut down.
    _requireInitialized();
    // Sources and voices draw on one counter that starts at 1: load, play, play, load gives 1, 2,
    // 3, 4. A source and a voice therefore never share a number.
    const SourceId id = m_nextId++;
    m_sources.insert(id, Source{path, qMax<qint64>(0, probe->duration())});
    co_return id;
}

QList<AudioEngine::SourceId> QtAudioEngine::activeSources() const
{
    _requireInitialized();
    return m_sources.keys();
}

void QtAudioEngine::disposeSource(SourceId source)
{
    // The handles come as a separate list, so voices can be erased while it is walked; ended
    // voices are in it too.
    for (const VoiceHandle voice : voiceHandles(source))
        _dropVoice(voice);
    m_sources.remove(source);
}

QList<AudioEngine::VoiceHandle> QtAudioEngine::voiceHandles(SourceId source) const
{
    QList<VoiceHandle> handles;
    for (auto it = m_voices.cbegin(); it != m_voices.cend(); ++it) {
        if (it->source == source)
            handles.append(it.key());
    }
    return handles;
}

AudioEngine::VoiceHandle QtAudioEngine::play(SourceId source, bool paused)
{
    _requireInitialized();
    const auto found = m_sources.constFind(source);
    if (found == m_sources.cend())
        throw OrvaneError(QStringLiteral("unknown audio source"), OrvaneError::Kind::State);
    const VoiceHandle handle = m_nextId++;
    Voice voice;
    voice.source = source;
    voice.player = new QMediaPlayer(this);
    // The player owns its output: it lives and dies with the voice's player.
    auto *output = new QAudioOutput(voice.player);
    voice.player->setAudioOutput(output);
    voice.player->setSource(QUrl::fromLocalFile(found->file));
    voice.paused = paused;
    // The slot keeps the handle and looks the voice up again, since a table entry can move when
    // others are added and may be gone by then.
    connect(voice.player, &QMediaPlayer::mediaStatusChanged, this, [this, handle](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
            const auto it = m_voices.find(handle);
            if (it != m_voices.end())
                it->ended = true;
        }
    });
    if (paused)
        voice.player->pause();
    else
        voice.player->play();
    m_voices.insert(handle, voice);
    return handle;
}

// The reference holds only until m_voices next changes. An ended voice is refused like an unknown
// one.
QtAudioEngine::Voice &QtAudioEngine::_voice(VoiceHandle voice)
{
    const auto it = m_voices.find(voice);
    if (it == m_voices.end() || it->ended)
        throw OrvaneError(QStringLiteral("invalid voice handle"), OrvaneError::Kind::State);
    return *it;
}

void QtAudioEngine::_dropVoice(VoiceHandle voice)
{
    const auto it = m_voices.find(voice);
    if (it == m_voices.end())
        return;
    QMediaPlayer *player = it->player;
    // Erased before stop(), so a status signal sent while stopping finds no voice to mark. The
    // player is deleted later because this may run inside one of its own signals.
    m_voices.erase(it);
    player->stop();
    player->deleteLater();
}

void QtAudioEngine::stop(VoiceHandle voice)
{
    _dropVoice(voice);
}

bool QtAudioEngine::isValidVoiceHandle(VoiceHandle voice) const
{
    const auto it = m_voices.constFind(voice);
    return it != m_voices.cend() && !it->ended;
}

bool QtAudioEngine::getPause(VoiceHandle voice) const
{
    const auto it = m_voices.constFind(voice);
    // This is the state last asked for, not the player's own; an unknown handle counts as not
    // paused.
    return it != m_voices.cend() && it->paused;
}

void QtAudioEngine::setPause(VoiceHandle voice, bool paused)
{
    Voice &v = _voice(voice);
    v.paused = paused;
    if (paused)
        v.player->pause();
    else
        v.player->play();
}

void QtAudioEngine::seek(VoiceHandle voice, qint64 positionMs)
{
    // A negative position goes to the start: -250 becomes 0.
    _voice(voice).player->setPosition(qMax<qint64>(0, positionMs));
}

qint64 QtAudioEngine::getLength(SourceId source) const
{
    const auto it = m_sources.constFind(source);
    return it == m_sources.cend() ? 0 : it->lengthMs;
}

qint64 QtAudioEngine::getPosition(VoiceHandle voice) const
{
    const auto it = m_voices.constFind(voice);
    return it == m_voices.cend() || !it->player ? 0 : it->player->position();
}

} // namespace orvane
