#pragma once

#include <QRgb>
#include <QWidget>

namespace orvane {

// The disclosure arrow at the end of a block's header.
class AiChevronWidget : public QWidget {
    Q_OBJECT
public:
    enum class Direction { right, down, up };

    AiChevronWidget(Direction direction, QRgb color, int size = 16, QWidget *parent = nullptr);

    void setDirection(Direction direction);
    Direction direction() const { return m_direction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Direction m_direction;
    QRgb m_color;
    int m_size;
};

} // namespace orvane
