/*
 * Holds the preview's state in plain fields that the load and the poll write, so the accessors
 * report the last synced values rather than asking the engine.
 */
#pragma once

#include "app/core/clock.h"

#include <QColor>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QStackedLayout;

namespace orvane {

class AudioHelper;
class MediaAudioPreviewPane;

// Plays one local audio file through the shared audio helper: loads (and
// holds) its source, polls the playback every 200 ms and forwards play and
// seek from the pane.
class AudioPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kPollMs = 200;

    AudioPreview(const QString &localPath, const QString &displayPath, const QColor &background,
                 QWidget *parent = nullptr);
    ~AudioPreview() override;

    void setLocalPath(const QString &localPath);

    bool isLoading() const { return m_loading; }
    bool isPlaying() const { return m_playing; }
    std::optional<QString> error() const { return m_error; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }
    MediaAudioPreviewPane *pane() const { return m_pane; }
    QWidget *shownBody() const;

    void togglePlayback();
    void seekTo(double fraction);

private:
    QCoro::Task<void> _load();
    QCoro::Task<void> _toggle();
    QCoro::Task<void> _seek(qint64 targetMs);
    void _sync();
    void _show();

    // Bound once at construction; a helper installed later does not reach this widget, and this
    // one must outlive it.
    AudioHelper &m_audio;
    QString m_localPath;
    QString m_displayPath;
    QColor m_background;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingView = nullptr;
    // Stays null until a load fails for the first time.
    QWidget *m_errorView = nullptr;
    MediaAudioPreviewPane *m_pane = nullptr;
    TimerHandle m_poll;

    bool m_loading = true;
    bool m_playing = false;
    // True while the widget holds one count on the source of m_localPath; the path change and the
    // destructor release only when it is set.
    bool m_retained = false;
    // Number of the newest load. A load that resumes with an older number drops its result.
    int m_generation = 0;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    std::optional<QString> m_error;
};

} // namespace orvane
