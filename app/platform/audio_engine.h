#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// What audio previews need of a sound engine: files loaded into reusable
// sources, played as voices with handles. Every call but the reads of a
// handle's state may throw when the engine fails.
class AudioEngine {
public:
    using SourceId = quint64;
    using VoiceHandle = quint64;

    virtual ~AudioEngine() = default;

    virtual bool isInitialized() const = 0;
    virtual void init() = 0;
    // Stops every voice and forgets every source.
    virtual void deinit() = 0;

    // Resolves once the file is loaded; fails when it cannot be decoded.
    virtual QCoro::Task<SourceId> loadFile(QString path) = 0;
    virtual QList<SourceId> activeSources() const = 0;
    virtual void disposeSource(SourceId source) = 0;
    virtual QList<VoiceHandle> voiceHandles(SourceId source) const = 0;

    virtual VoiceHandle play(SourceId source, bool paused) = 0;
    virtual void stop(VoiceHandle voice) = 0;
    // False once a voice has ended or been stopped.
    virtual bool isValidVoiceHandle(VoiceHandle voice) const = 0;
    virtual bool getPause(VoiceHandle voice) const = 0;
    virtual void setPause(VoiceHandle voice, bool paused) = 0;
    virtual void seek(VoiceHandle voice, qint64 positionMs) = 0;

    // Milliseconds; 0 when unknown.
    virtual qint64 getLength(SourceId source) const = 0;
    virtual qint64 getPosition(VoiceHandle voice) const = 0;
};

} // namespace orvane
