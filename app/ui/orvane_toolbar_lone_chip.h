#pragma once

#include "app/ui/orvane_toolbar_control.h"

namespace orvane {

// A single framed toolbar button. Outside the window bar it has a raised
// fill and a 2 px border; inside it, only a fill while hovered.
class OrvaneToolbarLoneChip : public OrvaneToolbarControl {
    Q_OBJECT
public:
    OrvaneToolbarLoneChip(QWidget *child, std::function<void()> onTap, const QString &tooltip = QString(),
                          const QMarginsF &insets = QMarginsF(10, 8, 10, 8), std::optional<double> width = std::nullopt,
                          std::optional<QColor> borderColor = std::nullopt, QWidget *parent = nullptr);

    QColor backgroundColor() const override;
    std::optional<QColor> borderColor() const override;

private:
    std::optional<QColor> m_borderColor;
};

} // namespace orvane
