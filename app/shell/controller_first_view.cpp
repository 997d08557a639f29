/*
 * Holds the start-up screen's progress and derives its colour, label and percentage from it.
 * Setters store a value and notify; the derived texts are worked out on demand. initFirstView()
 * resets everything and starts a one-second timer that raises the slow-connection flag.
 */
#include "app/shell/controller_first_view.h"

#include "app/ui/orvane_colors.h"

#include <QtMath>

#include <algorithm>

namespace orvane {

QCoro::Task<void> ControllerFirstView::initFirstView()
{
    // Also cancels a timer from an earlier call, so the minute starts anew.
    clean();
    _timer = Clock::instance().periodic(1000, this, [this](const TimerHandle &timer) {
        // The 60th tick marks the connection as slow once.
        if (timer.tick() > 59) {
            _cancelTimer();
            m_isSlowConnection = true;
            notifyListeners();
        }
    });
    co_return;
}

void ControllerFirstView::_cancelTimer() { _timer.cancel(); }

void ControllerFirstView::clean()
{
    _cancelTimer();
    m_loadingValue = 0.0;
    m_isSlowConnection = false;
    m_isVideoFinished = false;
    m_initError.reset();
    notifyListeners();
}

void ControllerFirstView::setLoadingValue(double value)
{
    m_loadingValue = std::clamp(value, 0.0, 1.0);
    notifyListeners();
}

void ControllerFirstView::setInitError(std::optional<QString> error)
{
    m_initError = std::move(error);
    notifyListeners();
}

void ControllerFirstView::onVideoFinished()
{
    m_isVideoFinished = true;
    notifyListeners();
}

QColor ControllerFirstView::calculateProgressBarColor() const
{
    return QColor::fromRgba(lerpRgb(kBrandOrange, kLightOrange, m_loadingValue));
}

QString ControllerFirstView::progressLabel() const
{
    // The slow flag outranks the value. Each bound belongs to the next label: exactly 0.55 gives
    // "Loading configuration…".
    const double v = m_loadingValue;
    if (m_isSlowConnection)
        return QStringLiteral("Slow connection…");
    if (v <= 0)
        return QStringLiteral("Starting up");
    if (v < 0.55)
        return QStringLiteral("Checking connectivity…");
    if (v < 0.85)
        return QStringLiteral("Loading configuration…");
    if (v < 1)
        return QStringLiteral("Restoring session…");
    return QStringLiteral("Ready");
}

QString ControllerFirstView::percentText() const
{
    // 0.554 becomes 55.4 and shows as "55%".
    const double percent = std::clamp(m_loadingValue * 100.0, 0.0, 100.0);
    return QString::number(qRound(percent)) + QLatin1Char('%');
}

} // namespace orvane
