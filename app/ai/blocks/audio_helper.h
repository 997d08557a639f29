#pragma once

#include "app/platform/audio_engine.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

// The audio previews' one engine: one loaded source per file, shared by the
// views that show it (counted), and at most one voice sounding. Loads,
// releases, toggles and seeks run one after another; the status reads run at
// once and never throw.
class AudioHelper {
public:
    explicit AudioHelper(std::shared_ptr<AudioEngine> engine);

    // The process's helper, over Qt Multimedia unless a test installed one.
    static AudioHelper &instance();
    // Not owned; nullptr puts the process's own back.
    static void installForTest(AudioHelper *helper);

    // Fails with "Could not load audio preview: " and the path.
    QCoro::Task<void> loadPreview(QString path);
    QCoro::Task<void> releasePreview(QString path);
    QCoro::Task<void> togglePreviewPlayback(QString path);
    QCoro::Task<void> seekPreview(QString path, qint64 positionMs);

    qint64 previewDurationFor(const QString &path) const;
    bool isPreviewPlayingFor(const QString &path);
    qint64 previewPositionFor(const QString &path);
    void ensureInitialized();

    int referenceCount(const QString &path) const { return m_referenceCounts.value(path); }
    bool hasSource(const QString &path) const { return m_previewSources.contains(path); }

private:
    // A queued operation waits for `previous`; dropping the turn lets the
    // next one run, whether this one succeeded or threw.
    struct QueueTurn;
    std::shared_ptr<QueueTurn> _takeTurn();
    QCoro::Task<std::optional<AudioEngine::SourceId>> _ensureSource(QString path);
    void _stopAll();
    std::optional<AudioEngine::VoiceHandle> _play(AudioEngine::SourceId source, bool paused);

    std::shared_ptr<AudioEngine> m_engine;
    QHash<QString, AudioEngine::SourceId> m_previewSources;
    QHash<QString, int> m_referenceCounts;
    std::optional<AudioEngine::VoiceHandle> m_liveHandle;
    std::optional<QString> m_livePath;
    QFuture<void> m_tail;
};

} // namespace orvane
