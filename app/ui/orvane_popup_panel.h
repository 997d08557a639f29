#pragma once

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

namespace orvane {

// The raised surface of every custom popup and menu: a rounded shape with a
// 2 px hairline side, a shadow by elevation and an optional fixed width.
// Menus use radius 8 and elevation 8; wider panels radius 12 and elevation 10.
class OrvaneAnimationController;

class OrvanePopupPanel : public QWidget {
    Q_OBJECT
public:
    OrvanePopupPanel(QWidget *child, std::optional<double> width = std::nullopt, double radius = 8.0,
                     double elevation = 8.0, QColor color = QColor::fromRgba(0xFF242736), QWidget *parent = nullptr);
    ~OrvanePopupPanel() override;

    QWidget *child() const { return m_child; }
    // The shape as drawn now (between the old and the new one while a change
    // eases over 200 ms).
    double radius() const;
    double elevation() const;
    QColor color() const { return m_color; }
    void setShape(double radius, double elevation);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyShadow();

    QWidget *m_child;
    double m_fromRadius, m_radius;
    double m_fromElevation, m_elevation;
    QColor m_color;
    std::unique_ptr<OrvaneAnimationController> m_shapeChange;
};

} // namespace orvane
