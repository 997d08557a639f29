#pragma once

#include "app/platform/audio_engine.h"

#include <QStringList>

#include <memory>

namespace orvane {

// The program's audio engine: the engine over Qt Multimedia is a module of
// the program (see ProgramModule), loaded when a preview first starts the
// engine, so its media and sound-server libraries stay out of every start
// that plays nothing. Before it is loaded no source or voice exists, so the
// reads of their state answer as for unknown ones and deinit() has nothing
// to stop; every other call loads it. A module that cannot be loaded fails
// that call and every later one with the same "Bad state" reason.
class DeferredAudioEngine final : public AudioEngine {
public:
    // The module's one entry: fills `engine` with the module's engine.
    using ModuleEntry = void (*)(std::shared_ptr<AudioEngine> *engine);
    static constexpr const char *kModuleName = "orvane_audio";
    static constexpr const char *kModuleEntry = "orvaneAudioEngine";

    // Looks for the module in `folders`; none: in ProgramModule::folders().
    explicit DeferredAudioEngine(QStringList folders = {}) : m_folders(std::move(folders)) {}

    bool isInitialized() const override { return m_loaded && m_loaded->isInitialized(); }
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
    // Loads the module at the first call that needs the engine, which may
    // be a const one (activeSources, voiceHandles).
    AudioEngine &_engine() const;

    QStringList m_folders;
    mutable std::shared_ptr<AudioEngine> m_loaded;
    mutable QString m_failure;
};

} // namespace orvane
