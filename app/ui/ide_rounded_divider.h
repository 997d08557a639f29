#pragma once

#include <QColor>
#include <QWidget>

namespace orvane {

// A bar `thickness` high across the width less `indent` at each end, with 4
// free above and below and fully rounded ends.
class IdeRoundedDivider : public QWidget {
    Q_OBJECT
public:
    explicit IdeRoundedDivider(QColor color, double thickness = 2.0, double indent = 10.0, QWidget *parent = nullptr);
    QRectF barRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    double m_thickness;
    double m_indent;
};

} // namespace orvane
