// The entry of the audio module (see DeferredAudioEngine).

#include "app/platform/deferred_audio_engine.h"
#include "app/platform/multimedia/qt_audio_engine.h"

extern "C" Q_DECL_EXPORT void orvaneAudioEngine(std::shared_ptr<orvane::AudioEngine> *engine)
{
    static_assert(std::is_same_v<decltype(&orvaneAudioEngine), orvane::DeferredAudioEngine::ModuleEntry>);
    *engine = std::make_shared<orvane::QtAudioEngine>();
}
