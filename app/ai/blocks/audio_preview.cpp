/*
 * Shows one of three views on a stack: a skeleton while the source loads, an error panel, or the
 * playback pane. _load asks the shared helper for the source; after that the periodic _sync copies
 * position, play state and duration into members, and _show draws the pane from them. Toggles and
 * seeks from the pane go to the helper as spawned tasks and then sync at once instead of waiting
 * for the next tick. Each load that succeeds is matched by one release, made by the widget or, for
 * an outdated load, by _load itself.
 */
#include "app/ai/blocks/audio_preview.h"

#include "app/ai/blocks/audio_helper.h"
#include "app/ai/blocks/media_audio_preview_pane.h"
#include "app/ai/blocks/media_preview_panels.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/project/project_workspace_helper.h"

#include <QPointer>
#include <QStackedLayout>

#include <cmath>

namespace orvane {

AudioPreview::AudioPreview(const QString &localPath, const QString &displayPath, const QColor &background,
                           QWidget *parent)
    : QWidget(parent), m_audio(AudioHelper::instance()), m_localPath(localPath), m_displayPath(displayPath),
      m_background(background)
{
    setObjectName(QStringLiteral("audioPreview"));
    m_stack = new QStackedLayout(this);
    m_loadingView = MediaPreviewPanels::loadingSkeleton(displayPath, this);
    m_pane = new MediaAudioPreviewPane(background, this);
    m_pane->onToggle = [this] { togglePlayback(); };
    m_pane->onSeek = [this](double fraction) { seekTo(fraction); };
    m_stack->addWidget(m_loadingView);
    m_stack->addWidget(m_pane);
    // QCoro tasks start eagerly, so the first part of _load, including its _show, runs inside this
    // constructor. The stack and both views must exist by now.
    spawn(_load(), QStringLiteral("AudioPreview.load"));
    m_poll = Clock::instance().periodic(kPollMs, this, [this](const TimerHandle &) {
        try {
            _sync();
        } catch (...) {
            log(QStringLiteral("AudioPreview.sync: ") + errorText(std::current_exception()));
        }
    });
}

AudioPreview::~AudioPreview()
{
    m_poll.cancel();
    ++m_generation;
    // A load still under way has not set m_retained, so nothing is released here; _load does that
    // itself when it resumes and finds the widget gone.
    if (m_retained)
        spawn(m_audio.releasePreview(m_localPath), QStringLiteral("AudioPreview.release"));
}

QWidget *AudioPreview::shownBody() const
{
    return m_stack->currentWidget();
}

void AudioPreview::setLocalPath(const QString &localPath)
{
    if (localPath == m_localPath)
        return;
    // Clearing the flag along with the release keeps the destructor from giving the same source
    // back twice. A load that has not finished leaves the flag false and is released by its own
    // coroutine.
    if (m_retained) {
        m_retained = false;
        spawn(m_audio.releasePreview(m_localPath), QStringLiteral("AudioPreview.release"));
    }
    m_localPath = localPath;
    spawn(_load(), QStringLiteral("AudioPreview.load"));
}

QCoro::Task<void> AudioPreview::_load()
{
    QPointer<AudioPreview> self(this);
    const int generation = ++m_generation;
    const QString path = m_localPath;
    // The widget may be deleted during the await, so the path and the helper are held in locals
    // that stay usable for the cleanup.
    AudioHelper &audio = m_audio;
    m_loading = true;
    m_positionMs = 0;
    m_durationMs = 0;
    m_playing = false;
    m_error.reset();
    _show();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> load = audio.loadPreview(path);
        co_await std::move(load);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // With path A loading as generation 1, a switch to B raises the number to 2; when A finishes,
    // 1 no longer matches and its result leaves the members alone. `self` is tested first because
    // m_generation can be read only from a live widget.
    if (!self || generation != self->m_generation) {
        // A load nobody waits for any more must not keep its source alive.
        if (!failure)
            spawn(audio.releasePreview(path), QStringLiteral("AudioPreview.release"));
        co_return;
    }
    m_loading = false;
    if (failure) {
        m_error = failure;
    } else {
        m_retained = true;
        m_durationMs = m_audio.previewDurationFor(path);
    }
    _show();
}

void AudioPreview::_sync()
{
    if (m_loading || m_error)
        return;
    const qint64 position = m_audio.previewPositionFor(m_localPath);
    const bool playing = m_audio.isPreviewPlayingFor(m_localPath);
    const qint64 duration = m_audio.previewDurationFor(m_localPath);
    if (position == m_positionMs && playing == m_playing && duration == m_durationMs)
        return;
    m_positionMs = position;
    m_playing = playing;
    // A duration of zero keeps the length already known, so the progress keeps its scale.
    if (duration > 0)
        m_durationMs = duration;
    _show();
}

void AudioPreview::togglePlayback()
{
    spawn(_toggle(), QStringLiteral("AudioPreview.togglePlayback"));
}

void AudioPreview::seekTo(double fraction)
{
    // A fraction of 0.25 in a 180000 ms file seeks to 45000 ms. While the length is still 0 the
    // target is 0 too.
    const qint64 target = std::llround(static_cast<double>(m_durationMs) * fraction);
    spawn(_seek(target), QStringLiteral("AudioPreview.seek"));
}

QCoro::Task<void> AudioPreview::_toggle()
{
    QPointer<AudioPreview> self(this);
    try {
        QCoro::Task<void> toggle = m_audio.togglePreviewPlayback(m_localPath);
        co_await std::move(toggle);
        if (self)
            self->_sync();
    } catch (...) {
        log(QStringLiteral("AudioPreview.togglePlayback: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> AudioPreview::_seek(qint64 targetMs)
{
    QPointer<AudioPreview> self(this);
    try {
        QCoro::Task<void> seek = m_audio.seekPreview(m_localPath, targetMs);
        co_await std::move(seek);
        if (self)
            self->_sync();
    } catch (...) {
        log(QStringLiteral("AudioPreview.seek: ") + errorText(std::current_exception()));
    }
}

// An error wins over loading, and loading over the pane. The error view is built on the first
// failure and reused later, which works because its display path is fixed at construction.
void AudioPreview::_show()
{
    if (m_error) {
        if (!m_errorView) {
            m_errorView = MediaPreviewPanels::previewError(QStringLiteral("Could not load audio"), m_displayPath, this);
            m_stack->addWidget(m_errorView);
        }
        m_stack->setCurrentWidget(m_errorView);
        return;
    }
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingView);
        return;
    }
    m_pane->setState(ProjectWorkspaceHelper::fileNameForPath(m_displayPath),
                     MediaAudioPreviewPane::progressFor(m_positionMs, m_durationMs),
                     MediaAudioPreviewPane::formatTime(m_positionMs), MediaAudioPreviewPane::formatTime(m_durationMs),
                     m_playing);
    m_stack->setCurrentWidget(m_pane);
}

} // namespace orvane
