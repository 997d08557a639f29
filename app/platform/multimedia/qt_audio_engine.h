#pragma once

#include "app/platform/audio_engine.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

class QMediaPlayer;

namespace orvane {

// The audio engine over Qt Multimedia: a source is a file whose media has
// been loaded once (its length known); each voice is a player of its own.
class QtAudioEngine final : public QObject, public AudioEngine {
    Q_OBJECT
public:
    // A file whose media neither loads nor fails in this time fails to load.
    static constexpr qint64 kLoadTimeoutMs = 10000;

    QtAudioEngine();
    ~QtAudioEngine() override;

    bool isInitialized() const override { return m_initialized; }
    void init() override;
    void deinit() override;

    QCoro::Task<SourceId> loadFile(QString path) override;
    QList<SourceId> activeSources() const override;
    void disposeSource(SourceId source) override;
    QList<VoiceHandle> voiceHandles(SourceId source) const override;

    VoiceHandle play(SourceId source, bool paused) override;
    void stop(VoiceHandle voice) override;
    bool isValidVoiceHandle(VoiceHandle voice) const override;
    bool getPause(VoiceHandle voice) const override;
    void setPause(VoiceHandle voice, bool paused) override;
    void seek(VoiceHandle voice, qint64 positionMs) override;

    qint64 getLength(SourceId source) const override;
    qint64 getPosition(VoiceHandle voice) const override;

private:
    struct Source {
        QString file;
        qint64 lengthMs = 0;
    };
    struct Voice {
        SourceId source = 0;
        QMediaPlayer *player = nullptr;
        bool paused = false;
        bool ended = false;
    };
    void _requireInitialized() const;
    Voice &_voice(VoiceHandle voice);
    void _dropVoice(VoiceHandle voice);

    bool m_initialized = false;
    quint64 m_nextId = 1;
    QHash<SourceId, Source> m_sources;
    QHash<VoiceHandle, Voice> m_voices;
};

} // namespace orvane
