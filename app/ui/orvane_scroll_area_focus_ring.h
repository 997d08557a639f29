#pragma once

#include <QWidget>

class QAbstractScrollArea;

namespace orvane {

// The keyboard-focus ring of a scroll area that keeps its Tab stop, so the
// keyboard can scroll it. The area's viewport and bars cover the area itself,
// so the ring is drawn by a child laid over them that takes no input.
class OrvaneScrollAreaFocusRing final : public QWidget {
    Q_OBJECT
public:
    // Draws the ring of `area` along its edge, with corners of `radius`.
    static OrvaneScrollAreaFocusRing *install(QAbstractScrollArea *area, double radius = 0);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    OrvaneScrollAreaFocusRing(QAbstractScrollArea *area, double radius);

    QAbstractScrollArea *m_area;
    double m_radius;
};

} // namespace orvane
