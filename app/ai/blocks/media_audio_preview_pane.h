#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSlider;
class QToolButton;

namespace orvane {

// The controls of an audio preview: name, seek slider, elapsed and total
// time and the play button. Holds no state of the playback; from 320 pixels
// of height it centres a full layout, below that a compact one fits a chat
// card.
class MediaAudioPreviewPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFullLayoutMinHeight = 320;

    explicit MediaAudioPreviewPane(const QColor &background, QWidget *parent = nullptr);

    void setState(const QString &fileName, double progress, const QString &elapsed, const QString &total,
                  bool playing);
    // Seek takes the slider's new fraction; every move while dragging seeks.
    std::function<void(double fraction)> onSeek;
    std::function<void()> onToggle;

    bool isCompact() const { return height() < kFullLayoutMinHeight; }
    QSlider *slider() const { return m_slider; }
    QToolButton *playButton() const { return m_play; }
    QString fileName() const { return m_fileName; }
    QString elapsedText() const;
    QString totalText() const;

    // From one hour "h:mm:ss", below it "mm:ss".
    static QString formatTime(qint64 milliseconds);
    // position / duration in whole milliseconds, clamped to 0..1; 0 below 1 ms.
    static double progressFor(qint64 positionMs, qint64 durationMs);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _layOut();

    QColor m_background;
    QString m_fileName;
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_total = nullptr;
    QSlider *m_slider = nullptr;
    QToolButton *m_play = nullptr;
    // What the icon pixmaps were last painted for.
    std::optional<bool> m_paintedCompact;
    QString m_paintedGlyph;
    bool m_settingValue = false;
};

} // namespace orvane
