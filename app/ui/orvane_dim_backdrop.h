#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace orvane {

// Dims what lies under an overlay; a press on it (outside the overlay's own
// content) is taken and handed to onPress, which usually closes the overlay.
class OrvaneDimBackdrop : public QWidget {
    Q_OBJECT
public:
    OrvaneDimBackdrop(QColor color, std::function<void()> onPress, QWidget *parent = nullptr);

    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QColor m_color;
    std::function<void()> m_onPress;
};

} // namespace orvane
