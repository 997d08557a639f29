#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvane {

class FrameTicker;

// Types a streamed text out frame by frame: the visible prefix grows towards
// the target on a frame ticker, quickly while much is hidden and in a few
// frames when little is. The view of the visible text is made by `rezerer`
// (a plain-text label when none is given) and remade when the text grows.
class AiStreamRevealTextWidget : public QWidget {
    Q_OBJECT
public:
    using Rezerer = std::function<QWidget *(QWidget *parent, const QString &visible)>;

    AiStreamRevealTextWidget(const QString &text, bool reveal, bool showAllOnRewrite, Rezerer rezerer = {},
                             QWidget *parent = nullptr);
    ~AiStreamRevealTextWidget() override;

    // A new target or reveal setting; the visible prefix stays and goes on
    // towards the new text.
    void setTarget(const QString &text, bool reveal, bool showAllOnRewrite);

    const QString &text() const { return _text; }
    const QString &visibleText() const { return _visible; }
    bool isTicking() const;
    QWidget *view() const { return m_view; }

private:
    void _syncTicker();
    void _stopTicker();
    void _onTick(qint64 elapsedMs);
    void _showVisible();

    QString _text;
    bool _reveal;
    bool _showAllOnRewrite;
    Rezerer m_rezerer;
    std::unique_ptr<FrameTicker> _ticker;
    QString _visible;
    qint64 _lastElapsed = 0;
    QWidget *m_view = nullptr;
};

} // namespace orvane
