#pragma once

#include "app/core/change_notifier.h"
#include "app/core/clock.h"

#include <QColor>
#include <QString>

#include <optional>

namespace orvane {

// State behind the first view: start-up progress, the slow-connection flag
// and the error that replaces the progress when start-up failed.
class ControllerFirstView : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr QRgb kBrandOrange = 0xFFF26623;
    static constexpr QRgb kLightOrange = 0xFFF7951F;
    static constexpr QRgb kBackground = 0xFF1A1A26;
    static inline const QString kInitErrorText =
        QStringLiteral("Could not start Orvane Vivodur. Check your connection and try again.");

    ControllerFirstView() = default;
    ~ControllerFirstView() override { _cancelTimer(); }

    double loadingValue() const { return m_loadingValue; }
    bool isSlowConnection() const { return m_isSlowConnection; }
    bool isVideoFinished() const { return m_isVideoFinished; }
    const std::optional<QString> &initError() const { return m_initError; }

    QCoro::Task<void> initFirstView();
    void clean();
    void setLoadingValue(double value);
    void setInitError(std::optional<QString> error);
    void onVideoFinished();
    QColor calculateProgressBarColor() const;

    // Label of the progress panel for the current state.
    QString progressLabel() const;
    // "42%": the value times 100, clamped, without decimals.
    QString percentText() const;

private:
    void _cancelTimer();

    double m_loadingValue = 0.0;
    bool m_isSlowConnection = false;
    bool m_isVideoFinished = false;
    std::optional<QString> m_initError;
    TimerHandle _timer;
};

} // namespace orvane
