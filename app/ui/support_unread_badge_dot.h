#pragma once

#include <QColor>
#include <QWidget>

namespace orvane {

// The small orange unread dot with a dark ring.
class SupportUnreadBadgeDot : public QWidget {
    Q_OBJECT
public:
    explicit SupportUnreadBadgeDot(int size = 8, QColor ringColor = QColor::fromRgba(0xFF1A1A26),
                                   QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_ring;
};

} // namespace orvane
