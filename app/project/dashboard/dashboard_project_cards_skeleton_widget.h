#pragma once

#include "app/ui/orvane_skeleton.h"

namespace orvane {

// A row of pulsing 120 px placeholder tiles, 16 px apart, from the top left.
class DashboardProjectCardsSkeletonWidget : public OrvaneSkeletonPulse {
    Q_OBJECT
public:
    static constexpr double tileSize = 120;
    static constexpr double tileGap = 16;

    explicit DashboardProjectCardsSkeletonWidget(int count, QWidget *parent = nullptr);
    int count() const { return m_count; }
    QSize sizeHint() const override;

private:
    int m_count;
};

} // namespace orvane
