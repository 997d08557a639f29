/*
 * Shows a growing prefix of a target text and remakes its view whenever that prefix changes. A
 * frame ticker runs only while reveal is on and the prefix differs from the target; each tick asks
 * the helper for the next prefix and stops once it has caught up. A new target restarts the ticker
 * if needed.
 */
#include "app/ai/blocks/ai_stream_reveal_text_widget.h"

#include "app/ai/blocks/ai_measured_label.h"
#include "app/ai/markup/ai_stream_reveal_helper.h"
#include "app/ui/frame_ticker.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

AiStreamRevealTextWidget::AiStreamRevealTextWidget(const QString &text, bool reveal, bool showAllOnRewrite,
                                                   Rezerer rezerer, QWidget *parent)
    : QWidget(parent), _text(text), _reveal(reveal), _showAllOnRewrite(showAllOnRewrite), m_rezerer(std::move(rezerer))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The fallback must be in place before the first _showVisible() below, which calls the maker
    // unconditionally.
    if (!m_rezerer) {
        m_rezerer = [](QWidget *host, const QString &visible) {
            auto *label = new AiMeasuredLabel(host);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setText(visible);
            return label;
        };
    }
    _visible = AiStreamRevealHelper::seedVisible(_reveal, _text);
    _ticker = std::make_unique<FrameTicker>(this, [this](qint64 elapsedUs) { _onTick(elapsedUs / 1000); });
    _showVisible();
    _syncTicker();
}

// The ticker's callback uses this object, so it goes before the other members. FrameTicker is only
// declared in the header, so the destructor has to be defined here.
AiStreamRevealTextWidget::~AiStreamRevealTextWidget() { _ticker.reset(); }

bool AiStreamRevealTextWidget::isTicking() const { return _ticker && _ticker->isTicking(); }

void AiStreamRevealTextWidget::setTarget(const QString &text, bool reveal, bool showAllOnRewrite)
{
    const bool unchanged = text == _text && reveal == _reveal;
    _text = text;
    _reveal = reveal;
    _showAllOnRewrite = showAllOnRewrite;
    // With reveal off nothing is typed out: the full text appears at once, even in the middle of a
    // reveal.
    if (!_reveal) {
        _stopTicker();
        if (_visible != _text) {
            _visible = _text;
            _showVisible();
        }
        return;
    }
    if (!unchanged)
        _syncTicker();
}

void AiStreamRevealTextWidget::_syncTicker()
{
    if (_reveal && _visible != _text) {
        // A running ticker is left alone, so a new target does not reset its elapsed time.
        if (!_ticker->isTicking()) {
            _lastElapsed = 0;
            _ticker->start();
        }
        return;
    }
    _stopTicker();
}

void AiStreamRevealTextWidget::_stopTicker()
{
    _ticker->stop();
    _lastElapsed = 0;
}

void AiStreamRevealTextWidget::_onTick(qint64 elapsedMs)
{
    // Elapsed time is turned into a step per frame: ticks at 16 and 33 ms give steps of 16 and 17.
    const qint64 step = _lastElapsed == 0 ? elapsedMs : elapsedMs - _lastElapsed;
    _lastElapsed = elapsedMs;
    const QString next = AiStreamRevealHelper::nextVisible(step, _reveal, _showAllOnRewrite, _text, _visible);
    if (next != _visible) {
        _visible = next;
        _showVisible();
    }
    if (_visible == _text)
        _stopTicker();
}

void AiStreamRevealTextWidget::_showVisible()
{
    // The old view goes at once so the layout never measures both.
    delete m_view;
    m_view = m_rezerer(this, _visible);
    if (m_view)
        layout()->addWidget(m_view);
    updateGeometry();
}

} // namespace orvane
