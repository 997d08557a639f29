#pragma once

#include <QWidget>

namespace orvane {

// A thin rounded bar filled to a fraction; fills outside 0..1 are clamped
// and one that is not a number shows empty.
class PublishMeterBar : public QWidget {
    Q_OBJECT
public:
    explicit PublishMeterBar(double fill = 0.0, QWidget *parent = nullptr);
    static double clampFill(double fill);
    void setFill(double fill);
    double fill() const { return m_fill; }
    QSize sizeHint() const override { return QSize(120, 6); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fill = 0.0;
};

} // namespace orvane
