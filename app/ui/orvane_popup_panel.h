#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace orvane {

// The raised surface of every custom popup and menu: a rounded shape with a
// 2 px hairline side, a shadow by elevation and an optional fixed width.
// Menus use radius 8 and elevation 8; wider panels radius 12 and elevation 10.
class OrvanePopupPanel : public QWidget {
    Q_OBJECT
public:
    OrvanePopupPanel(QWidget *child, std::optional<double> width = std::nullopt, double radius = 8.0,
                     double elevation = 8.0, QColor color = QColor::fromRgba(0xFF242736), QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    double radius() const { return m_radius; }
    double elevation() const { return m_elevation; }
    QColor color() const { return m_color; }
    void setShape(double radius, double elevation);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyShadow();

    QWidget *m_child;
    double m_radius;
    double m_elevation;
    QColor m_color;
};

} // namespace orvane
