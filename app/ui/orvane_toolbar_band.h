#pragma once

#include <QWidget>

namespace orvane {

// The IDE's window-bar toolbar: the content row, inset 12 on the left, in the
// 32 px band, where every control takes the window-bar metrics.
class OrvaneToolbarBand : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kBandColor = 0xFF101014;
    explicit OrvaneToolbarBand(QWidget *content, QWidget *parent = nullptr);
};

} // namespace orvane
